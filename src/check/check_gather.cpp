#include "check/check_gather.h"

#include <algorithm>
#include <set>
#include <utility>

#include "check/attempt.h"
#include "common/caller_record.h"
#include "common/file_names.h"
#include "common/line_reader.h"
#include "common/texts.h"
#include "events/events.h"
#include "inputs/callers_log.h"
#include "inputs/drop_file.h"
#include "inputs/exclude_list.h"
#include "inputs/run_plan.h"

namespace quorvane {
namespace {

// A file a run reads: where its path leads and, for a regular file, whether it opens (it
// is opened only then, so a FIFO never makes the check wait, and closed at once).
InputFacts InspectInput(FileSystem& files, const std::string& dos_path) {
  InputFacts facts;
  facts.path = files.Inspect(dos_path);
  if (facts.path.kind != PathFacts::Kind::kRegular) return facts;
  auto head = Attempted([&] {
    InputFile file(files, dos_path);
    std::string bytes(kHeadBytes, '\0');
    size_t got = 0;
    while (got < kHeadBytes) {
      const size_t n = file.Read(bytes.data() + got, kHeadBytes - got);
      if (n == 0) break;
      got += n;
    }
    bytes.resize(got);
    file.Close();
    return bytes;
  });
  if (head.value) {
    facts.head = std::move(*head.value);
  } else {
    facts.open_failure = std::move(head.failure);
  }
  return facts;
}

}  // namespace

bool Opens(const InputFacts& facts) {
  return facts.path.kind == PathFacts::Kind::kRegular && !facts.open_failure;
}

namespace {

// The lines of a short text file by the line rule; nullopt when it cannot be read.
std::optional<std::vector<std::string>> ReadLines(FileSystem& files, const std::string& dos_path) {
  return Attempted([&] {
           LineReader reader(InputFile(files, dos_path), dos_path);
           std::vector<std::string> lines;
           while (!reader.AtEnd()) lines.push_back(reader.ReadLine());
           reader.Close();
           return lines;
         })
      .value;
}

template <typename Value, typename Reader>
ReadResult<Value> ReadWith(FileSystem& files, const std::string& dos_path, Reader read) {
  ReadResult<Value> result;
  auto got = Attempted(read);
  result.value = std::move(got.value);
  if (!result.value) {
    result.failure = std::move(*got.failure);
    result.lines = ReadLines(files, dos_path);
  }
  return result;
}

// Where the log holds log-on lines of `user_name` or `alias` (the name, kLogOnMarker,
// one character, the date), on days other than `today` or in another letter case. Only
// the first columns of each line are kept, so a line of any length costs no memory.
LogSightings SightLogOns(FileSystem& files, const std::string& log_path,
                         const std::string& user_name, const std::string& alias,
                         const std::string& today) {
  LogSightings seen;
  const size_t keep = std::max(user_name.size(), alias.size()) + kLogOnMarker.size() + 10;
  std::set<std::string> days;
  std::set<std::string> names;
  // A log that cannot be read to its end gives what was seen before.
  Attempted([&] {
    LineReader reader(InputFile(files, log_path), log_path);
    std::string line;
    while (!reader.AtEnd()) {
      line.clear();
      reader.ReadLine([&](std::string_view piece) {
        if (line.size() < keep) line.append(piece.substr(0, keep - line.size()));
      });
      const size_t at = line.find(kLogOnMarker);
      if (at == std::string::npos || at == 0) continue;
      const std::string name = line.substr(0, at);
      const std::string day = line.substr(std::min(line.size(), at + kLogOnMarker.size() + 1), 8);
      if (name == user_name || name == alias) {
        if (day != today && days.insert(day).second) seen.other_days.push_back(day);
      } else if (UpperCase(name) == UpperCase(user_name) || UpperCase(name) == UpperCase(alias)) {
        if (names.insert(name).second) seen.other_case.push_back(name);
      }
    }
    reader.Close();
    return true;
  });
  return seen;
}

// The first record of a history file, when it has one whole.
std::optional<std::string> FirstRecord(FileSystem& files, const std::string& dos_path,
                                       size_t length) {
  if (files.Inspect(dos_path).kind != PathFacts::Kind::kRegular) return std::nullopt;
  return Attempted([&]() -> std::optional<std::string> {
           InputFile file(files, dos_path);
           std::string record(length, '\0');
           const size_t got = file.ReadAt(0, record.data(), length);
           file.Close();
           if (got < length) return std::nullopt;
           return record;
         })
      .value.value_or(std::nullopt);
}

// Every file a run may write: the plan's candidates, those left out included (the listing
// tells of them too); the caller's own screens only when the drop file is read.
std::vector<std::string> WrittenPaths(const BulletinConfig& c, const CallerInfo* caller) {
  std::vector<std::string> paths;
  for (const PlanStep& step :
       PlanRun(c, caller != nullptr ? *caller : CallerInfo{}, LogScanResult{}).candidates) {
    if (step.kind == StepKind::kAppendTemplate && caller == nullptr) continue;
    paths.push_back(step.path);
  }
  return paths;
}

}  // namespace

Gathered Gather(FileSystem& files, Clock& clock) {
  Gathered g;
  const std::string config_name(kConfigFileName);
  const std::string drop_name(kDropFileName);
  g.config_file = InspectInput(files, config_name);
  if (Opens(g.config_file)) {
    g.config =
        ReadWith<BulletinConfig>(files, config_name, [&] { return ReadBulletinConfig(files); });
  }
  g.drop_file = InspectInput(files, drop_name);
  if (Opens(g.drop_file)) {
    g.caller = ReadWith<CallerInfo>(files, drop_name, [&] { return ReadDropFile(files); });
  }
  if (!g.config.value) return g;
  const BulletinConfig& c = *g.config.value;
  const CallerInfo* caller = g.caller.value ? &*g.caller.value : nullptr;

  if (IsOn(c.ExcludeFlag)) g.exclude_file = InspectInput(files, std::string(kExcludeListFileName));
  g.log_file = InspectInput(files, CallersLogPath(c.LogDir));
  for (const ConfigLine& line : ConfigTable()) {
    if (line.kind != ConfigKind::kTemplate || SaysNone(line, ValueOf(c, line))) continue;
    g.templates[line.line] = InspectInput(files, ValueOf(c, line));
  }
  for (const std::string& path : WrittenPaths(c, caller)) {
    if (!g.outputs.count(path)) g.outputs[path] = files.Inspect(path);
  }
  if (caller == nullptr) return g;

  if (g.exclude_file && Opens(*g.exclude_file)) {
    auto match =
        Attempted([&] { return FindInExcludeList(files, caller->UserName, caller->Alias); });
    g.run_now.exclude_match = match.value.value_or(std::nullopt);
    g.run_now.exclude_failure = std::move(match.failure);
    if (g.run_now.exclude_match || g.run_now.exclude_failure) return g;
  }
  if (!Opens(g.log_file)) return g;
  g.run_now.now = clock.Now();
  g.run_now.today = TodayLogDate(g.run_now.now);
  auto scan = Attempted([&] {
    return ScanCallersLogFile(files, c.LogDir, caller->UserName, caller->Alias, g.run_now.today);
  });
  g.run_now.scan = std::move(scan.value);
  g.run_now.scan_failure = std::move(scan.failure);
  if (g.run_now.scan && !g.run_now.scan->FoundAny) {
    g.run_now.sightings = SightLogOns(files, CallersLogPath(c.LogDir), caller->UserName,
                                      caller->Alias, g.run_now.today);
  }
  if (g.run_now.scan && g.run_now.scan->FoundAny) {
    g.run_now.newest_record =
        FirstRecord(files, std::string(kCallerHistoryFileName), kCallerRecordLength);
  }
  return g;
}

}  // namespace quorvane
