/*
 * Parses, builds and checks what passes between the two sides of a call. A parsed name carries the
 * base, number and letter case from which its sibling names and the exact expected request line
 * are made. The answer is packed from the console into one string of fixed size. Nothing is kept
 * between calls, and one table of extensions serves both parsing and naming.
 */
#include "run/dos_bridge.h"

namespace quorvane {
namespace {

struct Extension {
  BridgeFile kind;
  const char* upper;
  const char* lower;
};

constexpr Extension kExtensions[] = {
    {BridgeFile::kRequestBeingWritten, "RQT", "rqt"},
    {BridgeFile::kRequest, "REQ", "req"},
    {BridgeFile::kTaken, "RUN", "run"},
    {BridgeFile::kAnswerBeingWritten, "ANT", "ant"},
    {BridgeFile::kAnswer, "ANS", "ans"},
};

constexpr std::string_view kPrefix = "QVCALL ";
constexpr size_t kNumberSize = 7;

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::optional<BridgeName> ParseBridgeName(std::string_view name) {
  // The length is tested first, which keeps name[0] and name[8] in range: one letter, seven
  // digits, the dot and three letters make 12.
  if (name.size() != 12 || Upper(name[0]) != 'Q' || name[8] != '.') return std::nullopt;
  BridgeName parsed;
  parsed.base = std::string(name.substr(0, 8));
  for (char c : name.substr(1, kNumberSize)) {
    if (!IsHexDigit(c)) return std::nullopt;
    parsed.number += Upper(c);
  }
  const std::string_view extension = name.substr(9);
  for (const Extension& e : kExtensions) {
    // Whole spellings are compared, so "Req" matches neither column. Which column matched is
    // remembered, so that the answer's extension follows the request's case.
    if (extension == e.upper || extension == e.lower) {
      parsed.kind = e.kind;
      parsed.lower_case = extension == e.lower;
      return parsed;
    }
  }
  return std::nullopt;
}

std::string BridgeFileName(const BridgeName& name, BridgeFile kind) {
  for (const Extension& e : kExtensions) {
    if (e.kind == kind) return name.base + "." + (name.lower_case ? e.lower : e.upper);
  }
  return name.base;
}

RequestCheck CheckRequest(const BridgeName& name, std::string_view bytes, bool bigger) {
  // Tested before the content, because the bytes are then only the start of a longer file and
  // could still look right.
  if (bigger) return RequestCheck::kOversized;
  const std::string expected = std::string(kPrefix) + name.number + "\r\n";
  return bytes == expected ? RequestCheck::kValid : RequestCheck::kMalformed;
}

unsigned char CellAttribute(const ConsoleCell& cell) {
  const int colour = cell.colour & 15;
  return static_cast<unsigned char>((cell.colour & 16) != 0 ? 0x80 | colour : colour);
}

std::string AnswerBytes(const std::string& number, int exit_status, const Console& console) {
  int row = console.CursorRow();
  int column = console.CursorColumn();
  if (column > Console::kColumns) {
    if (row < Console::kRows) {
      ++row;
      column = 1;
    } else {
      column = Console::kColumns;
    }
  }
  std::string answer;
  answer.reserve(kAnswerSize);
  answer += kPrefix;
  answer += number;
  // Only the low eight bits fit into the one byte, so an exit status of 256 is sent as 0.
  answer += static_cast<char>(exit_status & 0xFF);
  answer += static_cast<char>(row);
  answer += static_cast<char>(column);
  for (int r = 1; r <= Console::kRows; ++r) {
    for (int c = 1; c <= Console::kColumns; ++c) {
      const ConsoleCell& cell = console.At(r, c);
      answer += static_cast<char>(cell.byte);
      answer += static_cast<char>(CellAttribute(cell));
    }
  }
  return answer;
}

}  // namespace quorvane
