/*
 * Carries out the file writing for a new user or a dropped carrier: a template is copied onto the
 * caller's screen file, and a notice is appended for the sysop. AppendTemplate streams the lines,
 * while TemplateCopy builds the same bytes in memory. NoticeValuesOf gathers the fields that
 * AppendNotice hands to the ANSI or the plain renderer.
 */
#include "events/events.h"

#include <utility>

#include "common/line_reader.h"
#include "platform/files.h"

namespace quorvane {

bool CanNamePersonalFile(std::string_view user_number) {
  return !user_number.empty() && user_number != "." && user_number != ".." &&
         user_number.find_first_of("/\\:") == std::string_view::npos;
}

void CheckPersonalFileName(std::string_view user_number) {
  if (!CanNamePersonalFile(user_number)) {
    Fail(FailureKind::kOther, "the user number \"" + std::string(user_number) + "\" on line 1 of " +
                                  std::string(kDropFileName) + " cannot name a screen file");
  }
}

void AppendTemplate(FileSystem& fs, const std::string& template_path, std::string_view user_number,
                    const std::string& target_path) {
  InputFile templ(fs, template_path);
  CheckPersonalFileName(user_number);
  AppendFile target(fs, target_path);
  templ.StopAtCurrentEnd();
  LineReader reader(std::move(templ), template_path);
  while (!reader.AtEnd()) {
    reader.ReadLine([&target](std::string_view piece) { target.Write(piece); });
    // Each line gets its CR LF here, the last one included, whatever ended it in the template.
    target.Write("\r\n");
  }
  reader.Close();
  target.Close();
}

// Repeats AppendTemplate's loop with a string as the target, so a change to one loop has to be
// made in the other. No user number is checked here.
std::string TemplateCopy(FileSystem& fs, const std::string& template_path) {
  InputFile templ(fs, template_path);
  templ.StopAtCurrentEnd();
  LineReader reader(std::move(templ), template_path);
  std::string copy;
  while (!reader.AtEnd()) {
    reader.ReadLine([&copy](std::string_view piece) { copy.append(piece); });
    copy.append("\r\n");
  }
  reader.Close();
  return copy;
}

NoticeValues NoticeValuesOf(const BulletinConfig& config, const CallerInfo& caller,
                            const CallerRecord& newest) {
  // The values are matched to NoticeValues by position and nearly all are strings, so two swapped
  // entries would still compile.
  return NoticeValues{config.BbsName,     caller.UserNumber, newest.Name,
                      caller.Alias,       caller.Birthdate,  caller.SecurityLevel,
                      caller.PhoneNumber, newest.From,       caller.BaudRate};
}

void AppendNotice(FileSystem& fs, const std::string& path, EventKind kind, Rendering rendering,
                  const NoticeValues& values, Clock& clock) {
  AppendFile file(fs, path);
  file.Write(rendering == Rendering::kAnsi ? AnsiNotice(kind, values, clock)
                                           : PlainNotice(kind, values, clock));
  file.Close();
}

}  // namespace quorvane
