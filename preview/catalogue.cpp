#include "catalogue.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "common/texts.h"
#include "notice_split.h"
#include "platform/failure.h"
#include "platform/files.h"

namespace quorvane::preview {

namespace fs_std = std::filesystem;

namespace {

constexpr std::array<std::string_view, 3> kRenderingNames = {"ANSI", "plain", "RIPscrip"};

// Template folders are searched this deep and for this many files at most.
constexpr int kTemplateDepth = 3;
constexpr size_t kTemplateFiles = 500;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = Lower(c);
  return lower;
}

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A user number for comparing: its digits without leading zeros ("0" stays).
std::string_view WithoutLeadingZeros(std::string_view digits) {
  size_t first = digits.find_first_not_of('0');
  return digits.substr(first == std::string_view::npos ? digits.size() - 1 : first);
}

// The folder part of a DOS path: everything up to its last separator, or its drive.
std::string FolderPart(std::string_view dos_path) {
  size_t cut = dos_path.find_last_of("\\/");
  if (cut != std::string_view::npos) return std::string(dos_path.substr(0, cut + 1));
  if (dos_path.size() >= 2 && dos_path[1] == ':') return std::string(dos_path.substr(0, 2));
  return {};
}

// The name HostFolder looks up inside a folder; it is never shown to the sysop.
constexpr std::string_view kProbeName = ".quorvane-preview-probe";

// The host folder that a DOS folder part names, found as the program finds it (drive
// mapping, letter case). Throws RunFailure when it is not there.
std::string HostFolder(FileSystem& fs, const std::string& folder_part) {
  // The program resolves files, not folders: resolve a name inside the folder (the
  // working directory for an empty folder part).
  std::string probe = fs.ResolveForWrite(folder_part + std::string(kProbeName));
  return fs_std::path(probe).parent_path().string();
}

// For a path on a drive X: whose QUORVANE_DRIVE_X is not set (it then stands for "/"),
// which variable to set; empty for any other path.
std::string DriveHint(std::string_view dos_path) {
  if (dos_path.size() < 2 || dos_path[1] != ':') return {};
  const std::string drive = UpperCase(dos_path.substr(0, 1));
  if (drive[0] < 'A' || drive[0] > 'Z' || !EnvironmentDrives()(drive[0]).empty()) return {};
  const std::string variable = "QUORVANE_DRIVE_" + drive;
  return "; drive " + drive + ": is / because " + variable + " is not set: set " + variable +
         " to the folder that the BBS sees as " + drive + ":";
}

// A failure of the file system on `dos_path` as the sysop reads it: about the folder
// where the lookup was one inside it, and with the drive hint.
std::string FailureText(std::string detail, const std::string& dos_path) {
  const std::string probe = dos_path + std::string(kProbeName);
  for (size_t at = detail.find(probe); at != std::string::npos; at = detail.find(probe, at)) {
    detail.replace(at, probe.size(), dos_path);
  }
  return detail + DriveHint(dos_path);
}

// The file's size and time of change, shown under its picture.
void AddFileFacts(Slot& slot) {
  struct stat st;
  if (::stat(slot.host_path.c_str(), &st) != 0) return;
  slot.file_size = static_cast<std::uintmax_t>(st.st_size);
  std::tm local{};
  time_t when = st.st_mtime;
  if (localtime_r(&when, &local) == nullptr) return;
  char text[32];
  if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) > 0) slot.file_time = text;
}

// Whether `dos_path` names an existing file; `host_path` is then set. A lookup that fails
// in another way (a missing folder) gives false with `failure` set.
bool LookUp(FileSystem& fs, const std::string& dos_path, std::string& host_path,
            std::string& failure) {
  try {
    if (!fs.Exists(dos_path)) {
      // Something that is not a regular file (a folder, a FIFO) is not drawn.
      std::string host = fs.ResolveForWrite(dos_path);
      std::error_code ec;
      if (fs_std::exists(host, ec)) failure = host + " is not a regular file";
      return false;
    }
    host_path = fs.ResolveExisting(dos_path);
    return true;
  } catch (const RunFailure& failure_found) {
    failure = FailureText(failure_found.what(), dos_path);
    return false;
  }
}

