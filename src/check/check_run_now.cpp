/*
 * Lists what a run started now would do and collects the problems, warnings and notes that go with
 * it. PrintRunNow takes facts already gathered and goes through the run's stops in order:
 * configuration, drop file, exclude list, callers log, then the steps of the plan. The first stop
 * ends the listing, and what was found so far is returned. PrintExclude and PrintScan print their
 * own lines and return false for a stop. The order matters, since later code dereferences what the
 * earlier stops have made sure of, such as the scan result.
 */
#include "check/check_run_now.h"

#include <algorithm>

#include "callers/caller_history.h"
#include "check/attempt.h"
#include "check/check_text.h"
#include "common/caller_record.h"
#include "common/file_names.h"
#include "common/texts.h"
#include "inputs/run_inputs.h"
#include "inputs/run_plan.h"

namespace quorvane {
namespace {

// How the listing names what a step does to its file.
std::string StepDone(const PlanStep& step) {
  // Matters for the two append steps alone; with them, an event other than a new user reads as a
  // dropped carrier.
  const bool new_user = step.event == EventKind::kNewUser;
  switch (step.kind) {
    case StepKind::kLock:
      return "lock taken";
    case StepKind::kReplaceHistory:
    case StepKind::kReplaceScreen:
      return "replaced";
    case StepKind::kAppendTemplate:
      return new_user ? "welcome screen appended" : "dropped-carrier screen appended";
    case StepKind::kAppendNotice:
      break;
  }
  return new_user ? "new-user notice appended" : "dropped-carrier notice appended";
}

void PrintCaller(const BulletinConfig& config, const CallerInfo& caller, TextSink& out) {
  // The rate gets its unit unless it is exactly "Local": 2400 shows as "2400 bps", Local as it
  // stands.
  out << "  caller          user " << Shown(caller.UserNumber) << ", " << Shown(caller.UserName)
      << " (alias " << Shown(caller.Alias) << "), node " << Shown(caller.NodeNumber) << ", "
      << Shown(caller.BaudRate) << (caller.BaudRate == "Local" ? "" : " bps") << "\n";
  if (IsOn(config.AliasFlag)) {
    out << "                  shown as " << Shown(caller.Alias) << " (AliasFlag is on)\n";
  }
}

// The exclude check; false when the run ends there.
bool PrintExclude(const RunNowFacts& f, RunNowFindings& found, TextSink& out) {
  const CallerInfo& caller = *f.caller;
  if (!f.exclude_readable || f.read->exclude_failure) {
    // Both kinds of failure stop the run, but a problem is added only when the read itself failed.
    // With exclude_readable false and no such failure, the listing line is all that is told here.
    // f.read must be set in either case.
    if (f.read->exclude_failure) {
      found.problems.push_back({std::string(kExcludeListFileName),
                                "the exclude list Qvexclud.txt cannot be read (" +
                                    HostShown(*f.read->exclude_failure) + "): check the file"});
    }
    out << "  exclude list    stops here: Qvexclud.txt cannot be read\n";
    return false;
  }
  if (f.read->exclude_match) {
    out << "  exclude list    holds the caller, as " << Quoted(*f.read->exclude_match) << "\n"
        << "  result          the run ends here and changes nothing\n";
    return false;
  }
  out << "  exclude list    holds neither " << Shown(caller.UserName) << " nor "
      << Shown(caller.Alias) << "\n";
  return true;
}

// Where the log does hold the caller, when it holds no log-on of today: on other days
// (the clock or the BBS's date may be wrong, or the drop file is an older call's), or
// under the name in another letter case (which a run never takes for the caller's).
void TellSightings(const CallerInfo& caller, const std::string& today, const LogSightings& seen,
                   RunNowFindings& found) {
  const std::string who = Shown(caller.UserName);
  // The two sightings are independent: a log can give both the warning about letter case and the
  // note about other days.
  if (!seen.other_case.empty()) {
    std::string names;
    for (const std::string& name : seen.other_case)
      names += (names.empty() ? "" : ", ") + Quoted(name);
    found.warnings.push_back(
        "the BBS's log holds log-ons of " + names + ", the drop file's " + Quoted(caller.UserName) +
        " in another letter case: a run takes only the name exactly as the drop file gives it "
        "(or the alias " +
        Quoted(caller.Alias) + ") and so finds no call; have the BBS write the name alike in both");
  }
  if (!seen.other_days.empty()) {
    std::string days;
    // Keeps the last five dates in their order. With 8 dates the loop runs from index 3 to 7, and
    // "... " in front stands for the three left out; with 5 or fewer it starts at 0 and nothing is
    // put in front.
    const size_t shown = std::min<size_t>(seen.other_days.size(), 5);
    for (size_t n = seen.other_days.size() - shown; n < seen.other_days.size(); ++n) {
      days += (days.empty() ? "" : ", ") + seen.other_days[n];
    }
    if (shown < seen.other_days.size()) days = "... " + days;
    found.notes.push_back("the BBS's log holds log-ons of " + who + " only on other days (" + days +
                          "), none on " + today +
                          ": if this call ended today, the clock of this machine or the BBS's "
                          "date is wrong; else the drop file is still that of an older call");
  }
}

// The log scan; false when the run ends there.
bool PrintScan(const RunNowFacts& f, RunNowFindings& found, TextSink& out) {
  const CallerInfo& caller = *f.caller;
  if (!f.log_readable) {
    out << "  callers log     stops here: callers.log cannot be read\n";
    return false;
  }
  // Has to come before the scan is dereferenced below, as a failed scan leaves no result to read.
  // The finding's key is the log's path, so that the same fault of the log is not told twice.
  if (f.read->scan_failure) {
    found.problems.push_back(
        {f.log_host_path, "the BBS's log " + HostShown(f.log_host_path) +
                              " ends inside an entry of " + Shown(caller.UserName) + " of today (" +
                              *f.read->scan_failure +
                              "): a run would stop there; the log's last entry must end with its "
                              "line of 40 *"});
    out << "  callers log     stops here: an entry of today is cut short\n";
    return false;
  }
  const LogScanResult& scan = *f.read->scan;
  // A match with ExcludeFlag on has already ended the section in PrintExclude, so the gate looked
  // for here is the one for no call today.
  if (GateOf(*f.config, f.read->exclude_match, scan) == Gate::kNoCallToday) {
    out << "  callers log     no log-on of " << Shown(caller.UserName) << " or "
        << Shown(caller.Alias) << " dated " << f.read->today << "\n"
        << "  result          \"There have been no calls today\": the run ends and changes "
           "nothing\n";
    if (f.read->sightings) TellSightings(caller, f.read->today, *f.read->sightings, found);
    return false;
  }
  // A flag the scan left unset counts as false: not a new user, no dropped carrier.
  const bool is_new = scan.NewUserFlag.value_or(false);
  const bool dropped = scan.DropCarrierFlag.value_or(false);
  out << "  callers log     found for " << f.read->today << ": "
      << Plural(static_cast<std::uint64_t>(scan.CallerCallsToday), "call", "calls")
      << " of this caller, " << (is_new ? "a new user" : "not a new user") << ", "
      << (dropped ? "dropped carrier" : "no dropped carrier") << "; "
      << (scan.TotalCallsToday == 1 ? "1 call" : std::to_string(scan.TotalCallsToday) + " calls")
      << " on the BBS today\n";
  return true;
}

// The newest history record when it is the record a run now would write, but for its
// log-off time: the drop file's call, already recorded.
std::optional<CallerRecord> SameCallRecorded(const BulletinConfig& config,
                                             const CallerInfo& scanned, const RunNowFacts& f) {
  // A record shorter than the full length cannot be decoded, so it counts as no match, like a
  // history without a record.
  if (!f.read->newest_record || f.read->newest_record->size() < kCallerRecordLength)
    return std::nullopt;
  const CallerRecord stored =
      DecodeCallerRecord(f.read->newest_record->substr(0, kCallerRecordLength));
  // The drop file alone lacks what the log tells; the scan has to be merged in first, or the
  // record built below would not be the one a run writes.
  const CallerInfo caller = WithScan(scanned, *f.read->scan);
  // A count of calls that does not fit the record: the run would fail, so no record.
  auto made =
      Attempted([&] { return NewestCallerRecord(caller, IsOn(config.AliasFlag), f.read->now); });
  if (!made.value) return std::nullopt;
  CallerRecord& next = *made.value;
  // The log-off time is the run's own; the rest is the call's.
  next.LogOff = stored.LogOff;
  // Both records go through the same encoding, so they are compared in the form in which they are
  // stored, not field by field.
  if (EncodeCallerRecord(next) != EncodeCallerRecord(stored)) return std::nullopt;
  return stored;
}

}  // namespace

// Once config and caller are set, f.read must be set too, and f.outputs must hold the files of the
// plan. A null config or caller is a normal case and gives a section of one line.
RunNowFindings PrintRunNow(const RunNowFacts& f, TextSink& out) {
  RunNowFindings found;
  out << "\nA run now\n";
  if (f.config == nullptr) {
    out << "  stops at once: Quorvane.cfg cannot be read\n";
    return found;
  }
  if (f.caller == nullptr) {
    out << "  stops after the configuration: the drop file Tribbs.sys cannot be read\n";
    return found;
  }
  const BulletinConfig& config = *f.config;
  const CallerInfo& caller = *f.caller;
  PrintCaller(config, caller, out);
  // With ExcludeFlag off the list is passed over, so an unreadable list stops nothing then.
  if (IsOn(config.ExcludeFlag) && !PrintExclude(f, found, out)) return found;
  if (!PrintScan(f, found, out)) return found;
  // This adds a note and does not stop the listing, because a run would go on and record the call
  // again.
  if (const auto stored = SameCallRecorded(config, caller, f)) {
    found.notes.push_back(
        "the newest record of Quorvane.dat is this call already (" +
        Shown(TrimSpaces(stored->Name)) + ", " + Shown(stored->Date) + ", logged off at " +
        Shown(stored->LogOff) +
        "): a run now records this call a second time; that is as it should be only when no "
        "call has ended since, for the BBS leaves the last call's drop file in place");
  }

  // What the run writes, in its order, up to the first file it could not get past.
  bool first = true;
  // The first text carries the label "writes"; later ones get blanks of the same width, so that
  // the steps stand in one column. A stop goes through here too and may be the first text.
  auto say = [&out, &first](const std::string& text) {
    out << (first ? "  writes          " : "                  ") << text << "\n";
    first = false;
  };
  for (const PlanStep& step : PlanRun(config, caller, *f.read->scan).steps) {
    if (step.kind == StepKind::kAppendTemplate) {
      // A line without an entry in templates_ok counts as unreadable, the same as one entered as
      // false.
      const auto ok = f.templates_ok.find(step.config_line->line);
      if (ok == f.templates_ok.end() || !ok->second) {
        say("stops here: the template of " + LineLabel(*step.config_line) + " cannot be read");
        return found;
      }
      // Tested at the template step and not earlier, so the steps planned before it are still
      // listed, and a plan without a template step is not stopped by a bad user number.
      if (!f.personal_name_ok) {
        found.problems.push_back(
            {std::string(kDropFileName),
             "the user number " + Quoted(caller.UserNumber) +
                 " on line 1 of Tribbs.sys cannot name a file: a run now would "
                 "stop at the caller's own screens; the BBS must write the "
                 "user's number there"});
        say("stops here: the user number cannot name a file");
        return found;
      }
    }
    // at() throws when the path is missing from the map, so whoever fills outputs must judge a
    // file for each path the plan can reach here. The checks above return before this lookup.
    const FileCheck& check = f.outputs->at(step.path);
    if (!check.ok) {
      say("stops at " + Shown(step.path) + ": " + check.state);
      return found;
    }
    // A step that passes shows the path on this machine, while a stop shows the DOS path of the
    // plan.
    say(HostShown(check.facts.host_path) + " (" + StepDone(step) + ")");
  }
  return found;
}

}  // namespace quorvane
