/*
 * Tells a sysop what a run in the working directory would read and write and where it would stop,
 * by inspecting and reading the files a run uses. SetupCheck::Run reads the configuration and the
 * drop file first, because the two optionals they fill decide which later sections can be shown.
 * The sections on files then inspect each path and keep the results in members, and ShowRunNow
 * replays the decisions of a run against those results, so it has to come after them. Problems and
 * warnings gather along the way and are printed last. A problem makes the exit status 1, while a
 * warning doesn't.
 */
#include "run/setup_check.h"

#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_names.h"
#include "common/line_reader.h"
#include "common/texts.h"
#include "common/utf8.h"
#include "events/events.h"
#include "inputs/bulletin_config.h"
#include "inputs/callers_log.h"
#include "inputs/drop_file.h"
#include "inputs/exclude_list.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/files.h"

namespace quorvane {
namespace {

// ---- Texts for the sysop's terminal --------------------------------------------------

// A value read from one of the BBS's files: CP437 bytes, shown as UTF-8 with control
// bytes as their glyphs, so that a stray tab or escape shows.
std::string Shown(std::string_view cp437) {
  std::string out;
  // The cast matters where char is signed: byte 0x84 would otherwise arrive as a negative number.
  for (char c : cp437) out += Cp437Glyph(static_cast<unsigned char>(c));
  return out;
}

std::string Quoted(std::string_view cp437) { return "\"" + Shown(cp437) + "\""; }

// A host path: its UTF-8 as it is, any other byte as its CP437 glyph; a path from the
// working directory without its leading "./".
std::string HostShown(std::string_view path) {
  // The size test keeps a bare "./" from becoming an empty text. "./Quorvane.cfg" is shown as
  // "Quorvane.cfg".
  if (path.substr(0, 2) == "./" && path.size() > 2) path.remove_prefix(2);
  std::string out;
  for (size_t i = 0; i < path.size();) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += path[i++];
    } else if (size_t n = Utf8SequenceLength(path, i); n > 1) {
      // A sequence of several bytes is copied whole, as its single bytes would each come out as a
      // separate glyph. Control bytes, 7F and bytes that start no such sequence go to the branch
      // below. Each branch moves `i` on by at least one, so the loop ends.
      out.append(path.substr(i, n));
      i += n;
    } else {
      out += Cp437Glyph(c);
      ++i;
    }
  }
  return out;
}

std::string FolderShown(const std::string& host_path) {
  std::string folder = FolderOf(host_path);
  // Compared before HostShown, which leaves a bare "./" as it is.
  if (folder == "./") return "this directory";
  return HostShown(folder);
}