std::string Quoted(std::string_view value) { return "\"" + std::string(value) + "\""; }

// One bulletin in its three renderings.
void AddBulletin(FileSystem& fs, Catalogue& catalogue, std::string heading,
                 const std::string& screen_dir, const std::string& base,
                 const std::array<const std::string*, 3>& flags,
                 const std::array<std::string_view, 3>& flag_names) {
  Section section;
  section.heading = std::move(heading);
  for (size_t i = 0; i < 3; ++i) {
    Slot slot;
    slot.label = std::string(kRenderingNames[i]);
    slot.dos_name = ScreenPath(screen_dir, base, kRenderings[i]);
    slot.rendering = kRenderings[i];
    bool on = IsOn(*flags[i]);
    std::string failure;
    bool there = LookUp(fs, slot.dos_name, slot.host_path, failure);
    std::string flag_text = std::string(flag_names[i]) + " is " + Quoted(*flags[i]);
    if (!failure.empty()) {
      slot.state = SlotState::kMissing;
      slot.note = failure;
      if (on) {
        catalogue.problems.push_back(slot.dos_name + ": " + failure);
        catalogue.failed = true;
      }
    } else if (there) {
      slot.state = on ? SlotState::kDraw : SlotState::kStale;
      if (!on) slot.note = "stale: " + flag_text + ", so no run rewrites this file any more";
      AddFileFacts(slot);
    } else if (on) {
      slot.state = SlotState::kNotWritten;
      slot.note = "not written yet: the next call writes it";
    } else {
      slot.state = SlotState::kOff;
      slot.note = "off: " + flag_text;
    }
    section.slots.push_back(std::move(slot));
  }
  catalogue.sections.push_back(std::move(section));
}

// The notices of both notification files, newest first.
void AddNotices(FileSystem& fs, Catalogue& catalogue, const BulletinConfig& config,
                const CatalogueOptions& options) {
  Section section;
  section.heading = "Notices";
  std::vector<std::string> notes;
  for (size_t i = 0; i < 2; ++i) {
    Slot file_slot;
    file_slot.dos_name = ScreenPath(config.ScreenDir, config.NotifyBaseName, kRenderings[i]);
    file_slot.rendering = kRenderings[i];
    std::string failure;
    if (!LookUp(fs, file_slot.dos_name, file_slot.host_path, failure)) {
      file_slot.label = std::string(kRenderingNames[i]) + " notices";
      file_slot.state = failure.empty() ? SlotState::kNotWritten : SlotState::kMissing;
      file_slot.note =
          failure.empty() ? "not written yet: no new user or dropped carrier so far" : failure;
      if (!failure.empty()) {
        catalogue.problems.push_back(file_slot.dos_name + ": " + failure);
        catalogue.failed = true;
      }
      section.slots.push_back(std::move(file_slot));
      continue;
    }
    AddFileFacts(file_slot);
    auto bytes = std::make_shared<std::string>();
    std::vector<std::string> problems;
    if (!ReadScreenFile(fs, file_slot.host_path, file_slot.dos_name, true, *bytes, problems)) {
      file_slot.label = std::string(kRenderingNames[i]) + " notices";
      file_slot.state = SlotState::kMissing;
      file_slot.note = problems.empty() ? "cannot be read" : problems.front();
      catalogue.problems.insert(catalogue.problems.end(), problems.begin(), problems.end());
      catalogue.failed = true;
      section.slots.push_back(std::move(file_slot));
      continue;
    }
    catalogue.problems.insert(catalogue.problems.end(), problems.begin(), problems.end());
    std::vector<NoticeSpan> notices = SplitNotices(*bytes);
    if (notices.empty()) {
      file_slot.label = std::string(kRenderingNames[i]) + " notices";
      file_slot.state = SlotState::kNotWritten;
      file_slot.note = "holds no notice";
      section.slots.push_back(std::move(file_slot));
      continue;
    }
    std::vector<size_t> shown =
        NoticesShown(notices.size(), options.notice_limit, options.all_notices);
    if (shown.size() < notices.size()) {
      notes.push_back(file_slot.dos_name + ": the newest " + std::to_string(shown.size()) + " of " +
                      std::to_string(notices.size()) + " notices are shown; --all shows every one");
    }
    for (size_t index : shown) {
      Slot slot = file_slot;
      slot.label = std::string(kRenderingNames[i]) + " notice " + std::to_string(index + 1) +
                   " of " + std::to_string(notices.size());
      if (index + 1 == notices.size()) slot.label += " (newest)";
      if (!notices[index].paused) slot.note = "has no @MORE@ pause: cut short?";
      slot.file_bytes = bytes;
      slot.begin = notices[index].begin;
      slot.end = notices[index].end;
      slot.part = true;
      slot.notice = index + 1;
      section.slots.push_back(std::move(slot));
    }
  }
  for (const std::string& note : notes) section.note += (section.note.empty() ? "" : " ") + note;
  catalogue.sections.push_back(std::move(section));
}

