// The sysop's configuration, Quorvane.cfg: 21 lines, each value the whole line, and the
// one table of what each line is. The reader, the setup check, the events, the preview
// and the tests all take the lines' numbers, names and meanings from this table.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/file_names.h"

namespace quorvane {

class FileSystem;

struct BulletinConfig {
  std::string BbsName;               // line 1
  std::string Unused2;               // line 2, read and not used
  std::string ScreenDir;             // line 3, carries its own trailing separator
  std::string LogDir;                // line 4, likewise
  std::string LtcBaseName;           // line 5
  std::string LtcAnsiFlag;           // line 6
  std::string LtcAsciiFlag;          // line 7
  std::string LtcRipFlag;            // line 8
  std::string NotifyBaseName;        // line 9
  std::string WelcomeAnsiTemplate;   // line 10
  std::string WelcomeAsciiTemplate;  // line 11
  std::string WelcomeRipTemplate;    // line 12
  std::string DropAnsiTemplate;      // line 13
  std::string DropAsciiTemplate;     // line 14
  std::string DropRipTemplate;       // line 15
  std::string ExcludeFlag;           // line 16
  std::string AliasFlag;             // line 17
  std::string LtnuBaseName;          // line 18
  std::string LtnuAnsiFlag;          // line 19
  std::string LtnuAsciiFlag;         // line 20
  std::string LtnuRipFlag;           // line 21
};

// The two bulletins, and the sysop's notices, which are named like a bulletin.
enum class Bulletin { kLastTenCallers, kLastTenNewUsers, kNotices };

// The two events a call can bring: a new user, a dropped carrier.
enum class EventKind { kNewUser, kDropCarrier };

// What a line's value is, and so how it is tested when it is used.
enum class ConfigKind {
  kText,      // taken as it stands (BbsName)
  kUnused,    // read and never used
  kFolder,    // a prefix joined to names: carries its own trailing separator
  kSwitch,    // on when it reads YES in any letter case
  kTemplate,  // a template's path, or NONE for none
  kBaseName,  // the base name of a bulletin's or the notices' files
};

// One line of Quorvane.cfg.
struct ConfigLine {
  int line;               // 1-21
  std::string_view name;  // as the sysop's documentation names it: "LtcAnsiFlag"
  std::string_view meaning;
  ConfigKind kind;
  std::string BulletinConfig::*field;
  // What the line belongs to: a bulletin's base name and switches, an event's templates;
  // a switch or a template also names its rendering.
  std::optional<Bulletin> bulletin;
  std::optional<EventKind> event;
  std::optional<Rendering> rendering;
  // Whether NONE (any letter case) stands for none: a template, or the base name of the
  // new users' screens (none written).
  bool may_be_none;
  // Whether the value is a folder that carries its own trailing separator, names being
  // joined to it as they stand.
  bool needs_separator;
};

inline constexpr int kConfigLineCount = 21;

// Whether `value` of `line` says none: NONE on a line that may be NONE.
bool SaysNone(const ConfigLine& line, std::string_view value);

// Lines 1 to 21 in order.
std::span<const ConfigLine> ConfigTable();
// Line `line` (1-21).
const ConfigLine& ConfigLineAt(int line);
// The switch of one rendering of a bulletin (lines 6-8, 19-21).
const ConfigLine& SwitchLine(Bulletin bulletin, Rendering rendering);
// The base name of a bulletin's files or of the notices (lines 5, 18, 9).
const ConfigLine& BaseNameLine(Bulletin bulletin);
// The template of an event for one rendering (lines 10-15).
const ConfigLine& TemplateLine(EventKind kind, Rendering rendering);

// The line that fills `field`.
const ConfigLine& LineOf(std::string BulletinConfig::*field);

// The value a line holds in `config`.
inline const std::string& ValueOf(const BulletinConfig& config, const ConfigLine& line) {
  return config.*line.field;
}

// "line 6 (LtcAnsiFlag)", for messages.
std::string LineLabel(const ConfigLine& line);

// Reads the first 21 lines of Quorvane.cfg in the working directory; a shorter file is a
// read past its end (kOther). Nothing is tested or trimmed.
BulletinConfig ReadBulletinConfig(FileSystem& fs);

}  // namespace quorvane
