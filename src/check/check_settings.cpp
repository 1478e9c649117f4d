/*
 * Shows and judges the values of Quorvane.cfg. For a configuration that was read, PrintSettings,
 * SettingWarnings and PrintDrives each walk ConfigTable, take the value with ValueOf and decide by
 * the line's kind. TooFewLinesProblem works on the raw lines of a file that is too short: it
 * scores with Fit how well the values suit their lines and so guesses which line was left out.
 * Apart from the two functions that print, the results are texts for the caller to show.
 */
#include "check/check_settings.h"

#include <optional>
#include <set>

#include "check/check_paths.h"
#include "check/check_text.h"
#include "common/texts.h"
#include "platform/dos_path.h"

namespace quorvane {
namespace {

// Letter case is ignored but spaces are not, so "yes" passes and "YES " does not.
bool IsYesOrNo(const std::string& value) {
  return UpperCase(value) == "YES" || UpperCase(value) == "NO";
}

// What a space around the value does to it.
std::string_view SpaceEffect(const ConfigLine& line, std::string_view trimmed) {
  switch (line.kind) {
    case ConfigKind::kSwitch:
      return "the switch reads as off";
    case ConfigKind::kTemplate:
    case ConfigKind::kBaseName:
      if (line.may_be_none) {
        // A value like " NONE" is the case to tell apart: trimmed it says NONE, but with its space
        // it is taken for a name.
        return SaysNone(line, trimmed) ? "it is taken as a name, not as NONE"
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

// How well `value` fits what `line` is: 1 when it reads as such a value, -1 when it plainly
// is another kind (a switch's YES where a path belongs), 0 when it tells nothing.
int Fit(const ConfigLine& line, const std::string& value) {
  const bool switch_value = IsYesOrNo(value);
  const bool has_separator = value.find_first_of("\\/:") != std::string::npos;
  switch (line.kind) {
    case ConfigKind::kSwitch:
      return switch_value ? 1 : -1;
    case ConfigKind::kTemplate: {
      // Must precede the search for a dot: NONE has no extension and would otherwise score 0.
      if (SaysNone(line, value)) return 1;
      if (switch_value || value.empty()) return -1;
      // A template's extension mostly names its rendering: .ANS, .ASC or .BBS, .RIP.
      const size_t dot = value.rfind('.');
      if (dot == std::string::npos) return 0;
      const std::string extension = UpperCase(std::string_view(value).substr(dot));
      const bool ansi = extension == ".ANS";
      const bool plain = extension == ".ASC" || extension == ".BBS" || extension == ".TXT";
      const bool rip = extension == ".RIP";
      // An extension that names no known rendering still looks like a file name, so it counts as a
      // fit, though a weaker one than the rendering's own.
      if (!ansi && !plain && !rip) return 1;
      const bool own = line.rendering == Rendering::kAnsi    ? ansi
                       : line.rendering == Rendering::kPlain ? plain
                                                             : rip;
      // The line's own rendering scores 2, above any other fit, while another rendering's
      // extension counts against the line. On a kAnsi line, .ANS gives 2 and .RIP gives -1.
      return own ? 2 : -1;
    }
    case ConfigKind::kFolder:
      // An empty folder is a valid value (this directory), so it speaks neither for nor against
      // the line; for a template or a base name, empty counts against.
      if (value.empty()) return 0;
      if (switch_value) return -1;
      return value.back() == '\\' || value.back() == '/' || value.back() == ':' ? 1 : 0;
    case ConfigKind::kBaseName:
      return switch_value || value.empty() || has_separator ? -1 : 1;
    case ConfigKind::kText:
    case ConfigKind::kUnused:
      break;
  }
  return 0;
}

// How well the values fit their lines when line `missing` is the one left out.
int FitWithout(const std::vector<std::string>& values, int missing) {
  int score = 0;
  for (int n = 0; n < static_cast<int>(values.size()); ++n) {
    const int line = n + 1 < missing ? n + 1 : n + 2;
    score += Fit(ConfigLineAt(line), values[static_cast<size_t>(n)]);
  }
  return score;
}

}  // namespace

std::string TooFewLinesProblem(const std::vector<std::string>& lines) {
  const int count = static_cast<int>(lines.size());
  const int next = count + 1;
  const ConfigLine& last = ConfigLineAt(kConfigLineCount);
  std::string text = "Quorvane.cfg has " +
                     Plural(static_cast<std::uint64_t>(count), "line", "lines") +
                     ", a run needs 21: ";
  int missing = next;
  // The guess is tried only when exactly one line is lacking; with more lacking, the text just
  // names the lines to add at the end.
  if (next == kConfigLineCount) {
    // The end wins a tie: only values that read better one line further down move it.
    int best = FitWithout(lines, next);
    for (int line = next - 1; line >= 1; --line) {
      const int score = FitWithout(lines, line);
      if (score > best) {
        best = score;
        missing = line;
      }
    }
  }
  if (missing == next) {
    return text + "add " +
           (next == kConfigLineCount
                ? LineLabel(last)
                : "lines " + std::to_string(next) + " (" + std::string(ConfigLineAt(next).name) +
                      ") to 21 (" + std::string(last.name) + ")");
  }
  // The values from the missing line on stand one line early: name those that show it.
  std::vector<std::string> moved;
  // Two examples are enough for the message. As line stops at count, which is one less than the
  // table here, line + 1 is still a valid line.
  for (int line = missing; line <= count && moved.size() < 2; ++line) {
    const std::string& value = lines[static_cast<size_t>(line - 1)];
    // Both halves are needed: the value must clash with the line it stands on and suit the next.
    // YES on a folder line followed by a switch line gives -1 and 1 and is named.
    if (Fit(ConfigLineAt(line), value) < 0 && Fit(ConfigLineAt(line + 1), value) > 0) {
      moved.push_back(LineLabel(ConfigLineAt(line)) + " holds " + Quoted(value) +
                      ", which belongs on line " + std::to_string(line + 1) + " (" +
                      std::string(ConfigLineAt(line + 1).name) + ")");
    }
  }
  text += LineLabel(ConfigLineAt(missing)) + " seems to be missing: every value from line " +
          std::to_string(missing) + " on stands one line too early";
  for (size_t n = 0; n < moved.size(); ++n) text += (n == 0 ? " (" : "; ") + moved[n];
  // The bracket is closed only if the loop above opened one; moved can be empty when the score
  // rests on weaker signs.
  if (!moved.empty()) text += ")";
  return text + "; insert line " + std::to_string(missing) + " again";
}

// The switch handles values with a meaning of their own; what breaks out of it is shown as text by
// the lines at the end.
std::string SettingShown(const ConfigLine& line, const std::string& value) {
  switch (line.kind) {
    case ConfigKind::kSwitch: {
      std::string shown = IsOn(value) ? "on" : "off";
      // A value such as Y is off for a run, so the listing shows what was read beside the result.
      if (!IsYesOrNo(value)) shown += " (reads " + Quoted(value) + ")";
      return shown;
    }
    case ConfigKind::kTemplate:
      if (SaysNone(line, value)) return "none";
      break;
    case ConfigKind::kBaseName:
      if (SaysNone(line, value)) return "not written";
      break;
    case ConfigKind::kFolder:
      if (value.empty()) return "(empty: this directory)";
      break;
    case ConfigKind::kText:
    case ConfigKind::kUnused:
      break;
  }
  if (value.empty()) return "(empty)";
  // Quotes make a leading or trailing space visible, which would be lost in the listing otherwise.
  if (TrimSpaces(value) != value) return Quoted(value);
  return Shown(value);
}

void PrintSettings(const BulletinConfig& config, TextSink& out) {
  out << "\nSettings in Quorvane.cfg\n";
  for (const ConfigLine& line : ConfigTable()) {
    // Numbers below 10 get a blank in front so that the names line up.
    const std::string number = std::string(line.line < 10 ? " " : "") + std::to_string(line.line);
    out << Padded(Padded("  " + number + "  " + std::string(line.name), 28) +
                      std::string(line.meaning),
                  74)
        << SettingShown(line, ValueOf(config, line)) << "\n";
  }
}

std::vector<std::string> SettingWarnings(const BulletinConfig& config) {
  std::vector<std::string> warnings;
  for (const ConfigLine& line : ConfigTable()) {
    if (line.kind == ConfigKind::kUnused) continue;
    const std::string& value = ValueOf(config, line);
    const std::string_view trimmed = TrimSpaces(value);
    if (trimmed != value) {
      warnings.push_back(LineLabel(line) + " " + Quoted(value) +
                         ": a space before or after the value counts, so " +
                         std::string(SpaceEffect(line, trimmed)) + "; remove it");
      // The space is the cause to mend first. Going on would warn twice about a switch set to "
      // YES", which is no YES or NO either.
      continue;
    }
    if (line.kind == ConfigKind::kSwitch && !IsYesOrNo(value)) {
      warnings.push_back(LineLabel(line) + " reads " + Quoted(value) +
                         ", which is off: only YES (any letter case) switches it on; write YES "
                         "or NO");
    }
    // An empty value is left out, as it stands for this directory and needs no separator. A colon
    // counts as one, so "C:" gives no warning.
    if (line.needs_separator && !value.empty() && value.back() != '\\' && value.back() != '/' &&
        value.back() != ':') {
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

void PrintDrives(const BulletinConfig& config, const DriveLookup& drives, TextSink& out) {
  // A set, so a letter used by several settings is listed once and the letters come out in order.
  std::set<char> letters;
  for (const ConfigLine& line : ConfigTable()) {
    const std::string& value = ValueOf(config, line);
    // A template that says NONE leads to no file, so it is not searched for a drive letter.
    const bool path = line.kind == ConfigKind::kFolder ||
                      (line.kind == ConfigKind::kTemplate && !SaysNone(line, value));
    if (!path) continue;
    if (const char letter = DriveLetterOf(value); letter != 0) letters.insert(letter);
  }
  out << "\nDrive letters\n";
  if (letters.empty()) {
    out << "  none used: the paths are taken from this directory\n";
    return;
  }
  for (char letter : letters) {
    const DriveFolder drive = FolderOfDrive(letter, drives);
    out << "  " << letter << ":  is ";
    // A folder set for the drive comes first, then the system's own drive, and last the folder
    // used when nothing is set.
    if (drive.configured) {
      out << HostShown(drive.folder) << " (from QUORVANE_DRIVE_" << letter << ")\n";
    } else if (drive.native) {
      out << "this system's drive " << letter << ":";
      // The variable is mentioned for a native drive only where it could be set.
      if (drive.settable) out << " (QUORVANE_DRIVE_" << letter << " is not set)";
      out << "\n";
    } else {
      out << HostShown(drive.folder) << " (QUORVANE_DRIVE_" << letter << " is not set)\n";
    }
  }
}

}  // namespace quorvane
