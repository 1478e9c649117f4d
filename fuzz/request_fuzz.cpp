// Any bytes as the request file Q01A2B3C.REQ that QVCALL leaves for quorvane --serve, read
// as the server reads it, then, when it is a request, what the served run takes from it.
//
// A request that is taken gives back its bytes whole when written again; its drop file is
// the run's Tribbs.sys through the file system's stand-in, read whole by the drop-file
// reader (or missing, or failing to open, as the request says) and never from the disk;
// its DOS time ticks on without the date changing or a field leaving its range. Bytes
// that are no request are told so, whatever they hold, and nothing is ever read past them.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "inputs/drop_file.h"
#include "platform/failure.h"
#include "serve/dos_bridge.h"
#include "serve/serve.h"

namespace quorvane::fuzzing {
namespace {

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "request_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

void TestOneInput(std::string_view input) {
  static const BridgeName name = *ParseBridgeName("Q01A2B3C.REQ");
  const bool bigger = input.size() > kRequestLimit;
  Request request;
  const RequestCheck check =
      CheckRequest(name, input.substr(0, bigger ? kRequestLimit : input.size()), bigger, &request);
  if (bigger) {
    if (check != RequestCheck::kOversized) Fault("an oversized request was taken");
    return;
  }
  if (check != RequestCheck::kValid) return;
  if (RequestBytes(request) != input) Fault("a request does not give back its bytes");
  if (request.number != "01A2B3C") Fault("the number is not the file's");

  FuzzDirectory& d = Directory();
  FileSystem files(d.dir.root(), [](char) { return std::string(); });
  files.SetStandIn(DropFileStandIn(request));
  try {
    const CallerInfo caller = ReadDropFile(files);
    if (request.drop_state != kDropBytes) Fault("a request without a drop file gave one");
    std::string without_nul;  // the line rule drops NUL bytes
    for (char c : request.drop_file) {
      if (c != '\0') without_nul += c;
    }
    if (without_nul.find(caller.UserName) == std::string::npos) {
      Fault("the caller is not from the request's drop file");
    }
  } catch (const RunFailure& failure) {
    const bool missing = failure.kind() == FailureKind::kMissingFile;
    if (missing != (request.drop_state == kDropNone)) Fault("a drop file's state was not kept");
  }

  const DosClock clock(request.dos_time, std::chrono::steady_clock::time_point{});
  for (long long ms : {0LL, 9LL, 10LL, 999LL, 86'400'000LL}) {
    const ClockReading r = clock.After(std::chrono::milliseconds(ms));
    if (r.year != request.dos_time.year || r.month != request.dos_time.month ||
        r.day != request.dos_time.day) {
      Fault("the date moved");
    }
    if (r.minute > 59 || r.second > 59 || r.hundredths > 99 || r.hour < request.dos_time.hour) {
      Fault("a time field left its range");
    }
  }
}

}  // namespace quorvane::fuzzing
