/*
 * Turns the values of a configuration into text for the sysop: a table of how each one reads,
 * warnings about values that work differently from how they look, and the drive letters their
 * paths use. Each pass walks ConfigLines(), fetches the value with ValueOf and branches on the
 * line's kind, which settles what NONE, an empty value or a stray space means. No pass changes the
 * configuration or keeps anything for another, so they can be called in any order.
 */
#include "run/check_settings.h"

#include <optional>
#include <set>

#include "common/texts.h"
#include "run/check_text.h"

namespace quorvane {
namespace {

// Compares the value untrimmed, so "yes" passes but " YES" and "Y" do not.
bool IsYesOrNo(const std::string& value) {
  return UpperCase(value) == "YES" || UpperCase(value) == "NO";
}

// What a space around the value does to it.
std::string_view SpaceEffect(const ConfigLine& line, std::string_view trimmed) {
  switch (line.kind) {
    case ConfigKind::kSwitch:
      return "the switch reads as off";
    case ConfigKind::kTemplate:
      // Tests the trimmed value: NONE with a space beside it would otherwise look like any other
      // name, and the sysop would not learn that it has stopped meaning NONE.
      return IsNone(trimmed) ? "it is taken as a name, not as NONE" : "it becomes part of the name";
    case ConfigKind::kBaseName:
      if (line.bulletin == Bulletin::kLastTenNewUsers) {
        return IsNone(trimmed) ? "it is taken as a name, not as NONE"
                               : "it becomes part of the name";
      }
      break;
    case ConfigKind::kFolder:
      return "it becomes part of every path";
    case ConfigKind::kText:
    case ConfigKind::kUnused:
      break;
  }
  return "it becomes part of the text";
}

// A drive letter at the start of a path, upper-cased.
std::optional<char> DriveLetter(const std::string& path) {
  // The size test comes first, so an empty or one-character path is never indexed past its end.
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    // Clearing bit 0x20 upper-cases an ASCII letter: 'c' (0x63) becomes 'C' (0x43). This holds
    // only because the test above let nothing but letters through.
    return static_cast<char>(path[0] & ~0x20);
  }
  return std::nullopt;
}

}  // namespace

std::string SettingShown(const ConfigLine& line, const std::string& value) {
  switch (line.kind) {
    case ConfigKind::kSwitch: {
      std::string shown = IsOn(value) ? "on" : "off";
      if (!IsYesOrNo(value)) shown += " (reads " + Quoted(value) + ")";
      return shown;
    }
    case ConfigKind::kTemplate:
      if (IsNone(value)) return "none";
      break;
    case ConfigKind::kBaseName:
      // NONE is special for this one base name; for the others it falls through and is shown as an
      // ordinary name.
      if (line.bulletin == Bulletin::kLastTenNewUsers && IsNone(value)) return "not written";
      break;
    case ConfigKind::kFolder:
      if (value.empty()) return "(empty: this directory)";
      break;
    case ConfigKind::kText:
    case ConfigKind::kUnused:
      break;
  }
  if (value.empty()) return "(empty)";
  // Quotes make outer spaces visible. A value of spaces alone also ends here, not at "(empty)",
  // because it is tested untrimmed.
  if (TrimSpaces(value) != value) return Quoted(value);
  return Shown(value);
}

void PrintSettings(const BulletinConfig& config, std::ostream& out) {
  out << "\nSettings in Quorvane.cfg\n";
  for (const ConfigLine& line : ConfigLines()) {
    const std::string number = std::string(line.line < 10 ? " " : "") + std::to_string(line.line);
    out << Padded(Padded("  " + number + "  " + std::string(line.name), 28) +
                      std::string(line.meaning),
                  74)
        << SettingShown(line, ValueOf(config, line)) << "\n";
  }
}

std::vector<std::string> SettingWarnings(const BulletinConfig& config) {
  std::vector<std::string> warnings;
  for (const ConfigLine& line : ConfigLines()) {
    if (line.kind == ConfigKind::kUnused) continue;
    const std::string& value = ValueOf(config, line);
    const std::string_view trimmed = TrimSpaces(value);
    if (trimmed != value) {
      warnings.push_back(LineLabel(line) + " " + Quoted(value) +
                         ": a space before or after the value counts, so " +
                         std::string(SpaceEffect(line, trimmed)) + "; remove it");
      // Ends this line's checks, so a setting gets at most one warning. Without it " YES" would
      // also be reported as neither YES nor NO, and a folder ending in a backslash and a space as
      // lacking its backslash.
      continue;
    }
    if (line.kind == ConfigKind::kSwitch && !IsYesOrNo(value)) {
      warnings.push_back(LineLabel(line) + " reads " + Quoted(value) +
                         ", which is off: only YES (any letter case) switches it on; write YES "
                         "or NO");
    }
    // An empty folder means this directory and needs no separator; testing for it first also keeps
    // back() off an empty string. A final ":" passes, as in "C:".
    if (line.kind == ConfigKind::kFolder && !value.empty() && value.back() != '\\' &&
        value.back() != '/' && value.back() != ':') {
      // What a run makes of the folder: the first file it names there.
      const std::string example =
          line.field == &BulletinConfig::ScreenDir
              ? ScreenPath(value, ValueOf(config, BaseNameLine(Bulletin::kLastTenCallers)),
                           Rendering::kAnsi)
              : CallersLogPath(value);
      warnings.push_back(LineLabel(line) + " " + Quoted(value) +
                         " has no trailing \\: names are joined to it as they stand, so a run "
                         "uses " +
                         Shown(example) + "; write " + Quoted(value + "\\") + " for the folder");
    }
  }
  return warnings;
}

void PrintDrives(const BulletinConfig& config, const DriveLookup& drives, std::ostream& out) {
  // The set lists each letter once and in order: paths on d:, C: and c: print C, then D.
  std::set<char> letters;
  for (const ConfigLine& line : ConfigLines()) {
    const std::string& value = ValueOf(config, line);
    const bool path =
        line.kind == ConfigKind::kFolder || (line.kind == ConfigKind::kTemplate && !IsNone(value));
    if (!path) continue;
    if (const auto letter = DriveLetter(value)) letters.insert(*letter);
  }
  out << "\nDrive letters\n";
  if (letters.empty()) {
    out << "  none used: the paths are taken from this directory\n";
    return;
  }
  for (char letter : letters) {
    // With no lookup given, every letter is reported as not set, just as when the lookup returns
    // an empty folder.
    const std::string folder = drives ? drives(letter) : std::string();
    out << "  " << letter << ":  is ";
    if (folder.empty()) {
      out << "/ (QUORVANE_DRIVE_" << letter << " is not set)\n";
    } else {
      out << HostShown(folder) << " (from QUORVANE_DRIVE_" << letter << ")\n";
    }
  }
}

}  // namespace quorvane
