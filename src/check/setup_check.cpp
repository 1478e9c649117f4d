/*
 * Gathers what a run would read, judges it and prints a report whose exit status depends on the
 * problems found. RunSetupCheck gathers first; each section's function then prints its rows from
 * that result and adds its problems to a shared Findings object. The order of the sections
 * matters: Findings keeps the first problem for a key, and PrintRunNow takes the facts that the
 * sections on read and written files have filled in. Without a readable configuration, the
 * settings, drives and written files are left out.
 */
#include "check/setup_check.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "check/check_cut_off.h"
#include "check/check_file_form.h"
#include "check/check_gather.h"
#include "check/check_paths.h"
#include "check/check_run_now.h"
#include "check/check_settings.h"
#include "check/check_text.h"
#include "common/file_names.h"
#include "common/texts.h"
#include "events/events.h"
#include "inputs/bulletin_config.h"
#include "inputs/drop_file.h"
#include "inputs/run_plan.h"

namespace quorvane {
namespace {

// The column where values start. "history, last ten callers" has 25 characters and fits exactly
// with its one space; a longer label pushes its own value to the right. The "personal screens"
// rows are padded by hand to this width and must change with it.
constexpr size_t kLabelWidth = 26;

// The problems found, in the order found; a second problem about the same path is not
// told again.
class Findings {
 public:
  // The key's position in found_ is stored with it, so a repeat reaches the first finding, raises
  // its follower count and loses its own text. Whoever adds first therefore decides the wording.
  // An empty optional means nothing is wrong, and nothing is added.
  void Add(const std::optional<Finding>& finding) {
    if (!finding) return;
    const auto [at, added] = index_.emplace(finding->key, found_.size());
    if (added) {
      found_.push_back({*finding, 0});
    } else {
      ++found_[at->second].followers;
    }
  }
  void Add(const std::vector<Finding>& findings) {
    for (const Finding& f : findings) Add(f);
  }
  // One line each; a missing folder's says how many other paths stop there too.
  std::vector<std::string> problems() const {
    std::vector<std::string> lines;
    for (const auto& [finding, followers] : found_) {
      std::string line = finding.text;
      // Only a finding that gathers tells its followers; a repeat on any other key stays silent.
      // Five findings for one missing folder give one line that speaks of "4 other paths".
      if (finding.gathers && followers > 0) {
        line += " (" + Plural(static_cast<std::uint64_t>(followers), "other path", "other paths") +
                " above lead through it and follow from this)";
      }
      lines.push_back(line);
    }
    return lines;
  }
  bool empty() const { return found_.empty(); }