std::string Plural(std::uint64_t n, std::string_view one, std::string_view many) {
  // Only exactly 1 takes the singular, so 0 gives "0 problems".
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// ---- The 21 settings ------------------------------------------------------------------

enum class SettingKind { kText, kUnused, kFolder, kSwitch, kTemplate, kNewUsersBase };

// One row of the settings table. The listing, the warnings and the checks of folders and templates
// all go by it, so what they say about a line agrees.
struct Setting {
  int line;
  std::string_view name;
  std::string_view meaning;
  SettingKind kind;
  // A pointer to the member, not a value: `config.*s.entry` reads the setting from whatever
  // configuration is at hand, which lets the table be constexpr.
  std::string BulletinConfig::*entry;
};

// Rows must stand in the order of their line numbers without a gap, because SettingOfLine finds
// them by position.
constexpr Setting kSettings[] = {
    {1, "BbsName", "name of the BBS, shown on every screen", SettingKind::kText,
     &BulletinConfig::BbsName},
    {2, "(unused)", "read and not used", SettingKind::kUnused, &BulletinConfig::Unused2},
    {3, "ScreenDir", "folder of the screens and notices", SettingKind::kFolder,
     &BulletinConfig::ScreenDir},
    {4, "LogDir", "folder of the BBS's callers.log", SettingKind::kFolder, &BulletinConfig::LogDir},
    {5, "LtcBaseName", "base name of the last-ten-callers bulletin", SettingKind::kText,
     &BulletinConfig::LtcBaseName},
    {6, "LtcAnsiFlag", "last ten callers in ANSI (.ans)", SettingKind::kSwitch,
     &BulletinConfig::LtcAnsiFlag},
    {7, "LtcAsciiFlag", "last ten callers in plain text (.bbs)", SettingKind::kSwitch,
     &BulletinConfig::LtcAsciiFlag},
    {8, "LtcRipFlag", "last ten callers in RIPscrip (.rip)", SettingKind::kSwitch,
     &BulletinConfig::LtcRipFlag},
    {9, "NotifyBaseName", "base name of the sysop's notice files", SettingKind::kText,
     &BulletinConfig::NotifyBaseName},
    {10, "WelcomeAnsiTemplate", "welcome screen for new users, ANSI", SettingKind::kTemplate,
     &BulletinConfig::WelcomeAnsiTemplate},
    {11, "WelcomeAsciiTemplate", "welcome screen for new users, plain", SettingKind::kTemplate,
     &BulletinConfig::WelcomeAsciiTemplate},
    {12, "WelcomeRipTemplate", "welcome screen for new users, RIPscrip", SettingKind::kTemplate,
     &BulletinConfig::WelcomeRipTemplate},
    {13, "DropAnsiTemplate", "dropped-carrier screen, ANSI", SettingKind::kTemplate,
     &BulletinConfig::DropAnsiTemplate},
    {14, "DropAsciiTemplate", "dropped-carrier screen, plain", SettingKind::kTemplate,
     &BulletinConfig::DropAsciiTemplate},
    {15, "DropRipTemplate", "dropped-carrier screen, RIPscrip", SettingKind::kTemplate,
     &BulletinConfig::DropRipTemplate},
    {16, "ExcludeFlag", "keep the callers in Qvexclud.txt out", SettingKind::kSwitch,
     &BulletinConfig::ExcludeFlag},
    {17, "AliasFlag", "show callers by their alias", SettingKind::kSwitch,
     &BulletinConfig::AliasFlag},
    {18, "LtnuBaseName", "base name of the last-ten-new-users bulletin", SettingKind::kNewUsersBase,
     &BulletinConfig::LtnuBaseName},
    {19, "LtnuAnsiFlag", "last ten new users in ANSI (.ans)", SettingKind::kSwitch,
     &BulletinConfig::LtnuAnsiFlag},
    {20, "LtnuAsciiFlag", "last ten new users in plain text (.bbs)", SettingKind::kSwitch,
     &BulletinConfig::LtnuAsciiFlag},
    {21, "LtnuRipFlag", "last ten new users in RIPscrip (.rip)", SettingKind::kSwitch,
     &BulletinConfig::LtnuRipFlag},
};
// Checks the number of rows but not their order, which has to be kept by hand.
static_assert(std::size(kSettings) == 21, "Quorvane.cfg has 21 lines");

const Setting& SettingOfLine(int line) { return kSettings[line - 1]; }

std::string LineName(int line) {
  return "line " + std::to_string(line) + " (" + std::string(SettingOfLine(line).name) + ")";
}

// A rendering of a bulletin and the configuration line that switches it.
struct RenderingSwitch {
  std::string BulletinConfig::*flag;
  // Repeats the line number of the setting in kSettings, as OffRow names the switch by it. The two
  // have to agree.
  int line;
  Rendering rendering;
};

// The order of the rows is also the order in which ShowRunNow lists these bulletins as written.
constexpr RenderingSwitch kLtcRenderings[] = {
    {&BulletinConfig::LtcAnsiFlag, 6, Rendering::kAnsi},
    {&BulletinConfig::LtcAsciiFlag, 7, Rendering::kAscii},
    {&BulletinConfig::LtcRipFlag, 8, Rendering::kRip},
};
constexpr RenderingSwitch kLtnuRenderings[] = {
    {&BulletinConfig::LtnuAnsiFlag, 19, Rendering::kAnsi},
    {&BulletinConfig::LtnuAsciiFlag, 20, Rendering::kAscii},
    {&BulletinConfig::LtnuRipFlag, 21, Rendering::kRip},
};

std::string_view RenderingName(Rendering rendering) {
  // There is no default, so a compiler can warn when Rendering gets a new value. The RIP case
  // leaves the switch for the return below, which gives the function a result on every path.
  switch (rendering) {
    case Rendering::kAnsi:
      return "ANSI";
    case Rendering::kAscii:
      return "plain";
    case Rendering::kRip:
      break;
  }
  return "RIP";
}

// The configuration line of an event's template for a rendering (lines 10-12 welcome,
// 13-15 dropped carrier, in the order of the renderings).
int TemplateLine(EventKind kind, Rendering rendering) {
  const int first = kind == EventKind::kNewUser ? 10 : 13;
  return first + static_cast<int>(rendering);
}

// How ShowRunNow names the steps of a run: a template read (its line number stands in
// place of the path) and the appends to the caller's own screens.
constexpr std::string_view kTemplateRead = "template";
// These texts are both printed in brackets behind a path and compared to find the steps that need
// a usable user number, so a new wording has to be made here and not where they are used.
constexpr std::string_view kWelcomeAppended = "welcome screen appended";
constexpr std::string_view kDropAppended = "dropped-carrier screen appended";

// Only the comparisons use these two numbers. The messages spell out 21 and 19 themselves and have
// to be changed along with them.
constexpr int kRequiredConfigLines = 21;
constexpr int kRequiredDropLines = 19;

// ---- The check --------------------------------------------------------------------------

// What the check found of one file.
struct FileCheck {
  PathFacts facts;
  bool ok = false;    // a run would get past this file
  std::string state;  // a few words for the listing
};

// Serves for one check: the findings and the cached results pile up in the members and are not
// cleared, so a second Run on the same object would tell the old ones again.
class SetupCheck {
 public:
  SetupCheck(FileSystem& files, const DriveLookup& drives, Clock& clock, std::ostream& out)
      : files_(files), drives_(drives), clock_(clock), out_(out) {}

  int Run() {
    out_ << "Quorvane " << kVersionText
         << " setup check: what a run in this directory reads and writes.\n"
         << "Nothing is written. Paths not starting with / are from this directory.\n";
    ReadConfiguration();
    // Read even when the configuration has failed, so that one check reports what is wrong with
    // both files.
    ReadDropFile();
    // The functions called here take the value out of `config_` without testing it, so they must
    // not be reached while it is empty.
    if (config_) {
      ShowSettings();
      WarnAboutSettings();
      ShowDrives();
    }
    // Fills the exclude, log and template results that ShowRunNow goes by, and ShowFilesWritten
    // does the same for the output files and the user number.
    ShowFilesRead();
    if (config_) ShowFilesWritten();
    ShowRunNow();
    ShowFindings();
    return problems_.empty() ? 0 : 1;
  }

 private:
  // ---- findings ----

  // One problem line; a problem already told under the same key (the path it concerns)
  // is not told again.
  void Problem(const std::string& key, const std::string& text) {
    // The first text under a key wins. When the screen folder is missing, FolderRow reports it
    // with its setting, and the screens in that folder, which have the same folder path as their
    // key, add no further problems.
    if (!problem_keys_.insert(key).second) return;
    problems_.push_back(text);
  }
  void Warning(const std::string& text) { warnings_.push_back(text); }

  // What a problem with `dos_path` owes to an unmapped drive letter, if anything.
  std::string DriveHint(const std::string& dos_path) const {
    const char letter = DriveLetterOf(dos_path);
    // 0 means that the path names no drive, so a missing variable can't be the cause.
    if (letter == 0) return "";
    // `drives_` may hold no function at all, which counts like a letter without a folder. The hint
    // is left out as soon as the lookup gives a folder.
    if (drives_ && !drives_(letter).empty()) return "";
    return std::string(" (drive ") + letter + ": is / because QUORVANE_DRIVE_" + letter +
           " is not set)";
  }

  // ---- files ----

  // A file a run reads: it must be a regular file that can be opened. Opens it only when
  // it is one, and closes it at once.
  FileCheck CheckInput(const std::string& dos_path, const std::string& what,
                       const std::string& when_missing, const std::string& when_unresolved) {
    FileCheck c;
    c.facts = files_.Inspect(dos_path);
    const std::string host = HostShown(c.facts.host_path);
    // Each kind but kRegular returns with `ok` still false. A file missing from an existing folder
    // gets the advice in `when_missing`, while a path that can't be followed as far as its folder
    // gets `when_unresolved`, since there the setting or the place is wrong.
    switch (c.facts.kind) {
      case PathFacts::Kind::kUnresolved:
        c.state = "cannot be reached: " + c.facts.detail;
        Problem(c.facts.host_path, what + " " + Shown(dos_path) +
                                       " cannot be reached: " + HostShown(c.facts.detail) +
                                       DriveHint(dos_path) + "; " + when_unresolved);
        return c;
      case PathFacts::Kind::kNoFolder:
        c.state = "the folder " + host + "/ does not exist";
        Problem(c.facts.host_path, what + " " + Shown(dos_path) + ": the folder " + host +
                                       " does not exist" + DriveHint(dos_path) + "; " +
                                       when_unresolved);
        return c;
      case PathFacts::Kind::kMissing:
        c.state = "not there";
        Problem(c.facts.host_path, what + " is not there (looked for " + host + ")" +
                                       DriveHint(dos_path) + "; " + when_missing);
        return c;
      case PathFacts::Kind::kOther:
        c.state = c.facts.detail + ", not a file";
        Problem(c.facts.host_path, what + " " + host + " is " + c.facts.detail +
                                       ", not a regular file: a run would stop there; put the "
                                       "file itself in its place");
        return c;
      case PathFacts::Kind::kRegular:
        break;
    }
    try {
      // The facts are not asked for read permission; opening the file settles it. A failure is
      // caught here so that the check goes on to the other files.
      InputFile file(files_, dos_path);
      file.Close();
    } catch (const RunFailure& failure) {
      c.state = "cannot be read";
      Problem(c.facts.host_path, what + " " + host + " cannot be read (" +
                                     HostShown(failure.what()) +
                                     "): give the BBS's user read permission");
      return c;
    }
    // Set last, so that it holds only when the file was found, is regular and could be opened and
    // closed.
    c.ok = true;
    c.state = "there, " + Plural(c.facts.size, "byte", "bytes");
    return c;
  }

  // A file a run replaces whole (`replaced`) or appends to, its path built from the
  // setting `setting` names ("line 3 (ScreenDir)"; empty for a file of this directory).
  // Cached by path, so a file that several screens share is looked at once.
  const FileCheck& CheckOutput(const std::string& dos_path, bool replaced,
                               const std::string& setting) {
    const std::string or_setting = setting.empty() ? "" : " or correct " + setting;
    auto found = outputs_.find(dos_path);
    // The path alone is the key: a later call gets the first result, whatever it passes for the
    // other arguments.
    if (found != outputs_.end()) return found->second;
    FileCheck c;
    c.facts = files_.Inspect(dos_path);
    const std::string host = HostShown(c.facts.host_path);
    switch (c.facts.kind) {
      case PathFacts::Kind::kUnresolved:
        c.state = "cannot be reached: " + HostShown(c.facts.detail);
        Problem(c.facts.host_path,
                Shown(dos_path) + " cannot be written: " + HostShown(c.facts.detail) +
                    DriveHint(dos_path) + "; move what is in the way" + or_setting);
        break;
      case PathFacts::Kind::kNoFolder:
        c.state = "the folder " + host + "/ does not exist";
        Problem(c.facts.host_path, Shown(dos_path) + " cannot be written: the folder " + host +
                                       "/ does not exist" + DriveHint(dos_path) +
                                       "; create the folder" + or_setting);
        break;
      case PathFacts::Kind::kOther:
        c.state = c.facts.detail + ", not a file";
        Problem(c.facts.host_path, host + " is " + c.facts.detail +
                                       ", not a regular file: a run would stop when it writes "
                                       "it; remove it");
        break;
      case PathFacts::Kind::kRegular:
        // Asked for replaced files as well as for appended ones, before the folder is looked at.
        if (!c.facts.writable) {
          c.state = "read-only";
          Problem(c.facts.host_path, host +
                                         " is read-only: a run would stop when it writes it; "
                                         "make it writable (chmod u+w '" +
                                         host + "')");
          break;
        }
        // A writable file is not enough when it is to be replaced, so the case goes on to the test
        // of the folder.
        [[fallthrough]];
      case PathFacts::Kind::kMissing: {
        // A new file is needed in the folder when the target is replaced or isn't there yet. An
        // existing file that is only appended to needs none, so for it a folder without write
        // permission is no obstacle.
        const bool creates = replaced || c.facts.kind == PathFacts::Kind::kMissing;
        if (creates && !c.facts.directory_writable) {
          c.state = "its folder is not writable";
          const std::string folder = FolderOf(c.facts.host_path);
          // The key is the folder and not the file: ten files in one folder without write
          // permission make one problem, and FolderRow uses the same key.
          Problem(folder, "folder " + FolderShown(c.facts.host_path) +
                              " is not writable: a run cannot create " + host +
                              " there; give the BBS's user write permission on it");
          break;
        }
        c.ok = true;
        if (c.facts.kind == PathFacts::Kind::kMissing) {
          c.state = "not there yet, a run creates it";
        } else {
          c.state = "there, " + Plural(c.facts.size, "byte", "bytes");
        }
        break;
      }
    }
    // Adding entries to a std::map moves none of the others, so the returned reference stays valid
    // through later calls.
    return outputs_.emplace(dos_path, c).first->second;
  }

  // Lines of a text file by the line rule; nullopt when it cannot be read.
  std::optional<long> CountLines(const std::string& dos_path) {
    try {
      InputFile file(files_, dos_path);
      LineReader reader(file, dos_path);
      long lines = 0;
      while (!reader.AtEnd()) {
        // The text of the line is thrown away, as reading it only serves to move the reader on.
        reader.ReadLine([](std::string_view) {});
        ++lines;
      }
      file.Close();
      return lines;
    } catch (const RunFailure&) {
      // The caller is already dealing with a failed read, and without a count it falls back to the
      // reason that read gave.
      return std::nullopt;
    }
  }

  // ---- the inputs ----

  void ReadConfiguration() {
    config_check_ = CheckInput(std::string(kConfigFileName), "Quorvane.cfg",
                               "write it here: 21 lines, listed in quorvane(1)",
                               "run the check in the BBS's working directory");
    // `config_` stays empty, which shortens the listing of files and makes ShowRunNow end at its
    // first test.
    if (!config_check_.ok) return;
    try {
      config_ = ReadBulletinConfig(files_);
    } catch (const RunFailure& failure) {
      // The lines are counted only after the read has failed, to tell a short file from one that
      // fails for another reason.
      const std::optional<long> lines = CountLines(std::string(kConfigFileName));
      if (lines && *lines < kRequiredConfigLines) {
        const int next = static_cast<int>(*lines) + 1;
        Problem("Quorvane.cfg",
                "Quorvane.cfg has " + Plural(static_cast<std::uint64_t>(*lines), "line", "lines") +
                    ", a run needs 21: add " +
                    (next == kRequiredConfigLines
                         ? "line 21 (LtnuRipFlag)"
                         : "lines " + std::to_string(next) + " (" +
                               std::string(SettingOfLine(next).name) + ") to 21 (LtnuRipFlag)"));
      } else {
        // Reached when the file has enough lines or could not be counted, so the text of the
        // failure is the best explanation there is.
        Problem("Quorvane.cfg",
                "Quorvane.cfg cannot be read (" + HostShown(failure.what()) + "): check the file");
      }
    }
  }

  void ReadDropFile() {
    drop_check_ = CheckInput(std::string(kDropFileName), "the drop file Tribbs.sys",
                             "the BBS writes it when a call ends: have the BBS run Quorvane in "
                             "the folder where it leaves its drop file",
                             "run the check in the BBS's working directory");
    if (!drop_check_.ok) return;
    try {
      // The namespace has to be written out: inside the class the plain name finds this member
      // function, which takes no argument.
      caller_ = quorvane::ReadDropFile(files_);
    } catch (const RunFailure& failure) {
      const std::optional<long> lines = CountLines(std::string(kDropFileName));
      if (lines && *lines < kRequiredDropLines) {
        Problem("Tribbs.sys",
                "the drop file Tribbs.sys has " +
                    Plural(static_cast<std::uint64_t>(*lines), "line", "lines") +
                    ", a run needs 19 (line 19 is the alias): set the BBS to write its full "
                    "TriBBS drop file");
      } else {
        Problem("Tribbs.sys",
                "Tribbs.sys cannot be read (" + HostShown(failure.what()) + "): check the file");
      }
    }
  }

  // ---- sections ----

  void ShowSettings() {
    out_ << "\nSettings in Quorvane.cfg\n";
    for (const Setting& s : kSettings) {
      std::string line = "  " + std::string(s.line < 10 ? " " : "") + std::to_string(s.line) +
                         "  " + std::string(s.name);
      // Pads to column 28 but keeps one space at least, so a longer name pushes the rest to the
      // right instead of being cut. "  10  WelcomeAnsiTemplate" is 25 characters and gets 3
      // spaces.
      line.resize(std::max<size_t>(line.size() + 1, 28), ' ');
      line += s.meaning;
      line.resize(std::max<size_t>(line.size() + 1, 74), ' ');
      // `s.entry` binds first, and the member it points to is then taken from the configuration.
      out_ << line << ValueShown(s, (*config_).*s.entry) << "\n";
    }
  }

  static std::string ValueShown(const Setting& s, const std::string& value) {
    switch (s.kind) {
      case SettingKind::kSwitch: {
        std::string shown = IsOn(value) ? "on" : "off";
        // A switch that says neither YES nor NO also shows what was read: "Y" gives off (reads
        // "Y"), so the sysop sees why it is off.
        if (UpperCase(value) != "YES" && UpperCase(value) != "NO") {
          shown += " (reads " + Quoted(value) + ")";
        }
        return shown;
      }
      case SettingKind::kTemplate:
        if (IsNone(value)) return "none";
        // A template that isn't NONE is shown like any other text by the lines after the switch.
        break;
      case SettingKind::kNewUsersBase:
        if (IsNone(value)) return "not written";
        break;
      case SettingKind::kFolder:
        if (value.empty()) return "(empty: this directory)";
        break;
      case SettingKind::kText:
      case SettingKind::kUnused:
        break;
    }
    if (value.empty()) return "(empty)";
    // Quotes make spaces at either end visible, as they count as part of the value.
    if (TrimSpaces(value) != value) return Quoted(value);
    return Shown(value);
  }

  void WarnAboutSettings() {
    const BulletinConfig& c = *config_;
    for (const Setting& s : kSettings) {
      if (s.kind == SettingKind::kUnused) continue;
      const std::string& value = c.*s.entry;
      const std::string_view trimmed = TrimSpaces(value);
      // TrimSpaces gives the value without its outer spaces, so any difference means that there
      // were some.
      if (trimmed != value) {
        std::string effect = "it becomes part of the text";
        if (s.kind == SettingKind::kSwitch) effect = "the switch reads as off";
        if (s.kind == SettingKind::kTemplate || s.kind == SettingKind::kNewUsersBase) {
          // "NONE" with a space behind it looks like NONE to the reader, but a run compares the
          // value as it stands and takes it for a file name.
          effect = IsNone(trimmed) ? "it is taken as a name, not as NONE"
                                   : "it becomes part of the name";
        }
        if (s.kind == SettingKind::kFolder) effect = "it becomes part of every path";
        Warning(LineName(s.line) + " " + Quoted(value) +
                ": a space before or after the value counts, so " + effect + "; remove it");
        // Ends the work on this setting: "YES " is neither YES nor NO either and would get a
        // second warning below for the same cause.
        continue;
      }
      if (s.kind == SettingKind::kSwitch && UpperCase(value) != "YES" && UpperCase(value) != "NO") {
        Warning(LineName(s.line) + " reads " + Quoted(value) +
                ", which is off: only YES (any letter case) switches it on; write YES or NO");
      }
      // The test for an empty value must come first, since back() needs a character. An empty
      // value means the working directory and wants no separator.
      if (s.kind == SettingKind::kFolder && !value.empty() && value.back() != '\\' &&
          value.back() != '/' && value.back() != ':') {
        const std::string example = s.line == 3 ? ScreenPath(value, c.LtcBaseName, Rendering::kAnsi)
                                                : CallersLogPath(value);
        Warning(LineName(s.line) + " " + Quoted(value) +
                " has no trailing \\: names are joined to it as they stand, so a run uses " +
                Shown(example) + "; write " + Quoted(value + "\\") + " for the folder");
      }
    }
  }

  void ShowDrives() {
    const BulletinConfig& c = *config_;
    // A set, so a letter used by several paths is listed once, and the letters come out in order.
    std::set<char> letters;
    auto note = [&letters](const std::string& path) {
      if (const char letter = DriveLetterOf(path); letter != 0) letters.insert(letter);
    };
    note(c.ScreenDir);
    note(c.LogDir);
    for (int line = 10; line <= 15; ++line) {
      const std::string& entry = c.*SettingOfLine(line).entry;
      // NONE stands for no template and is not a path, so it is not searched for a letter.
      if (!IsNone(entry)) note(entry);
    }
    out_ << "\nDrive letters\n";
    if (letters.empty()) {
      out_ << "  none used: the paths are taken from this directory\n";
      return;
    }
    for (char letter : letters) {
      // Calling a std::function that holds nothing would throw, so it is tested first and counts
      // as a letter without a folder.
      const std::string folder = drives_ ? drives_(letter) : std::string();
      out_ << "  " << letter << ":  is ";
      if (folder.empty()) {
        out_ << "/ (QUORVANE_DRIVE_" << letter << " is not set)\n";
      } else {
        out_ << HostShown(folder) << " (from QUORVANE_DRIVE_" << letter << ")\n";
      }
    }
  }

  void Row(std::string label, const std::string& dos_path, const FileCheck& c) {
    // At least one space stays between label and path. "personal screen, user 12345" is 27
    // characters, beyond the column, and is padded to 28.
    label.resize(std::max<size_t>(label.size() + 1, 26), ' ');
    out_ << "  " << label;
    // For these two kinds the file's own host path is not known to be reached; with a missing
    // folder, `host_path` names the folder. The arrow is left out and the state says what is
    // wrong.
    const bool reached =
        c.facts.kind != PathFacts::Kind::kNoFolder && c.facts.kind != PathFacts::Kind::kUnresolved;
    // Callers pass an empty path for the files of the working directory, whose DOS name and host
    // name would say the same thing twice.
    if (dos_path.empty()) {
      out_ << HostShown(c.facts.host_path);
    } else {
      out_ << Shown(dos_path);
      if (reached) out_ << " → " << HostShown(c.facts.host_path);
    }
    out_ << ": " << c.state << "\n";
  }

  void ShowFilesRead() {
    out_ << "\nFiles read\n";
    // These two rows use results from before the listing began, so they can be shown without a
    // configuration.
    Row("configuration", "", config_check_);
    Row("drop file", "", drop_check_);
    if (!config_) {
      out_ << "  (the other files are known once Quorvane.cfg can be read)\n";
      return;
    }
    const BulletinConfig& c = *config_;
    if (IsOn(c.ExcludeFlag)) {
      // Set only while the flag is on. With the flag off the list isn't looked at, and its absence
      // is no problem.
      exclude_check_ =
          CheckInput(std::string(kExcludeListFileName), "the exclude list Qvexclud.txt",
                     "create it (one name a line) or write NO on line 16 (ExcludeFlag)",
                     "run the check in the BBS's working directory");
      Row("exclude list", "", *exclude_check_);
    } else {
      out_ << "  exclude list              Qvexclud.txt: not read, ExcludeFlag is off\n";
    }
    // Comes before the check of the log itself, so that a missing folder is told with the setting
    // and its value. The check of the file then finds the key taken and adds nothing.
    FolderRow("log folder (line 4)", 4, CallersLogPath(c.LogDir), false);
    log_check_ =
        CheckInput(CallersLogPath(c.LogDir), "the BBS's log",
                   "correct line 4 (LogDir) to the folder where the BBS writes callers.log",
                   "create the folder or correct line 4 (LogDir)");
    Row("callers log (line 4)", CallersLogPath(c.LogDir), log_check_);
    for (int line = 10; line <= 15; ++line) {
      const Setting& s = SettingOfLine(line);
      const std::string& entry = c.*s.entry;
      std::string label = "template (line " + std::to_string(line) + ")";
      if (IsNone(entry)) {
        label.resize(26, ' ');
        out_ << "  " << label << "none: nothing is appended for it\n";
        continue;
      }
      const std::string what = LineName(line) + " template";
      const FileCheck check = CheckInput(
          entry, what, "put the template there or write NONE on line " + std::to_string(line),
          "correct line " + std::to_string(line) + " or write NONE there");
      // Kept for ShowRunNow, which stops at the first template it needs that can't be read. A line
      // with NONE gets no entry, and ShowRunNow skips such lines too.
      templates_ok_[line] = check.ok;
      Row(label, entry, check);
    }
  }

  void ShowFilesWritten() {
    const BulletinConfig& c = *config_;
    out_ << "\nFiles written\n";
    const std::string screens_mend = LineName(3);
    // Left empty on purpose: the lock and the histories lie in the working directory, and no line
    // of the configuration moves them.
    const std::string here_mend;
    // The ANSI bulletin serves only as a probe for the folder. It need not exist, and its switch
    // may be off.
    FolderRow("screen folder (line 3)", 3, ScreenPath(c.ScreenDir, c.LtcBaseName, Rendering::kAnsi),
              true);
    // Passed as not replaced, so an existing lock file only has to be writable, while the
    // histories below also need a folder where files can be created.
    Row("lock of the nodes", "", CheckOutput(std::string(kLockFileName), false, here_mend));
    Row("history, last ten callers", "",
        CheckOutput(std::string(kCallerHistoryFileName), true, here_mend));
    Row("history, new users", "",
        CheckOutput(std::string(kNewUserHistoryFileName), true, here_mend));
    for (const RenderingSwitch& r : kLtcRenderings) {
      const std::string label = "last ten callers, " + std::string(RenderingName(r.rendering));
      if (!IsOn(c.*r.flag)) {
        OffRow(label, r.line);
        continue;
      }
      const std::string path = ScreenPath(c.ScreenDir, c.LtcBaseName, r.rendering);
      Row(label, path, CheckOutput(path, true, screens_mend));
    }
    for (const RenderingSwitch& r : kLtnuRenderings) {
      const std::string label = "last ten new users, " + std::string(RenderingName(r.rendering));
      // NONE as the base name outweighs the three switches, so it is tested before them.
      if (IsNone(c.LtnuBaseName)) {
        std::string padded = label;
        padded.resize(26, ' ');
        out_ << "  " << padded << "not written: line 18 (LtnuBaseName) is NONE\n";
        continue;
      }
      if (!IsOn(c.*r.flag)) {
        OffRow(label, r.line);
        continue;
      }
      const std::string path = ScreenPath(c.ScreenDir, c.LtnuBaseName, r.rendering);
      Row(label, path, CheckOutput(path, true, screens_mend));
    }
    // The notices have an ANSI and a plain form and no RIP one, so kRenderings is not used here.
    for (Rendering rendering : {Rendering::kAnsi, Rendering::kAscii}) {
      const std::string path = ScreenPath(c.ScreenDir, c.NotifyBaseName, rendering);
      Row("sysop's notices, " + std::string(RenderingName(rendering)), path,
          CheckOutput(path, false, screens_mend));
    }
    // Without the drop file the user number is unknown, so the row shows a pattern in place of
    // names and checks no file.
    if (!caller_) {
      out_ << "  personal screens          " << Shown(c.ScreenDir)
           << "<user number>.ans .bbs .rip, appended to (the user number comes from "
              "Tribbs.sys)\n";
      return;
    }
    try {
      CheckPersonalFileName(caller_->UserNumber);
    } catch (const RunFailure&) {
      // Only noted here and not yet a problem: a caller who is neither new nor dropped has no
      // personal screen written. ShowRunNow reports it when a run would need the name.
      personal_name_ok_ = false;
      out_ << "  personal screens          none: the user number " << Quoted(caller_->UserNumber)
           << " cannot name a file\n";
      return;
    }
    for (Rendering rendering : kRenderings) {
      const std::string path = ScreenPath(c.ScreenDir, caller_->UserNumber, rendering);
      Row("personal screen, user " + Shown(caller_->UserNumber), path,
          CheckOutput(path, false, screens_mend));
    }
  }

  // The folder that the setting of `line` names, found through `probe`, a file a run
  // reads or writes there; `written` when a run creates files in it.
  void FolderRow(std::string label, int line, const std::string& probe, bool written) {
    const std::string& value = (*config_).*SettingOfLine(line).entry;
    // What matters is the folder around the probe, so a probe that is missing or isn't a regular
    // file lands in the default case like one that is there.
    const PathFacts f = files_.Inspect(probe);
    std::string folder;
    std::string state;
    switch (f.kind) {
      case PathFacts::Kind::kNoFolder:
        folder = HostShown(f.host_path) + "/";
        state = "does not exist";
        Problem(f.host_path, LineName(line) + " " + Quoted(value) + ": the folder " + folder +
                                 " does not exist" + DriveHint(value) +
                                 "; create it or correct line " + std::to_string(line));
        break;
      // No problem is recorded in this case; that is left to the checks of the files in the
      // folder.
      case PathFacts::Kind::kUnresolved:
        folder = HostShown(f.host_path);
        state = "cannot be reached: " + HostShown(f.detail);
        break;
      default:
        folder = FolderShown(f.host_path);
        state = "there";
        if (written && !f.directory_writable) {
          state += ", not writable";
          // Uses the folder as its key, as CheckOutput does, so the screens listed after this row
          // don't repeat the problem.
          Problem(FolderOf(f.host_path),
                  "the folder " + folder + " of " + LineName(line) +
                      " is not writable: a run cannot write its screens there; give the BBS's "
                      "user write permission on it");
        } else if (written) {
          state += ", writable";
        }
        break;
    }
    label.resize(std::max<size_t>(label.size() + 1, 26), ' ');
    out_ << "  " << label << (value.empty() ? "(empty)" : Shown(value)) << " → " << folder << ": "
         << state << "\n";
  }

  void OffRow(std::string label, int line) {
    label.resize(std::max<size_t>(label.size() + 1, 26), ' ');
    out_ << "  " << label << "off (" << LineName(line) << ")\n";
  }

  // ---- what a run now would do ----

  void ShowRunNow() {
    // Follows a run step by step, and each return stands for a point where the run would end. What
    // comes after that point is not listed, because the run would not get there.
    out_ << "\nA run now\n";
    if (!config_) {
      out_ << "  stops at once: Quorvane.cfg cannot be read\n";
      return;
    }
    const BulletinConfig& c = *config_;
    if (!caller_) {
      out_ << "  stops after the configuration: the drop file Tribbs.sys cannot be read\n";
      return;
    }
    const CallerInfo& caller = *caller_;
    out_ << "  caller          user " << Shown(caller.UserNumber) << ", " << Shown(caller.UserName)
         << " (alias " << Shown(caller.Alias) << "), node " << Shown(caller.NodeNumber) << ", "
         << Shown(caller.BaudRate) << (caller.BaudRate == "Local" ? "" : " bps") << "\n";
    if (IsOn(c.AliasFlag)) {
      out_ << "                  shown as " << Shown(caller.Alias) << " (AliasFlag is on)\n";
    }

    if (IsOn(c.ExcludeFlag)) {
      // Depends on ShowFilesRead having filled the result. An empty one counts as a list that
      // can't be read.
      if (!exclude_check_ || !exclude_check_->ok) {
        out_ << "  exclude list    stops here: Qvexclud.txt cannot be read\n";
        return;
      }
      std::optional<std::string> line;
      try {
        line = FindInExcludeList(files_, caller.UserName, caller.Alias);
      } catch (const RunFailure& failure) {
        // The list could be opened earlier but reading it through has failed, which only this
        // search brings to light.
        Problem(std::string(kExcludeListFileName),
                "the exclude list Qvexclud.txt cannot be read (" + HostShown(failure.what()) +
                    "): check the file");
        out_ << "  exclude list    stops here: Qvexclud.txt cannot be read\n";
        return;
      }
      // Holds the matching line as the list spells it, which may be the name or the alias.
      if (line) {
        out_ << "  exclude list    holds the caller, as " << Quoted(*line) << "\n"
             << "  result          the run ends here and changes nothing\n";
        return;
      }
      out_ << "  exclude list    holds neither " << Shown(caller.UserName) << " nor "
           << Shown(caller.Alias) << "\n";
    }

    if (!log_check_.ok) {
      out_ << "  callers log     stops here: callers.log cannot be read\n";
      return;
    }
    // Taken from the clock handed in and put in the form the log uses for its dates, as the scan
    // compares it with the entries.
    const std::string today = TodayLogDate(clock_.Now());
    LogScanResult scan;
    try {
      scan = ScanCallersLogFile(files_, c.LogDir, caller.UserName, caller.Alias, today);
    } catch (const RunFailure& failure) {
      Problem(log_check_.facts.host_path,
              "the BBS's log " + HostShown(log_check_.facts.host_path) +
                  " ends inside an entry of " + Shown(caller.UserName) + " of today (" +
                  failure.what() +
                  "): a run would stop there; the log's last entry must end with its line of 40 *");
      out_ << "  callers log     stops here: an entry of today is cut short\n";
      return;
    }
    // Either no entry bears today's date with this name or alias, or the log is empty; both end
    // the run without a change.
    if (!scan.FoundAny) {
      out_ << "  callers log     no log-on of " << Shown(caller.UserName) << " or "
           << Shown(caller.Alias) << " dated " << today << "\n"
           << "  result          \"There have been no calls today\": the run ends and changes "
              "nothing\n";
      return;
    }
    // The flags are optional, and one that the scan left unset counts as no.
    const bool is_new = scan.NewUserFlag.value_or(false);
    const bool dropped = scan.DropCarrierFlag.value_or(false);
    out_ << "  callers log     found for " << today << ": "
         << Plural(static_cast<std::uint64_t>(scan.CallerCallsToday), "call", "calls")
         << " of this caller, " << (is_new ? "a new user" : "not a new user") << ", "
         << (dropped ? "dropped carrier" : "no dropped carrier") << "; "
         << (scan.TotalCallsToday == 1 ? "1 call" : std::to_string(scan.TotalCallsToday) + " calls")
         << " on the BBS today\n";

    // What the run writes, in its order, up to the first file it could not get past.
    std::vector<std::pair<std::string, std::string>> writes;  // path, how
    // The lock heads the list because a run takes it before it touches the histories, so a lock
    // file that can't be written stops everything after it.
    writes.emplace_back(kLockFileName, "lock taken");
    writes.emplace_back(kCallerHistoryFileName, "replaced");
    for (const RenderingSwitch& r : kLtcRenderings) {
      if (IsOn(c.*r.flag)) {
        writes.emplace_back(ScreenPath(c.ScreenDir, c.LtcBaseName, r.rendering), "replaced");
      }
    }
    auto event = [&](EventKind kind, std::string_view screen, std::string_view notice) {
      for (Rendering rendering : kRenderings) {
        const std::string& entry = TemplateEntry(c, kind, rendering);
        // A rendering without a template has neither a read nor an append, so both steps are left
        // out.
        if (IsNone(entry)) continue;
        // The line number travels as text in the place of the path. The plain welcome template
        // becomes "11", which the loop below turns back into a number.
        writes.emplace_back(std::to_string(TemplateLine(kind, rendering)), kTemplateRead);
        writes.emplace_back(ScreenPath(c.ScreenDir, caller.UserNumber, rendering), screen);
      }
      // The notices stand outside the loop: the sysop gets them even when all three templates are
      // NONE.
      writes.emplace_back(ScreenPath(c.ScreenDir, c.NotifyBaseName, Rendering::kAnsi), notice);
      writes.emplace_back(ScreenPath(c.ScreenDir, c.NotifyBaseName, Rendering::kAscii), notice);
    };
    // A new user who also dropped carrier gets both events, the welcome first, and both append to
    // the same personal screens and notices.
    if (is_new) event(EventKind::kNewUser, kWelcomeAppended, "new-user notice appended");
    if (dropped) {
      event(EventKind::kDropCarrier, kDropAppended, "dropped-carrier notice appended");
    }
    if (is_new) {
      writes.emplace_back(kNewUserHistoryFileName, "replaced");
      // NONE leaves out the bulletins alone. The history of new users, added just before, is
      // replaced all the same.
      if (!IsNone(c.LtnuBaseName)) {
        for (const RenderingSwitch& r : kLtnuRenderings) {
          if (IsOn(c.*r.flag)) {
            writes.emplace_back(ScreenPath(c.ScreenDir, c.LtnuBaseName, r.rendering), "replaced");
          }
        }
      }
    }
    bool first = true;
    // The first line carries the label "writes", and the following ones are indented by the same
    // 18 characters.
    auto say = [this, &first](const std::string& text) {
      out_ << (first ? "  writes          " : "                  ") << text << "\n";
      first = false;
    };
    for (const auto& [path, how] : writes) {
      if (how == kTemplateRead) {
        const int line = std::stoi(path);
        // The entry exists, because ShowFilesRead stored one for each template that isn't NONE.
        if (!templates_ok_[line]) {
          say("stops here: the template of " + LineName(line) + " cannot be read");
          return;
        }
        // A readable template is not a write, so it is passed over without a line.
        continue;
      }
      // Tested before the path is looked at, as that path was built from the unusable number. It
      // becomes a problem only here, once the replay has reached a step that needs it.
      if ((how == kWelcomeAppended || how == kDropAppended) && !personal_name_ok_) {
        Problem("Tribbs.sys", "the user number " + Quoted(caller.UserNumber) +
                                  " on line 1 of Tribbs.sys cannot name a file: a run now "
                                  "would stop at the caller's own screens; the BBS must write "
                                  "the user's number there");
        say("stops here: the user number cannot name a file");
        return;
      }
      const FileCheck& check = CheckOutput(path, how == "replaced", LineName(3));
      if (!check.ok) {
        // Shows the DOS path, since a file that can't be reached may have no host path of its own,
        // and stops the list as the run itself would.
        say("stops at " + Shown(path) + ": " + check.state);
        return;
      }
      say(HostShown(check.facts.host_path) + " (" + how + ")");
    }
  }

  void ShowFindings() {
    out_ << "\n";
    // In the order they were found, which is the order of the sections, so the first one is often
    // the first to deal with.
    for (const std::string& p : problems_) out_ << "problem: " << p << "\n";
    for (const std::string& w : warnings_) out_ << "warning: " << w << "\n";
    if (problems_.empty()) {
      out_ << "No problems found";
    } else {
      out_ << Plural(problems_.size(), "problem", "problems") << " found";
    }
    out_ << ", " << Plural(warnings_.size(), "warning", "warnings") << ".\n";
  }

  FileSystem& files_;
  // A reference, like its neighbours: the caller's objects have to outlive the check.
  const DriveLookup& drives_;
  Clock& clock_;
  std::ostream& out_;

  FileCheck config_check_;
  FileCheck drop_check_;
  // Empty when ExcludeFlag is off or the configuration couldn't be read, and thus distinct from a
  // check that failed.
  std::optional<FileCheck> exclude_check_;
  FileCheck log_check_;
  // By configuration line, 10 to 15, with no entry for a template that is NONE.
  std::map<int, bool> templates_ok_;
  bool personal_name_ok_ = true;
  std::map<std::string, FileCheck> outputs_;
  // Holds a value only after a complete read, so testing it tells whether the settings can be
  // used. `caller_` does the same for the drop file.
  std::optional<BulletinConfig> config_;
  std::optional<CallerInfo> caller_;
  std::vector<std::string> problems_;
  std::vector<std::string> warnings_;
  // The keys of what is in `problems_`, mostly host paths. Warnings have none and are all kept.
  std::set<std::string> problem_keys_;
};

}  // namespace

int RunSetupCheck(FileSystem& files, const DriveLookup& drives, Clock& clock, std::ostream& out) {
  // A new object for each call, so no findings carry over, and it is gone before the references it
  // holds can end.
  return SetupCheck(files, drives, clock, out).Run();
}

}  // namespace quorvane