// The extension's place in the order ANSI, plain, RIP, or -1.
int ExtensionIndex(std::string_view name) {
  for (size_t i = 0; i < std::size(kRenderings); ++i) {
    if (name.size() > Extension(kRenderings[i]).size() &&
        LowerCase(name.substr(name.size() - Extension(kRenderings[i]).size())) ==
            Extension(kRenderings[i])) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The files in ScreenDir named by a user number: ScreenDir + digits + .ans, .bbs or .rip.
void AddPersonalScreens(FileSystem& fs, Catalogue& catalogue, const BulletinConfig& config) {
  Section section;
  section.heading = "Personal screens";
  std::string folder_part = FolderPart(config.ScreenDir);
  std::string prefix = LowerCase(std::string_view(config.ScreenDir).substr(folder_part.size()));
  std::string folder;
  try {
    folder = HostFolder(fs, folder_part);
  } catch (const RunFailure& failure) {
    section.note = "ScreenDir " + Quoted(config.ScreenDir) +
                   " cannot be searched: " + FailureText(failure.what(), folder_part);
    catalogue.problems.push_back(section.note);
    catalogue.failed = true;
    catalogue.sections.push_back(std::move(section));
    return;
  }
  struct Found {
    std::string digits;
    int extension;
    std::string name;
  };
  std::vector<Found> found;
  std::error_code ec;
  for (fs_std::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() || LowerCase(name.substr(0, prefix.size())) != prefix) {
      continue;
    }
    std::string rest = name.substr(prefix.size());
    int extension = ExtensionIndex(rest);
    if (extension < 0) continue;
    std::string digits = rest.substr(0, rest.size() - Extension(kRenderings[extension]).size());
    if (!AllDigits(digits)) continue;
    found.push_back({digits, extension, name});
  }
  if (ec) {
    section.note = "ScreenDir " + Quoted(config.ScreenDir) + " (" + folder +
                   ") cannot be listed: " + ec.message();
    catalogue.problems.push_back(section.note);
    catalogue.failed = true;
  }
  // By user number, then ANSI, plain, RIP.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    std::string_view da = WithoutLeadingZeros(a.digits), db = WithoutLeadingZeros(b.digits);
    if (da.size() != db.size()) return da.size() < db.size();
    if (da != db) return da < db;
    if (a.extension != b.extension) return a.extension < b.extension;
    return a.name < b.name;
  });
  for (const Found& file : found) {
    Slot slot;
    slot.label = "user " + file.digits + ", " + std::string(kRenderingNames[file.extension]);
    slot.dos_name = config.ScreenDir + file.name.substr(prefix.size());
    slot.host_path = (fs_std::path(folder) / file.name).string();
    slot.rendering = kRenderings[file.extension];
    AddFileFacts(slot);
    section.slots.push_back(std::move(slot));
  }
  if (found.empty() && section.note.empty()) {
    section.note = "none yet: a new user's or a dropped carrier's call writes them";
  }
  catalogue.sections.push_back(std::move(section));
}

// Whether `path` is `folder` or lies below it.
bool Below(const fs_std::path& path, const fs_std::path& folder) {
  if (folder.empty()) return false;
  auto [end, unused] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end();
}

fs_std::path Canonical(const std::string& path) {
  std::error_code ec;
  fs_std::path canonical = fs_std::weakly_canonical(path, ec);
  return ec ? fs_std::path(path).lexically_normal() : canonical;
}

