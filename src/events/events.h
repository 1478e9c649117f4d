// The new-user and dropped-carrier events: templates appended to the caller's own screen
// files, then the sysop's notice.
#pragma once

#include <string>

namespace quorvane {

class FileSystem;
struct RunState;

// The caller's number names the caller's own files, so it must be a plain file name:
// not empty, "." or "..", and without a separator or drive colon (kOther otherwise).
void CheckPersonalFileName(const std::string& user_number);

// Copies every line of the template onto the end of the target (opened by the append
// rule), each followed by CR LF. The template is opened first, so a template that
// cannot be opened leaves the target untouched. Lines of any length are streamed.
void AppendTemplate(FileSystem& fs, const std::string& template_path,
                    const std::string& target_path);

// The welcome screens (ANSI, ASCII, RIP) and the new-user notice, under the new-user
// screens handler, which stays in force afterwards.
void NewUserEvent(RunState& run);
// The dropped-carrier screens and notice, under the dropped-carrier screens handler.
void DropCarrierEvent(RunState& run);

}  // namespace quorvane
