// The files that pass between QVCALL.COM, the DOS side, and quorvane --serve: their names,
// their bytes and the rules of the exchange (the one place that knows them; dos/QVCALL.ASM
// is the DOS side's copy, and a test holds its constants equal to these).
//
// Each call's files lie in the served folder, with DOS 8.3 names after a number of the call,
// seven hexadecimal digits:
//   Q01A2B3C.NUM  a folder: the number taken. QVCALL makes it first (DOS's "make directory",
//                 which the host does in one step, so that of two DOSBoxes that pick one
//                 number only one gets it; the other tries the next) and removes it last.
//   Q01A2B3C.RQT  the request while QVCALL writes it (never read by the server)
//   Q01A2B3C.REQ  the request (below), renamed into place whole. QVCALL rewrites its
//                 heartbeat while it waits, to its end: a request whose heartbeat stands
//                 still is one whose QVCALL is gone.
//   Q01A2B3C.RUT  that copy while the server writes it
//   Q01A2B3C.RUN  the server's copy of the request while it serves the call
//   Q01A2B3C.ANT  the answer while the server writes it
//   Q01A2B3C.ANS  the answer, renamed into place whole: "QVCALL 01A2B3C", the result (0
//                 the update was made or had nothing to do, 1 it failed), the cursor's row
//                 (1-25) and column (1-80), one byte each, then the 80x25 cells row by row
//                 as text-mode video memory holds them: the CP437 byte, then the attribute
//                 (the colour in the low four bits, on black; bit 7 the blink: colour 20 is
//                 84h)
//
// The request: "QVCALL 01A2B3C" CR LF (16 bytes); the heartbeat (2 bytes); the DOS date and
// time when QVCALL started, as DOS gives them (year, 2 bytes low first, month, day, hour,
// minute, second, hundredths, a byte each: DOSBox gives hour 24 past midnight, and it is
// kept); the drop file: 0 its bytes follow, 1 there is none, 2 DOS could not open it, and
// the DOS error code (a byte each); the drop file's length (4 bytes, low first); then its
// bytes whole. Nothing in a request is a path, a command or an argument.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"

namespace quorvane {

enum class BridgeFile {
  kNumberTaken,          // NUM (a folder)
  kRequestBeingWritten,  // RQT
  kRequest,              // REQ
  kTaken,                // RUN
  kTakenBeingWritten,    // RUT
  kAnswerBeingWritten,   // ANT
  kAnswer,               // ANS
};

// A file name of the bridge taken apart.
struct BridgeName {
  std::string base;    // "Q01A2B3C", letter case as found
  std::string number;  // "01A2B3C", upper case
  BridgeFile kind = BridgeFile::kRequest;
  bool lower_case = false;  // the extension is in lower case
};

// `name` as a file of the bridge ("Q" or "q", seven hexadecimal digits, "." and one of the
// seven extensions, in either case); empty for any other name.
std::optional<BridgeName> ParseBridgeName(std::string_view name);

// The name of the file of `kind` of the call that `name` belongs to, its extension in the
// case of `name`'s.
std::string BridgeFileName(const BridgeName& name, BridgeFile kind);

// ---- the request ----

constexpr size_t kRequestHeaderSize = 32;
constexpr size_t kHeartbeatOffset = 16;
constexpr size_t kDateOffset = 18;
constexpr size_t kTimeOffset = 22;
constexpr size_t kDropStateOffset = 26;
constexpr size_t kDropErrorOffset = 27;
constexpr size_t kDropLengthOffset = 28;
constexpr unsigned char kDropBytes = 0;
constexpr unsigned char kDropNone = 1;
constexpr unsigned char kDropUnreadable = 2;
// A request file that holds more than this is not read further: no drop file is that big.
constexpr size_t kRequestLimit = kRequestHeaderSize + 1024 * 1024;

// How often QVCALL rewrites its heartbeat, in BIOS ticks (18.2 a second), and how long a
// heartbeat standing still on the server's monotonic clock means that QVCALL is gone.
constexpr int kHeartbeatTicks = 9;
constexpr std::chrono::milliseconds kGoneAfter{3000};
// QVCALL's wait for the answer when /T is not given, in seconds: longer than a run's wait
// for another node (60 s), so that a waiting node shows that run's own message.
constexpr int kDefaultLimitSeconds = 90;

// What a request holds.
struct Request {
  std::string number;
  std::uint16_t heartbeat = 0;
  ClockReading dos_time;
  unsigned char drop_state = kDropBytes;
  unsigned char dos_error = 0;
  std::string drop_file;
};

enum class RequestCheck { kValid, kMalformed, kOversized };

// Whether `bytes`, the first bytes of the request file `name` (`bigger`: the file holds more
// than kRequestLimit), are a request of that call; `*request` holds it when they are.
RequestCheck CheckRequest(const BridgeName& name, std::string_view bytes, bool bigger,
                          Request* request);

// The bytes of `request`, as QVCALL writes them (for tests and tools).
std::string RequestBytes(const Request& request);

// The clock of a served run: the DOS date and time the request gives, ticking on from the
// moment the request was read on the monotonic clock. The date is kept and the hour is not
// wrapped, as DOS gives them: a run on a DOS time of 23:59:59.90 reads 24:00:00 a tenth of
// a second later, on the same date.
class DosClock : public Clock {
 public:
  explicit DosClock(ClockReading from,
                    std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now())
      : from_(from), at_(at) {}
  ClockReading Now() override;
  // The reading `elapsed` after the start.
  ClockReading After(std::chrono::steady_clock::duration elapsed) const;

 private:
  ClockReading from_;
  std::chrono::steady_clock::time_point at_;
};

// ---- the answer ----

constexpr size_t kAnswerHeaderSize = 17;
constexpr size_t kAnswerSize = kAnswerHeaderSize + 2 * Console::kRows * Console::kColumns;
constexpr int kResultDone = 0;    // the update was made, or had nothing to do
constexpr int kResultFailed = 1;  // the run failed: its message stands on row 20

// The attribute byte of a cell in text-mode video memory.
unsigned char CellAttribute(const ConsoleCell& cell);

// The answer to the call numbered `number` with `result`, showing `console` as it is. A
// cursor left past column 80 (a wrap pending) is at column 1 of the next row, or at column
// 80 of row 25.
std::string AnswerBytes(const std::string& number, int result, const Console& console);

}  // namespace quorvane
