#include "run/setup_check.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "common/line_reader.h"
#include "common/texts.h"
#include "events/events.h"
#include "inputs/bulletin_config.h"
#include "inputs/callers_log.h"
#include "inputs/drop_file.h"
#include "inputs/exclude_list.h"
#include "inputs/run_plan.h"
#include "platform/clock.h"
#include "run/check_paths.h"
#include "run/check_run_now.h"
#include "run/check_settings.h"
#include "run/check_text.h"

namespace quorvane {
namespace {

constexpr int kRequiredDropLines = 19;
constexpr size_t kLabelWidth = 26;

// ---- Gathering: what is on disk, found by the run's own readers and path resolution -----

// A file a run reads: where its path leads and, for a regular file, whether it opens (it
// is opened only then, so a FIFO never makes the check wait, and closed at once).
InputFacts InspectInput(FileSystem& files, const std::string& dos_path) {
  InputFacts facts;
  facts.path = files.Inspect(dos_path);
  if (facts.path.kind != PathFacts::Kind::kRegular) return facts;
  try {
    InputFile file(files, dos_path);
    file.Close();
  } catch (const RunFailure& failure) {
    facts.open_failure = failure.what();
  }
  return facts;
}

bool Opens(const InputFacts& facts) {
  return facts.path.kind == PathFacts::Kind::kRegular && !facts.open_failure;
}

// Lines of a text file by the line rule; nullopt when it cannot be read.
std::optional<long> CountLines(FileSystem& files, const std::string& dos_path) {
  try {
    InputFile file(files, dos_path);
    LineReader reader(file, dos_path);
    long lines = 0;
    while (!reader.AtEnd()) {
      reader.ReadLine([](std::string_view) {});
      ++lines;
    }
    file.Close();
    return lines;
  } catch (const RunFailure&) {
    files.CloseAll();
    return std::nullopt;
  }
}

// One of the run's own readers on a file that opens: what it read, or why it failed and
// how many lines the file has.
template <typename Value>
struct ReadResult {
  std::optional<Value> value;
  std::string failure;
  std::optional<long> lines;
};

template <typename Value, typename Reader>
ReadResult<Value> ReadWith(FileSystem& files, const std::string& dos_path, Reader read) {
  ReadResult<Value> result;
  try {
    result.value = read();
  } catch (const RunFailure& failure) {
    files.CloseAll();
    result.failure = failure.what();
    result.lines = CountLines(files, dos_path);
  }
  return result;
}

struct Gathered {
  InputFacts config_file;
  ReadResult<BulletinConfig> config;
  InputFacts drop_file;
  ReadResult<CallerInfo> caller;
  // Known once the configuration is read.
  std::optional<InputFacts> exclude_file;  // when ExcludeFlag is on
  InputFacts log_file;
  std::map<int, InputFacts> templates;  // by line, those that are not NONE
  std::map<std::string, PathFacts> outputs;
  // A run now.
  std::optional<std::string> exclude_match;
  std::optional<std::string> exclude_failure;
  std::optional<LogScanResult> scan;
  std::optional<std::string> scan_failure;
  std::string today;
};

// Every file a run may write, in the order the listing shows them; the caller's own
// screens only when the caller's number can name a file.
std::vector<std::string> WrittenPaths(const BulletinConfig& c, const CallerInfo* caller) {
  std::vector<std::string> paths = {std::string(kLockFileName), std::string(kCallerHistoryFileName),
                                    std::string(kNewUserHistoryFileName)};
  for (Bulletin bulletin : {Bulletin::kLastTenCallers, Bulletin::kLastTenNewUsers}) {
    for (Rendering rendering : kRenderings) {
      paths.push_back(ScreenPath(c.ScreenDir, ValueOf(c, BaseNameLine(bulletin)), rendering));
    }
  }
  for (Rendering rendering : {Rendering::kAnsi, Rendering::kAscii}) {
    paths.push_back(ScreenPath(c.ScreenDir, c.NotifyBaseName, rendering));
  }
  if (caller != nullptr) {
    for (Rendering rendering : kRenderings) {
      paths.push_back(ScreenPath(c.ScreenDir, caller->UserNumber, rendering));
    }
  }
  return paths;
}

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
  for (const ConfigLine& line : ConfigLines()) {
    if (line.kind != ConfigKind::kTemplate || IsNone(ValueOf(c, line))) continue;
    g.templates[line.line] = InspectInput(files, ValueOf(c, line));
  }
  for (const std::string& path : WrittenPaths(c, caller)) {
    if (!g.outputs.count(path)) g.outputs[path] = files.Inspect(path);
  }
  if (caller == nullptr) return g;

