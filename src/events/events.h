// The new-user and dropped-carrier events: templates appended to the caller's own screen
// files, then the sysop's notices.
#pragma once

#include <string>
#include <string_view>

#include "common/caller_record.h"
#include "common/file_names.h"
#include "events/notices.h"
#include "inputs/bulletin_config.h"
#include "inputs/caller_info.h"
#include "platform/clock.h"

namespace quorvane {

class FileSystem;

// The caller's number names the caller's own files, so it must be a plain file name: not
// empty, "." or "..", and without "/", "\" or ":". CheckPersonalFileName fails (kOther)
// where CanNamePersonalFile is false.
bool CanNamePersonalFile(std::string_view user_number);
void CheckPersonalFileName(std::string_view user_number);

// Copies every line of the template onto the end of `target_path`, the caller's own screen
// file ScreenDir + UserNumber + the rendering's extension (opened by the append rule), each
// line followed by CR LF. The template is opened first; then the user number is checked
// as a file name (not empty, "." or "..", no "/", "\" or ":"; else kOther); only then is
// the target opened, so neither a missing template nor a bad number touches it. The
// template is copied as it stands when its target is opened, so a template that is its
// own target is copied once. Lines of any length are streamed.
void AppendTemplate(FileSystem& fs, const std::string& template_path, std::string_view user_number,
                    const std::string& target_path);

// What AppendTemplate adds to its target: every line of the template followed by CR LF.
std::string TemplateCopy(FileSystem& fs, const std::string& template_path);

// The values the notices show: the drop file's fields, slot 1's Name and From.
NoticeValues NoticeValuesOf(const BulletinConfig& config, const CallerInfo& caller,
                            const CallerRecord& newest);

// The event's notice in `rendering` (ANSI or plain) appended to `path`, one of the
// NotifyFiles. The notice is made once its file is open, so its date and time are those of
// the writing, also when another node held the file for a while.
void AppendNotice(FileSystem& fs, const std::string& path, EventKind kind, Rendering rendering,
                  const NoticeValues& values, Clock& clock);

}  // namespace quorvane
