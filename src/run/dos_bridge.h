// The files that pass between QVCALL.COM, the DOS side, and quorvane --serve: their names
// and their bytes (the one place that knows them; dos/QVCALL.ASM is the DOS side's copy).
//
// Each call's files lie in the served folder and are named after a number of QVCALL's own
// for the call, seven hexadecimal digits, with DOS 8.3 names:
//   Q01A2B3C.RQT  the request while QVCALL writes it (never read by the server)
//   Q01A2B3C.REQ  the request: "QVCALL 01A2B3C" CR LF, 16 bytes
//   Q01A2B3C.RUN  the request once a server has taken it (renamed, in one step)
//   Q01A2B3C.ANT  the answer while the server writes it
//   Q01A2B3C.ANS  the answer, renamed into place whole: "QVCALL 01A2B3C", the run's exit
//                 status, the cursor's row (1-25) and column (1-80), one byte each, then
//                 the 80x25 cells row by row as text-mode video memory holds them: the
//                 CP437 byte, then the attribute (the colour in the low four bits, on
//                 black; bit 7 the blink: colour 20 is 84h)
// Nothing in a request is a path, a command or an argument: all the server takes from it
// is the number, which names the answer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace quorvane {

enum class BridgeFile {
  kRequestBeingWritten,  // RQT
  kRequest,              // REQ
  kTaken,                // RUN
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
// five extensions, in either case); empty for any other name.
std::optional<BridgeName> ParseBridgeName(std::string_view name);

// The name of the file of `kind` of the call that `name` belongs to, its extension in the
// case of `name`'s.
std::string BridgeFileName(const BridgeName& name, BridgeFile kind);

constexpr size_t kRequestSize = 16;
// A request file that holds more than this is not read further.
constexpr size_t kRequestLimit = 64;

enum class RequestCheck { kValid, kMalformed, kOversized };

// Whether `bytes`, the first bytes of the request file `name` (`bigger`: the file holds more
// than kRequestLimit), are the request of that call.
RequestCheck CheckRequest(const BridgeName& name, std::string_view bytes, bool bigger);

constexpr size_t kAnswerHeaderSize = 17;
constexpr size_t kAnswerSize = kAnswerHeaderSize + 2 * Console::kRows * Console::kColumns;

// The attribute byte of a cell in text-mode video memory.
unsigned char CellAttribute(const ConsoleCell& cell);

// The answer to the call numbered `number` whose run ended with `exit_status` and left
// `console` as it is. A cursor left past column 80 (a wrap pending) is at column 1 of the
// next row, or at column 80 of row 25.
std::string AnswerBytes(const std::string& number, int exit_status, const Console& console);

}  // namespace quorvane
