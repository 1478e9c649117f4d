// File names used by the program: the fixed names in the BBS's working directory, the
// BBS's log under LogDir, and the screen files under ScreenDir. No other code spells a
// name or an extension.
#pragma once

#include <string>
#include <string_view>

namespace quorvane {

// Fixed names, all in the working directory.
inline constexpr std::string_view kConfigFileName = "Quorvane.cfg";
inline constexpr std::string_view kDropFileName = "Tribbs.sys";
inline constexpr std::string_view kExcludeListFileName = "Qvexclud.txt";
inline constexpr std::string_view kCallerHistoryFileName = "Quorvane.dat";
inline constexpr std::string_view kNewUserHistoryFileName = "Quorvann.dat";
// The multi-node lock, held from before the caller history is opened to the run's end.
inline constexpr std::string_view kLockFileName = "Quorvane.lck";
// The record of a run under way: what it is to do, written before its first change and
// removed at its end, so that a later run can finish a run cut off by a kill or a power
// cut. It is written as the temporary file beside it and renamed into place; a record that
// cannot be read is set aside under the third name.
inline constexpr std::string_view kRunRecordFileName = "Quorvane.jnl";
inline constexpr std::string_view kRunRecordTempFileName = "Quorvane.jnt";
inline constexpr std::string_view kSetAsideRecordFileName = "Quorvane.jnx";

// The BBS's log, named after LogDir.
inline constexpr std::string_view kCallersLogFileName = "callers.log";
std::string CallersLogPath(std::string_view log_dir);

// The three renderings of a screen: ANSI (.ans), plain CP437 text (.bbs) and RIPscrip
// (.rip). The notices come in the first two only. The configuration names the plain one
// "Ascii" (LtcAsciiFlag, WelcomeAsciiTemplate), as do the console's done lines.
enum class Rendering { kAnsi, kPlain, kRip };
inline constexpr Rendering kRenderings[] = {Rendering::kAnsi, Rendering::kPlain, Rendering::kRip};
inline constexpr Rendering kNoticeRenderings[] = {Rendering::kAnsi, Rendering::kPlain};
std::string_view Extension(Rendering rendering);
// How the texts name a rendering: in short, as the setup check's listing does ("ANSI",
// "plain", "RIP"), and in full, as the preview's gallery does beside pictures of the
// format ("ANSI", "plain", "RIPscrip").
std::string_view RenderingShortName(Rendering rendering);
std::string_view RenderingFullName(Rendering rendering);

// A screen file: ScreenDir, a base name (LtcBaseName, LtnuBaseName, NotifyBaseName or the
// caller's UserNumber) and the rendering's extension, joined with nothing in between:
// ScreenDir carries its own trailing separator.
std::string ScreenPath(std::string_view screen_dir, std::string_view base_name,
                       Rendering rendering);

}  // namespace quorvane