 private:
  struct Found {
    Finding finding;
    int followers;
  };
  std::vector<Found> found_;
  std::map<std::string, size_t> index_;
};

// With no DOS path the host path stands alone, as for files of the working directory. Otherwise
// the arrow and the host path follow only when the path could be resolved and its folder exists;
// if not, c.state carries the explanation, such as the folder that does not exist.
void Row(TextSink& out, const std::string& label, const std::string& dos_path, const FileCheck& c) {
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

// Judges a folder from `probe`, the facts of a file inside it. Callers print this row before those
// of the files inside, so a missing folder is told in the words of its own setting and the files
// below it count as followers. `written` is true for a folder that a run writes to.
void FolderRow(TextSink& out, Findings& findings, const std::string& label, const BulletinConfig& c,
               const ConfigLine& line, const PathFacts& probe, bool written,
               const DriveLookup& drives) {
  const std::string& value = ValueOf(c, line);
  const FolderCheck f = JudgeFolder(line, value, probe, written, DriveHint(value, drives));
  findings.Add(f.problem);
  out << "  " << Padded(label, kLabelWidth) << (value.empty() ? "(empty)" : Shown(value)) << " → "
      << f.folder << ": " << f.state << "\n";
}

void OffRow(TextSink& out, const std::string& label, const ConfigLine& line) {
  out << "  " << Padded(label, kLabelWidth) << "off (" << LineLabel(line) << ")\n";
}

// What the file is called in a problem, what to do when it is not there, and what to do when its
// folder is the trouble.
const InputMends kConfigMends{"Quorvane.cfg", "write it here: 21 lines, listed in quorvane(1)",
                              "run the check in the BBS's working directory"};
const InputMends kDropMends{"the drop file Tribbs.sys",
                            "the BBS writes it when a call ends: have the BBS run Quorvane in "
                            "the folder where it leaves its drop file",
                            "run the check in the BBS's working directory"};

// The configuration and the drop file: judged, and what reading them gave.
void JudgeInputs(const Gathered& g, Findings& findings, const FileCheck& config_check,
                 const FileCheck& drop_check) {
  const std::string config_name(kConfigFileName);
  const std::string drop_name(kDropFileName);
  findings.Add(config_check.problem);
  findings.Add(FormProblems(config_name, config_name, g.config_file.head,
                            "which would show in every bulletin"));
  // Only a file that passed its check but gave no values is taken up here; when the check failed,
  // its own problem already says why.
  if (config_check.ok && !g.config.value) {
    // A short file gets advice on the lines it lacks, 20 of 21 for instance; a read that failed
    // for another reason shows the reason.
    if (g.config.lines && g.config.lines->size() < static_cast<size_t>(kConfigLineCount)) {
      findings.Add(Finding{config_name, TooFewLinesProblem(*g.config.lines)});
    } else {
      findings.Add(Finding{config_name, "Quorvane.cfg cannot be read (" +
                                            HostShown(g.config.failure) + "): check the file"});
    }
  }
  findings.Add(drop_check.problem);
  findings.Add(FormProblems(drop_name, drop_name, g.drop_file.head,
                            "which would become part of the user number and so of the names of "
                            "the caller's own screens"));
  if (drop_check.ok && !g.caller.value) {
    if (g.caller.lines && g.caller.lines->size() < static_cast<size_t>(kDropLineCount)) {
      const DropLine& last = DropTable().back();
      findings.Add(Finding{drop_name, "the drop file Tribbs.sys has " +
                                          Plural(g.caller.lines->size(), "line", "lines") +
                                          ", a run needs " + std::to_string(kDropLineCount) +
                                          " (line " + std::to_string(last.line) + " is " +
                                          std::string(last.meaning) +
                                          "): set the BBS to write its full TriBBS drop file"});
    } else {
      findings.Add(Finding{drop_name, "Tribbs.sys cannot be read (" + HostShown(g.caller.failure) +
                                          "): check the file"});
    }
  }
}

// "Files read"; fills in what a run now needs to know of them.
void PrintFilesRead(const Gathered& g, const FileCheck& config_check, const FileCheck& drop_check,
                    const DriveLookup& drives, Findings& findings, RunNowFacts& run_now,
                    TextSink& out) {
  out << "\nFiles read\n";
  Row(out, "configuration", "", config_check);
  Row(out, "drop file", "", drop_check);
  if (!g.config.value) {
    out << "  (the other files are known once Quorvane.cfg can be read)\n";
    return;
  }
  const BulletinConfig& c = *g.config.value;
  // No gathered list means ExcludeFlag is off; a list that is switched on but absent still comes
  // here and is judged a problem.
  if (g.exclude_file) {
    const FileCheck exclude = JudgeInput(std::string(kExcludeListFileName), *g.exclude_file,
                                         {"the exclude list Qvexclud.txt",
                                          "create it (one name a line) or write NO on " +
                                              LineLabel(LineOf(&BulletinConfig::ExcludeFlag)),
                                          "run the check in the BBS's working directory"},
                                         "");
    findings.Add(exclude.problem);
    findings.Add(FormProblems(std::string(kExcludeListFileName), std::string(kExcludeListFileName),
                              g.exclude_file->head,
                              "which would become part of the first name on the list"));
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
  findings.Add(FormProblems("the BBS's log " + HostShown(log.facts.host_path), log.facts.host_path,
                            g.log_file.head,
                            "so that the name of its first entry is not the caller's"));
  run_now.log_readable = log.ok;
  run_now.log_host_path = log.facts.host_path;
  Row(out, "callers log (line " + std::to_string(log_dir.line) + ")", log_path, log);
  for (const ConfigLine& line : ConfigTable()) {
    if (line.kind != ConfigKind::kTemplate) continue;
    const std::string& entry = ValueOf(c, line);
    const std::string label = "template (line " + std::to_string(line.line) + ")";
    // A template set to NONE is neither judged nor entered in templates_ok, so its line has no
    // entry there.
    if (SaysNone(line, entry)) {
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
    findings.Add(FormProblems(
        "the template of " + LineLabel(line) + ", " + HostShown(check.facts.host_path) + ",",
        check.facts.host_path, g.templates.at(line.line).head,
        "which would show on the caller's screen"));
    run_now.templates_ok[line.line] = check.ok;
    Row(out, label, entry, check);
  }
}

// Which runs write `path`, from the plan's candidates: every run, or only the runs of a new
// user or of a dropped carrier ("a run for a new user").
std::string CreatedBy(const BulletinConfig& config, const CallerInfo& caller,
                      const std::string& path) {
  // The plan is made with an empty log result, since the candidates hold the steps of both events,
  // each with its condition. A skipped step writes nothing and does not count: with the ANSI
  // welcome template at NONE, 12.ans is left to a run for a dropped carrier.
  bool new_user = false;
  bool dropped = false;
  for (const PlanStep& step : PlanRun(config, caller, LogScanResult{}).candidates) {
    if (step.path != path || step.skip) continue;
    switch (step.when) {
      case When::kAlways:
        // One unconditional step is enough, whatever the others say.
        return "a run";
      case When::kNewUser:
        new_user = true;
        break;
      case When::kDroppedCarrier:
        dropped = true;
        break;
    }
  }
  if (new_user && dropped) return "a run for a new user or a dropped carrier";
  if (new_user) return "a run for a new user";
  if (dropped) return "a run for a dropped carrier";
  return "no run";
}

// Judges a written file once: a file that several rows share is looked at once.
const FileCheck& JudgedOutput(const Gathered& g, std::map<std::string, FileCheck>& judged,
                              const std::string& path, bool always_creates,
                              const std::string& setting, const DriveLookup& drives,
                              Findings& findings) {
  // The first row to ask decides always_creates and the setting named; later rows for the path get
  // the stored verdict, so its problem is not counted as a follower of itself. The returned
  // reference stays valid, as inserting into a std::map moves no element.
  auto found = judged.find(path);
  if (found != judged.end()) return found->second;
  const CallerInfo caller = g.caller.value ? *g.caller.value : CallerInfo{};
  // The lookup with at() throws for a path that was not gathered, so every path judged here must
  // be among g.outputs.
  FileCheck check = JudgeOutput(path, g.outputs.at(path), always_creates, setting,
                                DriveHint(path, drives), CreatedBy(*g.config.value, caller, path));
  findings.Add(check.problem);
  return judged.emplace(path, std::move(check)).first->second;
}

// The rows of "Files written", in the listing's order: the lock, the histories, the
// bulletins' screens, the notices and the caller's own screens, each file once however
// many of the plan's candidates change it (the notices and the caller's screens are the
// steps of both events).
struct WrittenRow {
  // Both point into the plan's candidates, so the plan must outlive the rows.
  const PlanStep* step = nullptr;   // the first candidate of the row
  const PlanStep* other = nullptr;  // the caller's screens: the other event's candidate
};

int ListingRank(StepKind kind) {
  switch (kind) {
    case StepKind::kLock:
      return 0;
    case StepKind::kReplaceHistory:
      return 1;
    case StepKind::kReplaceScreen:
      return 2;
    case StepKind::kAppendNotice:
      return 3;
    case StepKind::kAppendTemplate:
      return 4;
  }
  return 5;
}

// Groups candidates by kind, bulletin and rendering instead of by path, so two bulletins set to
// the same file keep a row each. For user 12 the welcome and dropped-carrier steps for ANSI become
// one row with both pointers set.
std::vector<WrittenRow> WrittenRows(const RunPlan& plan) {
  std::vector<WrittenRow> rows;
  for (const PlanStep& step : plan.candidates) {
    auto same = std::find_if(rows.begin(), rows.end(), [&](const WrittenRow& row) {
      return row.step->kind == step.kind && row.step->bulletin == step.bulletin &&
             row.step->rendering == step.rendering;
    });
    if (same == rows.end()) {
      rows.push_back({&step, nullptr});
    } else if (same->other == nullptr) {
      same->other = &step;
    }
  }
  // Stable, so that rows of equal rank keep the plan's order, such as ANSI, plain, RIP.
  std::stable_sort(rows.begin(), rows.end(), [](const WrittenRow& a, const WrittenRow& b) {
    return ListingRank(a.step->kind) < ListingRank(b.step->kind);
  });
  return rows;
}

// "Files written"; returns whether the caller's number can name a file.
bool PrintFilesWritten(const Gathered& g, const DriveLookup& drives,
                       std::map<std::string, FileCheck>& judged, Findings& findings,
                       TextSink& out) {
  const BulletinConfig& c = *g.config.value;
  const CallerInfo* caller = g.caller.value ? &*g.caller.value : nullptr;
  const ConfigLine& screen_dir = LineOf(&BulletinConfig::ScreenDir);
  const std::string screens = LineLabel(screen_dir);
  auto output = [&](const std::string& path, bool always_creates, const std::string& setting) {
    return JudgedOutput(g, judged, path, always_creates, setting, drives, findings);
  };
  const RunPlan plan = PlanRun(c, caller != nullptr ? *caller : CallerInfo{}, LogScanResult{});
  out << "\nFiles written\n";
  // The screen folder is judged from the path of the first ANSI screen, which has to be among
  // g.outputs even when that screen is switched off.
  const std::string first_screen = ScreenPath(c.ScreenDir, c.LtcBaseName, Rendering::kAnsi);
  FolderRow(out, findings, "screen folder (line " + std::to_string(screen_dir.line) + ")", c,
            screen_dir, g.outputs.at(first_screen), true, drives);
  bool personal_told = false;
  for (const WrittenRow& row : WrittenRows(plan)) {
    const PlanStep& step = *row.step;
    // The lock and the histories lie in the working directory, where no setting places them, so
    // they get an empty one.
    const std::string& setting =
        step.kind == StepKind::kLock || step.kind == StepKind::kReplaceHistory ? std::string()
                                                                               : screens;
    // Called only by rows that need a verdict: judging a screen that is off would add findings for
    // a file no run writes, and raise the follower count of a missing folder.
    auto judged_here = [&] { return output(step.path, step.always_creates, setting); };
    switch (step.kind) {
      case StepKind::kLock:
        Row(out, "lock of the nodes", "", judged_here());
        break;
      case StepKind::kReplaceHistory:
        Row(out,
            step.bulletin == Bulletin::kLastTenCallers ? "history, last ten callers"
                                                       : "history, new users",
            "", judged_here());
        break;
      case StepKind::kReplaceScreen: {
        const std::string label =
            std::string(step.bulletin == Bulletin::kLastTenCallers ? "last ten callers, "
                                                                   : "last ten new users, ") +
            std::string(RenderingShortName(*step.rendering));
        if (step.skip && step.skip->reason == SkipReason::kNone) {
          out << "  " << Padded(label, kLabelWidth)
              << "not written: " << LineLabel(*step.skip->line) << " is NONE\n";
        } else if (step.skip) {
          OffRow(out, label, *step.skip->line);
        } else {
          Row(out, label, step.path, judged_here());
        }
        break;
      }
      case StepKind::kAppendNotice:
        Row(out, "sysop's notices, " + std::string(RenderingShortName(*step.rendering)), step.path,
            judged_here());
        break;
      case StepKind::kAppendTemplate: {
        // Whether the caller's screens can be listed one by one is settled at the first of them.
        // They have the highest rank, so returning from here leaves out no other kind of row.
        if (!personal_told) {
          personal_told = true;
          if (caller == nullptr) {
            out << "  personal screens          " << Shown(c.ScreenDir)
                << "<user number>.ans .bbs .rip, appended to (the user number comes from "
                   "Tribbs.sys)\n";
            // With no caller there is no user number to reject, so the answer is true.
            return true;
          }
          if (!CanNamePersonalFile(caller->UserNumber)) {
            out << "  personal screens          none: the user number "
                << Quoted(caller->UserNumber) << " cannot name a file\n";
            return false;
          }
        }
        const std::string label = "personal screen, user " + Shown(caller->UserNumber);
        if (step.skip && row.other != nullptr && row.other->skip) {
          out << "  " << Padded(label, kLabelWidth) << Shown(step.path)
              << ": not written: " << LineLabel(*step.skip->line) << " and "
              << LineLabel(*row.other->skip->line) << " are NONE\n";
        } else {
          Row(out, label, step.path, judged_here());
        }
        break;
      }
    }
  }
  return true;
}

// Notes are printed but not counted. A report without findings still closes with the full line "No
// problems found, 0 warnings."
void PrintFindings(const std::vector<std::string>& problems,
                   const std::vector<std::string>& warnings, const std::vector<std::string>& notes,
                   TextSink& out) {
  out << "\n";
  for (const std::string& p : problems) out << "problem: " << p << "\n";
  for (const std::string& w : warnings) out << "warning: " << w << "\n";
  for (const std::string& n : notes) out << "note: " << n << "\n";
  if (problems.empty()) {
    out << "No problems found";
  } else {
    out << Plural(problems.size(), "problem", "problems") << " found";
  }
  out << ", " << Plural(warnings.size(), "warning", "warnings") << ".\n";
}

}  // namespace

int RunSetupCheck(FileSystem& files, const DriveLookup& drives, Clock& clock, TextSink& out,
                  std::string_view release, const std::string& working_folder) {
  out << "Quorvane " << release << " setup check: what a run in this directory reads and writes.\n"
      << "Nothing is written. Paths not starting with / are from this directory.\n"
      << "Working folder: " << HostShown(working_folder) << "\n";
  const Gathered g = Gather(files, clock);
  Findings findings;
  std::vector<std::string> warnings;
  const FileCheck config_check =
      JudgeInput(std::string(kConfigFileName), g.config_file, kConfigMends, "");
  const FileCheck drop_check = JudgeInput(std::string(kDropFileName), g.drop_file, kDropMends, "");
  // This puts the problems of the two inputs first in the list, although their rows are printed
  // later.
  JudgeInputs(g, findings, config_check, drop_check);
  if (g.config.value) {
    PrintSettings(*g.config.value, out);
    warnings = SettingWarnings(*g.config.value);
    PrintDrives(*g.config.value, drives, out);
  }
  // Holds pointers into g and judged, so both must live until PrintRunNow returns. Without a
  // configuration, judged stays empty and personal_name_ok keeps its default.
  RunNowFacts run_now;
  PrintFilesRead(g, config_check, drop_check, drives, findings, run_now, out);
  std::map<std::string, FileCheck> judged;
  if (g.config.value) {
    run_now.personal_name_ok = PrintFilesWritten(g, drives, judged, findings, out);
  }
  run_now.config = g.config.value ? &*g.config.value : nullptr;
  run_now.caller = g.caller.value ? &*g.caller.value : nullptr;
  run_now.read = &g.run_now;
  run_now.outputs = &judged;
  // Comes after both file sections, which fill exclude_readable, log_readable, templates_ok and
  // the verdicts on the outputs.
  const RunNowFindings run = PrintRunNow(run_now, out);
  findings.Add(run.problems);
  warnings.insert(warnings.end(), run.warnings.begin(), run.warnings.end());
  // Leftovers of a run cut off give a warning, not a problem, so they alone leave the exit status
  // at 0.
  const std::vector<std::string> cut_off = CutOffRunLines(files);
  if (!cut_off.empty()) {
    out << "\nA run cut off\n";
    for (const std::string& line : cut_off) out << "  " << line << "\n";
    warnings.push_back("a record of a run cut off (a kill, a crash, a power cut) is here: see " +
                       std::string("\"A run cut off\" above"));
  }
  PrintFindings(findings.problems(), warnings, run.notes, out);
  return findings.empty() ? 0 : 1;
}

}  // namespace quorvane
