// The BBS's drop file, Tribbs.sys: the caller who has just logged off, and the one table
// of its 19 lines. The reader, the setup check and the tests take the lines' numbers,
// names and kinds from this table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "inputs/caller_info.h"

namespace quorvane {

class FileSystem;

// What a line's value is, and so how the reader takes it.
enum class DropKind {
  kText,    // taken as it stands
  kNumber,  // read as a number value (text that does not begin with a number gives 0)
  kSpeed,   // the speed: taken as it stands, but that exactly "0" becomes "Local"
  kUnused,  // read and not used
};

// One line of Tribbs.sys.
struct DropLine {
  int line;               // 1-19
  std::string_view name;  // the CallerInfo field it fills, or what it is when unused
  std::string_view meaning;
  DropKind kind;
  // The field it fills: `text` for kText and kSpeed, `number` for kNumber; none for kUnused.
  std::string CallerInfo::*text = nullptr;
  std::int32_t CallerInfo::*number = nullptr;
};

inline constexpr int kDropLineCount = 19;

// Lines 1 to 19 in order.
std::span<const DropLine> DropTable();

// Reads the first 19 lines of Tribbs.sys in the working directory into the drop-file
// fields of a CallerInfo, each as its line's kind says; a shorter file is a read past its
// end (kOther).
CallerInfo ReadDropFile(FileSystem& fs);

}  // namespace quorvane
