#include "events/events.h"

#include "common/line_reader.h"
#include "platform/files.h"

namespace quorvane {

void CheckPersonalFileName(std::string_view user_number) {
  if (user_number.empty() || user_number == "." || user_number == ".." ||
      user_number.find_first_of("/\\:") != std::string_view::npos) {
    Fail(FailureKind::kOther, "the user number is not a valid file name");
  }
}

const std::string& TemplateEntry(const BulletinConfig& config, EventKind kind,
                                 Rendering rendering) {
  const bool new_user = kind == EventKind::kNewUser;
  switch (rendering) {
    case Rendering::kAnsi:
      return new_user ? config.WelcomeAnsiTemplate : config.DropAnsiTemplate;
    case Rendering::kAscii:
      return new_user ? config.WelcomeAsciiTemplate : config.DropAsciiTemplate;
    case Rendering::kRip:
      break;
  }
  return new_user ? config.WelcomeRipTemplate : config.DropRipTemplate;
}

void AppendTemplate(FileSystem& fs, const std::string& template_path, std::string_view screen_dir,
                    std::string_view user_number, Rendering rendering) {
  InputFile templ(fs, template_path);
  CheckPersonalFileName(user_number);
  AppendFile target(fs, ScreenPath(screen_dir, user_number, rendering));
  templ.StopAtCurrentEnd();
  LineReader reader(templ, template_path);
  while (!reader.AtEnd()) {
    reader.ReadLine([&target](std::string_view piece) { target.Write(piece); });
    target.Write("\r\n");
  }
  templ.Close();
  target.Close();
}

NoticeValues NoticeValuesOf(const BulletinConfig& config, const CallerInfo& caller,
                            const CallerRecord& newest) {
  return NoticeValues{config.BbsName,     caller.UserNumber, newest.Name,
                      caller.Alias,       caller.Birthdate,  caller.SecurityLevel,
                      caller.PhoneNumber, newest.From,       caller.BaudRate};
}

void AppendNotices(FileSystem& fs, const BulletinConfig& config, EventKind kind,
                   const NoticeValues& values, Clock& clock) {
  {
    AppendFile ansi(fs, ScreenPath(config.ScreenDir, config.NotifyBaseName, Rendering::kAnsi));
    ansi.Write(AnsiNotice(kind, values, clock));
    ansi.Close();
  }
  AppendFile ascii(fs, ScreenPath(config.ScreenDir, config.NotifyBaseName, Rendering::kAscii));
  ascii.Write(AsciiNotice(kind, values, clock));
  ascii.Close();
}

}  // namespace quorvane