// The six configured templates, then every other .ans, .bbs and .rip file in their folders.
void AddTemplates(FileSystem& fs, Catalogue& catalogue, const BulletinConfig& config,
                  const CatalogueOptions& options, const std::set<fs_std::path>& listed) {
  Section section;
  section.heading = "Templates";
  struct Entry {
    const std::string* value;
    std::string_view name;
    int line;
    Rendering rendering;
  };
  const Entry entries[] = {
      {&config.WelcomeAnsiTemplate, "WelcomeAnsiTemplate", 10, Rendering::kAnsi},
      {&config.WelcomeAsciiTemplate, "WelcomeAsciiTemplate", 11, Rendering::kAscii},
      {&config.WelcomeRipTemplate, "WelcomeRipTemplate", 12, Rendering::kRip},
      {&config.DropAnsiTemplate, "DropAnsiTemplate", 13, Rendering::kAnsi},
      {&config.DropAsciiTemplate, "DropAsciiTemplate", 14, Rendering::kAscii},
      {&config.DropRipTemplate, "DropRipTemplate", 15, Rendering::kRip},
  };
  std::set<fs_std::path> seen = listed;
  std::vector<std::pair<std::string, std::string>> folders;  // DOS folder part, host folder
  for (const Entry& entry : entries) {
    if (IsNone(*entry.value)) continue;
    Slot slot;
    slot.label = std::string(entry.name) + " (line " + std::to_string(entry.line) + ")";
    slot.dos_name = *entry.value;
    slot.rendering = entry.rendering;
    std::string failure;
    if (!LookUp(fs, slot.dos_name, slot.host_path, failure)) {
      slot.state = SlotState::kMissing;
      slot.note = failure.empty() ? "not found: a run that copies this template fails" +
                                        DriveHint(slot.dos_name)
                                  : failure;
      catalogue.problems.push_back(std::string(entry.name) + " " + Quoted(slot.dos_name) + ": " +
                                   slot.note);
      catalogue.failed = true;
      section.slots.push_back(std::move(slot));
      continue;
    }
    seen.insert(Canonical(slot.host_path));
    std::string folder = fs_std::path(slot.host_path).parent_path().string();
    if (std::none_of(folders.begin(), folders.end(), [&](const auto& known) {
          return Canonical(known.second) == Canonical(folder);
        })) {
      folders.emplace_back(FolderPart(slot.dos_name), folder);
    }
    AddFileFacts(slot);
    section.slots.push_back(std::move(slot));
  }

  fs_std::path out_dir = options.out_dir.empty() ? fs_std::path() : Canonical(options.out_dir);
  fs_std::path screen_folder;
  try {
    screen_folder = Canonical(HostFolder(fs, FolderPart(config.ScreenDir)));
  } catch (const RunFailure&) {
  }
  for (const auto& [dos_folder, host_folder] : folders) {
    std::vector<std::pair<std::string, fs_std::path>> others;  // relative name, path
    std::error_code ec;
    fs_std::recursive_directory_iterator it(host_folder,
                                            fs_std::directory_options::skip_permission_denied, ec);
    for (fs_std::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
      fs_std::path canonical = Canonical(it->path().string());
      if (it->is_directory(ec)) {
        if (it.depth() + 1 >= kTemplateDepth || Below(canonical, out_dir) ||
            (!screen_folder.empty() && Below(canonical, screen_folder))) {
          it.disable_recursion_pending();
        }
        continue;
      }
      if (!it->is_regular_file(ec) || seen.count(canonical) > 0) continue;
      if (ExtensionIndex(it->path().filename().string()) < 0) continue;
      if (Below(canonical, out_dir)) continue;
      if (others.size() >= kTemplateFiles) {
        section.note = "only the first " + std::to_string(kTemplateFiles) + " files of " +
                       host_folder + " are listed";
        break;
      }
      seen.insert(canonical);
      others.emplace_back(fs_std::relative(it->path(), host_folder, ec).string(), it->path());
    }
    std::sort(others.begin(), others.end());
    for (const auto& [relative, path] : others) {
      Slot slot;
      std::string dos_relative = relative;
      std::replace(dos_relative.begin(), dos_relative.end(), '/', '\\');
      slot.dos_name = dos_folder + dos_relative;
      slot.label = "in the templates' folder";
      slot.host_path = path.string();
      slot.rendering = RenderingOf(slot.host_path);
      AddFileFacts(slot);
      section.slots.push_back(std::move(slot));
    }
  }
  if (section.slots.empty()) section.note = "every template entry is NONE";
  catalogue.sections.push_back(std::move(section));
}

}  // namespace