  if (g.exclude_file && Opens(*g.exclude_file)) {
    try {
      g.exclude_match = FindInExcludeList(files, caller->UserName, caller->Alias);
    } catch (const RunFailure& failure) {
      files.CloseAll();
      g.exclude_failure = failure.what();
    }
    files.CloseAll();
    if (g.exclude_match || g.exclude_failure) return g;
  }
  if (!Opens(g.log_file)) return g;
  g.today = TodayLogDate(clock.Now());
  try {
    g.scan = ScanCallersLogFile(files, c.LogDir, caller->UserName, caller->Alias, g.today);
  } catch (const RunFailure& failure) {
    files.CloseAll();
    g.scan_failure = failure.what();
  }
  return g;
}

// ---- Judging and printing --------------------------------------------------------------

// The problems found, in the order found; a second problem about the same path is not
// told again.
class Findings {
 public:
  void Add(const std::optional<Finding>& finding) {
    if (finding && keys_.insert(finding->key).second) problems_.push_back(finding->text);
  }
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  std::vector<std::string> problems_;
  std::set<std::string> keys_;
};

void Row(std::ostream& out, const std::string& label, const std::string& dos_path,
         const FileCheck& c) {
  out << "  " << Padded(label, kLabelWidth);
  const bool reached =
      c.facts.kind != PathFacts::Kind::kNoFolder && c.facts.kind != PathFacts::Kind::kUnresolved;
  if (dos_path.empty()) {
    out << HostShown(c.facts.host_path);
  } else {
    out << Shown(dos_path);
    if (reached) out << " → " << HostShown(c.facts.host_path);
  }
  out << ": " << c.state << "\n";
}

void FolderRow(std::ostream& out, Findings& findings, const std::string& label,
               const BulletinConfig& c, const ConfigLine& line, const PathFacts& probe,
               bool written, const DriveLookup& drives) {
  const std::string& value = ValueOf(c, line);
  const FolderCheck f = JudgeFolder(line, value, probe, written, DriveHint(value, drives));
  findings.Add(f.problem);
  out << "  " << Padded(label, kLabelWidth) << (value.empty() ? "(empty)" : Shown(value)) << " → "
      << f.folder << ": " << f.state << "\n";
}

void OffRow(std::ostream& out, const std::string& label, const ConfigLine& line) {
  out << "  " << Padded(label, kLabelWidth) << "off (" << LineLabel(line) << ")\n";
}

const InputMends kConfigMends{"Quorvane.cfg", "write it here: 21 lines, listed in quorvane(1)",
                              "run the check in the BBS's working directory"};
const InputMends kDropMends{"the drop file Tribbs.sys",
                            "the BBS writes it when a call ends: have the BBS run Quorvane in "
                            "the folder where it leaves its drop file",
                            "run the check in the BBS's working directory"};

// The configuration and the drop file: judged, and what reading them gave.
void JudgeInputs(const Gathered& g, Findings& findings, const FileCheck& config_check,
                 const FileCheck& drop_check) {
  findings.Add(config_check.problem);
  if (config_check.ok && !g.config.value) {
    const std::optional<long> lines = g.config.lines;
    if (lines && *lines < kConfigLineCount) {
      const int next = static_cast<int>(*lines) + 1;
      const ConfigLine& last = ConfigLineAt(kConfigLineCount);
      findings.Add(Finding{
          std::string(kConfigFileName),
          "Quorvane.cfg has " + Plural(static_cast<std::uint64_t>(*lines), "line", "lines") +
              ", a run needs 21: add " +
              (next == kConfigLineCount
                   ? LineLabel(last)
                   : "lines " + std::to_string(next) + " (" + std::string(ConfigLineAt(next).name) +
                         ") to 21 (" + std::string(last.name) + ")")});
    } else {
      findings.Add(Finding{
          std::string(kConfigFileName),
          "Quorvane.cfg cannot be read (" + HostShown(g.config.failure) + "): check the file"});
    }
  }
  findings.Add(drop_check.problem);
  if (drop_check.ok && !g.caller.value) {
    const std::optional<long> lines = g.caller.lines;
    if (lines && *lines < kRequiredDropLines) {
      findings.Add(Finding{std::string(kDropFileName),
                           "the drop file Tribbs.sys has " +
                               Plural(static_cast<std::uint64_t>(*lines), "line", "lines") +
                               ", a run needs 19 (line 19 is the alias): set the BBS to write its "
                               "full TriBBS drop file"});
    } else {
      findings.Add(Finding{
          std::string(kDropFileName),
          "Tribbs.sys cannot be read (" + HostShown(g.caller.failure) + "): check the file"});
    }
  }
}

// "Files read"; fills in what a run now needs to know of them.
void PrintFilesRead(const Gathered& g, const FileCheck& config_check, const FileCheck& drop_check,
                    const DriveLookup& drives, Findings& findings, RunNowFacts& run_now,
                    std::ostream& out) {
  out << "\nFiles read\n";
  Row(out, "configuration", "", config_check);
  Row(out, "drop file", "", drop_check);
  if (!g.config.value) {
    out << "  (the other files are known once Quorvane.cfg can be read)\n";
    return;
  }
  const BulletinConfig& c = *g.config.value;
  if (g.exclude_file) {
    const FileCheck exclude = JudgeInput(std::string(kExcludeListFileName), *g.exclude_file,
                                         {"the exclude list Qvexclud.txt",
                                          "create it (one name a line) or write NO on " +
                                              LineLabel(LineOf(&BulletinConfig::ExcludeFlag)),
                                          "run the check in the BBS's working directory"},
                                         "");
    findings.Add(exclude.problem);
    run_now.exclude_readable = exclude.ok;
    Row(out, "exclude list", "", exclude);
  } else {
    out << "  " << Padded("exclude list", kLabelWidth)
        << "Qvexclud.txt: not read, ExcludeFlag is off\n";
  }
  const ConfigLine& log_dir = LineOf(&BulletinConfig::LogDir);
  const std::string log_path = CallersLogPath(c.LogDir);
  FolderRow(out, findings, "log folder (line " + std::to_string(log_dir.line) + ")", c, log_dir,
            g.log_file.path, false, drives);
  const FileCheck log = JudgeInput(
      log_path, g.log_file,
      {"the BBS's log",
       "correct " + LineLabel(log_dir) + " to the folder where the BBS writes callers.log",
       "create the folder or correct " + LineLabel(log_dir)},
      DriveHint(log_path, drives));
  findings.Add(log.problem);
  run_now.log_readable = log.ok;
  run_now.log_host_path = log.facts.host_path;
  Row(out, "callers log (line " + std::to_string(log_dir.line) + ")", log_path, log);
  for (const ConfigLine& line : ConfigLines()) {
    if (line.kind != ConfigKind::kTemplate) continue;
    const std::string& entry = ValueOf(c, line);
    const std::string label = "template (line " + std::to_string(line.line) + ")";
    if (IsNone(entry)) {
      out << "  " << Padded(label, kLabelWidth) << "none: nothing is appended for it\n";
      continue;
    }
    const std::string number = std::to_string(line.line);
    const FileCheck check = JudgeInput(
        entry, g.templates.at(line.line),
        {LineLabel(line) + " template", "put the template there or write NONE on line " + number,
         "correct line " + number + " or write NONE there"},
        DriveHint(entry, drives));
    findings.Add(check.problem);
    run_now.templates_ok[line.line] = check.ok;
    Row(out, label, entry, check);
  }
}

// Judges a written file once: a file that several rows share is looked at once.
const FileCheck& JudgedOutput(const Gathered& g, std::map<std::string, FileCheck>& judged,
                              const std::string& path, bool always_creates,
                              const std::string& setting, const DriveLookup& drives,
                              Findings& findings) {
  auto found = judged.find(path);
  if (found != judged.end()) return found->second;
  FileCheck check =
      JudgeOutput(path, g.outputs.at(path), always_creates, setting, DriveHint(path, drives));
  findings.Add(check.problem);
  return judged.emplace(path, std::move(check)).first->second;
}

// "Files written"; returns whether the caller's number can name a file.
bool PrintFilesWritten(const Gathered& g, const DriveLookup& drives,
                       std::map<std::string, FileCheck>& judged, Findings& findings,
                       std::ostream& out) {
  const BulletinConfig& c = *g.config.value;
  const CallerInfo* caller = g.caller.value ? &*g.caller.value : nullptr;
  const ConfigLine& screen_dir = LineOf(&BulletinConfig::ScreenDir);
  const std::string screens = LineLabel(screen_dir);
  auto output = [&](const std::string& path, bool always_creates, const std::string& setting) {
    return JudgedOutput(g, judged, path, always_creates, setting, drives, findings);
  };
  out << "\nFiles written\n";
  const std::string first_screen = ScreenPath(c.ScreenDir, c.LtcBaseName, Rendering::kAnsi);
  FolderRow(out, findings, "screen folder (line " + std::to_string(screen_dir.line) + ")", c,
            screen_dir, g.outputs.at(first_screen), true, drives);
  Row(out, "lock of the nodes", "", output(std::string(kLockFileName), false, ""));
  Row(out, "history, last ten callers", "", output(std::string(kCallerHistoryFileName), true, ""));
  Row(out, "history, new users", "", output(std::string(kNewUserHistoryFileName), true, ""));
  for (Bulletin bulletin : {Bulletin::kLastTenCallers, Bulletin::kLastTenNewUsers}) {
    const ConfigLine& base = BaseNameLine(bulletin);
    const std::string title =
        bulletin == Bulletin::kLastTenCallers ? "last ten callers, " : "last ten new users, ";
    for (Rendering rendering : kRenderings) {
      const std::string label = title + std::string(RenderingName(rendering));
      if (bulletin == Bulletin::kLastTenNewUsers && IsNone(ValueOf(c, base))) {
        out << "  " << Padded(label, kLabelWidth) << "not written: " << LineLabel(base)
            << " is NONE\n";
        continue;
      }
      const ConfigLine& on = SwitchLine(bulletin, rendering);
      if (!IsOn(ValueOf(c, on))) {
        OffRow(out, label, on);
        continue;
      }
      const std::string path = ScreenPath(c.ScreenDir, ValueOf(c, base), rendering);
      Row(out, label, path, output(path, true, screens));
    }
  }
  for (Rendering rendering : {Rendering::kAnsi, Rendering::kAscii}) {
    const std::string path = ScreenPath(c.ScreenDir, c.NotifyBaseName, rendering);
    Row(out, "sysop's notices, " + std::string(RenderingName(rendering)), path,
        output(path, false, screens));
  }
  if (caller == nullptr) {
    out << "  personal screens          " << Shown(c.ScreenDir)
        << "<user number>.ans .bbs .rip, appended to (the user number comes from Tribbs.sys)\n";
    return true;
  }
  try {
    CheckPersonalFileName(caller->UserNumber);
  } catch (const RunFailure&) {
    out << "  personal screens          none: the user number " << Quoted(caller->UserNumber)
        << " cannot name a file\n";
    return false;
  }
  for (Rendering rendering : kRenderings) {
    const std::string path = ScreenPath(c.ScreenDir, caller->UserNumber, rendering);
    Row(out, "personal screen, user " + Shown(caller->UserNumber), path,
        output(path, false, screens));
  }
  return true;
}

void PrintFindings(const std::vector<std::string>& problems,
                   const std::vector<std::string>& warnings, std::ostream& out) {
  out << "\n";
  for (const std::string& p : problems) out << "problem: " << p << "\n";
  for (const std::string& w : warnings) out << "warning: " << w << "\n";
  if (problems.empty()) {
    out << "No problems found";
  } else {
    out << Plural(problems.size(), "problem", "problems") << " found";
  }
  out << ", " << Plural(warnings.size(), "warning", "warnings") << ".\n";
}

}  // namespace

