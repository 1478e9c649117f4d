#include "events/events.h"

#include "common/line_reader.h"
#include "common/texts.h"
#include "events/notices.h"
#include "run/run_state.h"

namespace quorvane {
namespace {

// One template copy of an event: its entry, the extension of its target and its
// console line.
struct TemplateCopy {
  const std::string BulletinConfig::*entry;
  const char* extension;
  int row;
  const char* done_text;
};

constexpr TemplateCopy kWelcomeCopies[] = {
    {&BulletinConfig::WelcomeAnsiTemplate, ".ans", 20,
     "Done making the Ansi New User Welcome Screen for "},
    {&BulletinConfig::WelcomeAsciiTemplate, ".bbs", 21,
     "Done making the Ascii New User Welcome Screen for "},
    {&BulletinConfig::WelcomeRipTemplate, ".rip", 22,
     "Done making the Rip New User Welcome Screen for "},
};

constexpr TemplateCopy kDropCarrierCopies[] = {
    {&BulletinConfig::DropAnsiTemplate, ".ans", 20,
     "Done making the Ansi Dropped Carrier Screen for "},
    {&BulletinConfig::DropAsciiTemplate, ".bbs", 21,
     "Done making the Ascii Dropped Carrier Screen for "},
    {&BulletinConfig::DropRipTemplate, ".rip", 22,
     "Done Making the Rip Dropped Carrier Screen for "},
};

// The template is copied as it stands when its target is opened, so a template that is
// its own target is copied once.
void CopyLines(InputFile& templ, const std::string& template_path, AppendFile& target) {
  templ.StopAtCurrentEnd();
  LineReader reader(templ, template_path);
  while (!reader.AtEnd()) {
    reader.ReadLine([&target](std::string_view piece) { target.Write(piece); });
    target.Write("\r\n");
  }
  templ.Close();
  target.Close();
}

// Appends as AppendTemplate does, checking the personal file name once the template is
// open and before the target is touched.
void AppendPersonalScreen(RunState& run, const std::string& template_path,
                          const std::string& extension) {
  InputFile templ(run.files(), template_path);
  CheckPersonalFileName(run.caller.UserNumber);
  AppendFile target(run.files(), run.config.ScreenDir + run.caller.UserNumber + extension);
  CopyLines(templ, template_path, target);
}

NoticeValues NoticeOf(const RunState& run) {
  const CallerInfo& c = run.caller;
  return NoticeValues{run.config.BbsName, c.UserNumber,    run.callers[0].Name, c.Alias,
                      c.Birthdate,        c.SecurityLevel, c.PhoneNumber,       run.callers[0].From,
                      c.BaudRate};
}

using NoticeRenderer = std::string (*)(const NoticeValues&, Clock&);

// The notice is made once its file is open, so its date and time are those of the
// writing, also when another node held the file for a while.
void AppendNotice(RunState& run, const std::string& extension, NoticeRenderer render) {
  AppendFile file(run.files(), run.config.ScreenDir + run.config.NotifyBaseName + extension);
  file.Write(render(NoticeOf(run), run.clock()));
  file.Close();
}

template <size_t N>
void RunEvent(RunState& run, const TemplateCopy (&copies)[N]) {
  for (const TemplateCopy& copy : copies) {
    const std::string& entry = run.config.*copy.entry;
    if (IsNone(entry)) continue;
    AppendPersonalScreen(run, entry, copy.extension);
    run.ShowLine(copy.row, copy.done_text + run.callers[0].Name);
  }
}

}  // namespace

void CheckPersonalFileName(const std::string& user_number) {
  if (user_number.empty() || user_number == "." || user_number == ".." ||
      user_number.find_first_of("/\\:") != std::string::npos) {
    Fail(FailureKind::kOther, "the user number is not a valid file name");
  }
}

void AppendTemplate(FileSystem& fs, const std::string& template_path,
                    const std::string& target_path) {
  InputFile templ(fs, template_path);
  AppendFile target(fs, target_path);
  CopyLines(templ, template_path, target);
}

void NewUserEvent(RunState& run) {
  run.Install(kNewUserScreensHandler);
  RunEvent(run, kWelcomeCopies);
  AppendNotice(run, ".ans", NewUserNoticeAnsi);
  AppendNotice(run, ".bbs", NewUserNoticePlain);
}

void DropCarrierEvent(RunState& run) {
  run.Install(kDropCarrierScreensHandler);
  RunEvent(run, kDropCarrierCopies);
  AppendNotice(run, ".ans", DropCarrierNoticeAnsi);
  AppendNotice(run, ".bbs", DropCarrierNoticePlain);
}

}  // namespace quorvane