Rendering RenderingOf(std::string_view file_name) {
  int index = ExtensionIndex(file_name);
  if (index == 0) return Rendering::kAnsi;
  if (index == 2) return Rendering::kRip;
  return Rendering::kAscii;
}

bool ReadScreenFile(FileSystem& fs, const std::string& host_path, std::string_view name,
                    bool newest, std::string& bytes, std::vector<std::string>& problems) {
  try {
    InputFile file(fs, host_path);
    std::uint64_t size = file.Size();
    std::uint64_t length = std::min<std::uint64_t>(size, kMaxFileBytes);
    std::uint64_t offset = newest ? size - length : 0;
    bytes.assign(static_cast<size_t>(length), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
      size_t n = file.ReadAt(offset + got, bytes.data() + got, bytes.size() - got);
      if (n == 0) break;
      got += n;
    }
    bytes.resize(got);
    file.Close();
    if (length < size) {
      problems.push_back(std::string(name) + ": only the " + (newest ? "last " : "first ") +
                         std::to_string(length) + " of its " + std::to_string(size) +
                         " bytes are drawn");
    }
    return true;
  } catch (const RunFailure& failure) {
    problems.push_back(std::string(name) + ": cannot be read: " + failure.what());
    return false;
  }
}

Catalogue FindBbsScreens(FileSystem& fs, const BulletinConfig& config,
                         const CatalogueOptions& options) {
  Catalogue catalogue;
  catalogue.title = config.BbsName;
  AddBulletin(fs, catalogue, "Last ten callers", config.ScreenDir, config.LtcBaseName,
              {&config.LtcAnsiFlag, &config.LtcAsciiFlag, &config.LtcRipFlag},
              {"LtcAnsiFlag", "LtcAsciiFlag", "LtcRipFlag"});
  if (IsNone(config.LtnuBaseName)) {
    Section section;
    section.heading = "Last ten new users";
    section.note = "not written: LtnuBaseName is " + Quoted(config.LtnuBaseName);
    catalogue.sections.push_back(std::move(section));
  } else {
    AddBulletin(fs, catalogue, "Last ten new users", config.ScreenDir, config.LtnuBaseName,
                {&config.LtnuAnsiFlag, &config.LtnuAsciiFlag, &config.LtnuRipFlag},
                {"LtnuAnsiFlag", "LtnuAsciiFlag", "LtnuRipFlag"});
  }
  AddNotices(fs, catalogue, config, options);
  AddPersonalScreens(fs, catalogue, config);
  std::set<fs_std::path> listed;
  for (const Section& section : catalogue.sections) {
    for (const Slot& slot : section.slots) {
      if (!slot.host_path.empty()) listed.insert(Canonical(slot.host_path));
    }
  }
  AddTemplates(fs, catalogue, config, options, listed);
  return catalogue;
}

Catalogue FindNamedFiles(FileSystem& fs, const std::vector<std::string>& names) {
  Catalogue catalogue;
  Section section;
  section.heading = "Files";
  for (const std::string& name : names) {
    Slot slot;
    slot.label = name;
    slot.dos_name = name;
    slot.rendering = RenderingOf(name);
    std::string failure;
    if (!LookUp(fs, name, slot.host_path, failure)) {
      slot.state = SlotState::kMissing;
      slot.note = failure.empty() ? "not found" + DriveHint(name) : failure;
      catalogue.problems.push_back(name + ": " + slot.note);
      catalogue.failed = true;
    } else {
      AddFileFacts(slot);
    }
    section.slots.push_back(std::move(slot));
  }
  catalogue.sections.push_back(std::move(section));
  return catalogue;
}

}  // namespace quorvane::preview