int RunSetupCheck(FileSystem& files, const DriveLookup& drives, Clock& clock, std::ostream& out,
                  std::string_view release) {
  out << "Quorvane " << release << " setup check: what a run in this directory reads and writes.\n"
      << "Nothing is written. Paths not starting with / are from this directory.\n";
  const Gathered g = Gather(files, clock);
  Findings findings;
  std::vector<std::string> warnings;
  const FileCheck config_check =
      JudgeInput(std::string(kConfigFileName), g.config_file, kConfigMends, "");
  const FileCheck drop_check = JudgeInput(std::string(kDropFileName), g.drop_file, kDropMends, "");
  JudgeInputs(g, findings, config_check, drop_check);
  if (g.config.value) {
    PrintSettings(*g.config.value, out);
    warnings = SettingWarnings(*g.config.value);
    PrintDrives(*g.config.value, drives, out);
  }
  RunNowFacts run_now;
  PrintFilesRead(g, config_check, drop_check, drives, findings, run_now, out);
  std::map<std::string, FileCheck> judged;
  if (g.config.value) {
    run_now.personal_name_ok = PrintFilesWritten(g, drives, judged, findings, out);
  }
  run_now.config = g.config.value ? &*g.config.value : nullptr;
  run_now.caller = g.caller.value ? &*g.caller.value : nullptr;
  run_now.exclude_match = g.exclude_match;
  run_now.exclude_failure = g.exclude_failure;
  run_now.scan = g.scan;
  run_now.scan_failure = g.scan_failure;
  run_now.today = g.today;
  run_now.outputs = &judged;
  for (const Finding& problem : PrintRunNow(run_now, out)) findings.Add(problem);
  PrintFindings(findings.problems(), warnings, out);
  return findings.problems().empty() ? 0 : 1;
}

}  // namespace quorvane
