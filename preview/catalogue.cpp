#include "catalogue.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "common/texts.h"
#include "common/unset_drive.h"
#include "inputs/run_plan.h"
#include "notice_split.h"
#include "platform/ascii.h"
#include "platform/dos_path.h"
#include "platform/failure.h"
#include "platform/files.h"

namespace quorvane::preview {

namespace {

// Template folders are searched this deep and for this many files at most.
constexpr int kTemplateDepth = 3;
constexpr size_t kTemplateFiles = 500;

// How the gallery names a rendering: in full, beside pictures of the format.
std::string_view RenderingName(Rendering rendering) { return RenderingFullName(rendering); }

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
  if (DriveLetterOf(dos_path) != 0) return std::string(dos_path.substr(0, 2));
  return {};
}

// The folder of a host path as the resolver writes them, components joined with "/".
std::string HostParent(const std::string& host_path) {
  size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return {};
  return host_path.substr(0, slash == 0 ? 1 : slash);
}

// Whether the canonical path `path` is `folder` or lies below it.
bool Below(std::string_view path, std::string_view folder) {
  if (folder.empty() || !path.starts_with(folder)) return false;
  return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

// For a path on a drive X: whose QUORVANE_DRIVE_X is not set (it then stands for the root),
// which variable to set; empty for any other path.
std::string DriveHint(std::string_view dos_path) {
  const auto drive = UnsetDriveOf(dos_path, EnvironmentDrives());
  if (!drive) return {};
  const std::string letter(1, drive->letter);
  const std::string variable = "QUORVANE_DRIVE_" + letter;
  return "; drive " + letter + ": is " + drive->folder + " because " + variable +
         " is not set: set " + variable + " to the folder that the BBS sees as " + letter + ":";
}

// A failure of the file system on `dos_path` as the sysop reads it, with the drive hint.
std::string FailureText(const std::string& detail, const std::string& dos_path) {
  return detail + DriveHint(dos_path);
}

// The file's size and time of change, shown under its picture.
void AddFileFacts(Slot& slot) {
  try {
    HostPathFacts facts = InspectHostPath(slot.host_path);
    if (facts.kind == HostKind::kMissing) return;
    slot.file_size = facts.size;
    slot.file_time = TimeText(facts.modified);
  } catch (const RunFailure& failure) {
    slot.problems.push_back(slot.dos_name + ": " + failure.what());
  }
}

// Where a DOS path leads, looked up once.
struct Lookup {
  enum class Found {
    kFile,     // a regular file, drawn by its host path
    kNothing,  // no such file
    kFault,    // a path that cannot lead to a file (a missing folder) or leads to something
               // else (a folder, a FIFO), which is not drawn
  };
  Found found = Found::kNothing;
  std::string host_path;  // the file, for kFile
  std::string fault;      // why, for kFault, as the sysop reads it
};

Lookup LookUp(FileSystem& fs, const std::string& dos_path) {
  try {
    PathFacts facts = fs.Inspect(dos_path);
    switch (facts.kind) {
      case PathFacts::Kind::kRegular:
        return {Lookup::Found::kFile, facts.host_path, {}};
      case PathFacts::Kind::kMissing:
        return {};
      case PathFacts::Kind::kOther:
        return {Lookup::Found::kFault, {}, facts.host_path + " is not a regular file"};
      case PathFacts::Kind::kNoFolder:
      case PathFacts::Kind::kUnresolved:
        return {Lookup::Found::kFault, {}, facts.detail};
    }
  } catch (const RunFailure& failure) {
    return {Lookup::Found::kFault, {}, FailureText(failure.what(), dos_path)};
  }
  return {};
}

// Every file a run can write or append to: the plan's candidates, of every run, of a new
// user and of a dropped carrier, but those whose line is NONE; a screen switched off stays
// (its switch line tells that it is off).
RunPlan EveryFileARunWrites(const BulletinConfig& config) {
  RunPlan plan = PlanRun(config, CallerInfo{}, LogScanResult{});
  plan.steps.clear();
  for (const PlanStep& step : plan.candidates) {
    if (!step.skip || step.skip->reason == SkipReason::kSwitchOff) plan.steps.push_back(step);
  }
  return plan;
}

// One bulletin in its three renderings: the plan's screens of the bulletin, each on or off
// by its switch.
void AddBulletin(FileSystem& fs, Catalogue& catalogue, const BulletinConfig& config,
                 const RunPlan& plan, Bulletin bulletin, std::string heading) {
  Section section;
  section.heading = std::move(heading);
  for (const PlanStep& step : plan.steps) {
    if (step.kind != StepKind::kReplaceScreen || step.config_line->bulletin != bulletin) continue;
    const ConfigLine& switch_line = *step.config_line;
    const std::string& value = ValueOf(config, switch_line);
    Slot slot;
    slot.label = std::string(RenderingName(*step.rendering));
    slot.dos_name = step.path;
    slot.rendering = *step.rendering;
    bool on = IsOn(value);
    const Lookup found = LookUp(fs, slot.dos_name);
    std::string flag_text = std::string(switch_line.name) + " is " + InQuotes(value);
    if (found.found == Lookup::Found::kFault) {
      slot.state = SlotState::kMissing;
      slot.note = found.fault;
      if (on) {
        catalogue.problems.push_back(slot.dos_name + ": " + found.fault);
        catalogue.failed = true;
      }
    } else if (found.found == Lookup::Found::kFile) {
      slot.host_path = found.host_path;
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
  if (section.slots.empty()) {
    // A run writes none of the bulletin's screens: its base name is NONE.
    const ConfigLine& base_name = BaseNameLine(bulletin);
    section.note = "not written: " + std::string(base_name.name) + " is " +
                   InQuotes(ValueOf(config, base_name));
  }
  catalogue.sections.push_back(std::move(section));
}

// The notices of both notification files, newest first.
void AddNotices(FileSystem& fs, Catalogue& catalogue, const RunPlan& plan,
                const CatalogueOptions& options) {
  Section section;
  section.heading = "Notices";
  // Each event appends to the same files: each file once, in the order of its first append.
  std::vector<const PlanStep*> files;
  for (const PlanStep& step : plan.steps) {
    if (step.kind != StepKind::kAppendNotice) continue;
    if (std::none_of(files.begin(), files.end(),
                     [&](const PlanStep* known) { return known->path == step.path; })) {
      files.push_back(&step);
    }
  }
  std::vector<std::string> notes;
  for (const PlanStep* file : files) {
    const std::string name(RenderingName(*file->rendering));
    Slot file_slot;
    file_slot.dos_name = file->path;
    file_slot.rendering = *file->rendering;
    const Lookup found = LookUp(fs, file_slot.dos_name);
    if (found.found != Lookup::Found::kFile) {
      file_slot.label = name + " notices";
      if (found.found == Lookup::Found::kNothing) {
        file_slot.state = SlotState::kNotWritten;
        file_slot.note = "not written yet: no new user or dropped carrier so far";
      } else {
        file_slot.state = SlotState::kMissing;
        file_slot.note = found.fault;
        catalogue.problems.push_back(file_slot.dos_name + ": " + found.fault);
        catalogue.failed = true;
      }
      section.slots.push_back(std::move(file_slot));
      continue;
    }
    file_slot.host_path = found.host_path;
    AddFileFacts(file_slot);
    std::vector<std::string> problems;
    std::shared_ptr<const std::string> bytes;
    try {
      bytes = std::make_shared<const std::string>(
          ReadScreenFile(fs, file_slot.host_path, file_slot.dos_name, true, problems));
    } catch (const RunFailure& unread) {
      file_slot.label = name + " notices";
      file_slot.state = SlotState::kMissing;
      file_slot.note = unread.what();
      catalogue.problems.insert(catalogue.problems.end(), problems.begin(), problems.end());
      catalogue.problems.push_back(unread.what());
      catalogue.failed = true;
      section.slots.push_back(std::move(file_slot));
      continue;
    }
    catalogue.problems.insert(catalogue.problems.end(), problems.begin(), problems.end());
    std::vector<NoticeSpan> notices = SplitNotices(*bytes);
    if (notices.empty()) {
      file_slot.label = name + " notices";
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
      slot.label =
          name + " notice " + std::to_string(index + 1) + " of " + std::to_string(notices.size());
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
  std::vector<HostFolderEntry> entries;
  try {
    folder = fs.ResolveFolder(folder_part);
  } catch (const RunFailure& failure) {
    section.note = "ScreenDir " + InQuotes(config.ScreenDir) +
                   " cannot be searched: " + FailureText(failure.what(), folder_part);
    catalogue.problems.push_back(section.note);
    catalogue.failed = true;
    catalogue.sections.push_back(std::move(section));
    return;
  }
  bool listed = true;
  try {
    entries = ListHostFolder(folder);
  } catch (const RunFailure& failure) {
    section.note = "ScreenDir " + InQuotes(config.ScreenDir) + " (" + folder +
                   ") cannot be listed: " + failure.what();
    catalogue.problems.push_back(section.note);
    catalogue.failed = true;
    listed = false;
  }
  struct Found {
    std::string digits;
    int extension;
    std::string name;
  };
  std::vector<Found> found;
  for (const HostFolderEntry& entry : entries) {
    if (entry.kind != HostKind::kFile) continue;
    const std::string& name = entry.name;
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
    slot.label =
        "user " + file.digits + ", " + std::string(RenderingName(kRenderings[file.extension]));
    slot.dos_name = config.ScreenDir + file.name.substr(prefix.size());
    slot.host_path = HostPathIn(folder, file.name);
    slot.rendering = kRenderings[file.extension];
    AddFileFacts(slot);
    section.slots.push_back(std::move(slot));
  }
  if (found.empty() && listed) {
    section.note = "none yet: a new user's or a dropped carrier's call writes them";
  }
  catalogue.sections.push_back(std::move(section));
}

// The walk through one templates' folder for the screens no configured entry names.
struct TemplateWalk {
  std::string out_dir;          // canonical; never searched
  std::string screen_folder;    // canonical; never searched below the top
  std::set<std::string>& seen;  // canonical paths of the files listed already
  std::vector<std::pair<std::string, std::string>> found;  // path below the top, host path
  bool full = false;                                       // kTemplateFiles found: the walk stops
  std::vector<std::string> unlisted;                       // folders that cannot be listed, and why
};

// Walks `folder`, whose entries lie `depth` folders below the top (0 at the top), and the
// folders in it, not those reached through a link, in the order the system lists them.
void WalkTemplates(TemplateWalk& walk, const std::string& folder, const std::string& below,
                   int depth) {
  std::vector<HostFolderEntry> entries;
  try {
    entries = ListHostFolder(folder);
  } catch (const RunFailure& failure) {
    walk.unlisted.push_back(failure.what());
    return;
  }
  for (const HostFolderEntry& entry : entries) {
    const std::string path = HostPathIn(folder, entry.name);
    const std::string relative = below.empty() ? entry.name : below + "/" + entry.name;
    if (entry.kind == HostKind::kFolder) {
      if (entry.link || depth + 1 >= kTemplateDepth) continue;
      const std::string canonical = CanonicalHostPath(path);
      if (Below(canonical, walk.out_dir) || Below(canonical, walk.screen_folder)) continue;
      WalkTemplates(walk, path, relative, depth + 1);
      if (walk.full) return;
      continue;
    }
    if (entry.kind != HostKind::kFile || ExtensionIndex(entry.name) < 0) continue;
    const std::string canonical = CanonicalHostPath(path);
    if (walk.seen.count(canonical) > 0 || Below(canonical, walk.out_dir)) continue;
    if (walk.found.size() >= kTemplateFiles) {
      walk.full = true;
      return;
    }
    walk.seen.insert(canonical);
    walk.found.emplace_back(relative, path);
  }
}

// The configured templates (the plan's, in the order of their lines), then every other
// .ans, .bbs and .rip file in their folders.
void AddTemplates(FileSystem& fs, Catalogue& catalogue, const BulletinConfig& config,
                  const RunPlan& plan, const CatalogueOptions& options,
                  const std::set<std::string>& listed) {
  Section section;
  section.heading = "Templates";
  std::set<std::string> seen = listed;
  std::vector<std::pair<std::string, std::string>> folders;  // DOS folder part, host folder
  for (const PlanStep& step : plan.steps) {
    if (step.kind != StepKind::kAppendTemplate) continue;
    const ConfigLine& entry = *step.config_line;
    Slot slot;
    slot.label = std::string(entry.name) + " (line " + std::to_string(entry.line) + ")";
    slot.dos_name = step.template_path;
    slot.rendering = *step.rendering;
    const Lookup found = LookUp(fs, slot.dos_name);
    if (found.found != Lookup::Found::kFile) {
      slot.state = SlotState::kMissing;
      slot.note =
          found.found == Lookup::Found::kNothing
              ? "not found: a run that copies this template fails" + DriveHint(slot.dos_name)
              : found.fault;
      catalogue.problems.push_back(std::string(entry.name) + " " + InQuotes(slot.dos_name) + ": " +
                                   slot.note);
      catalogue.failed = true;
      section.slots.push_back(std::move(slot));
      continue;
    }
    slot.host_path = found.host_path;
    seen.insert(CanonicalHostPath(slot.host_path));
    std::string folder = HostParent(slot.host_path);
    if (std::none_of(folders.begin(), folders.end(), [&](const auto& known) {
          return CanonicalHostPath(known.second) == CanonicalHostPath(folder);
        })) {
      folders.emplace_back(FolderPart(slot.dos_name), folder);
    }
    AddFileFacts(slot);
    section.slots.push_back(std::move(slot));
  }

  std::string out_dir =
      options.out_dir.empty() ? std::string() : CanonicalHostPath(options.out_dir);
  std::string screen_folder;
  try {
    screen_folder = CanonicalHostPath(fs.ResolveFolder(FolderPart(config.ScreenDir)));
  } catch (const RunFailure&) {
    // No screen folder to keep out of the walk: the personal screens say why.
  }
  for (const auto& [dos_folder, host_folder] : folders) {
    TemplateWalk walk{out_dir, screen_folder, seen, {}, false, {}};
    WalkTemplates(walk, host_folder, "", 0);
    if (walk.full) {
      section.note = "only the first " + std::to_string(kTemplateFiles) + " files of " +
                     host_folder + " are listed";
    }
    for (const std::string& why : walk.unlisted) {
      section.note += (section.note.empty() ? "" : " ") + why;
      catalogue.problems.push_back(why);
    }
    std::sort(walk.found.begin(), walk.found.end());
    for (const auto& [relative, path] : walk.found) {
      Slot slot;
      std::string dos_relative = relative;
      std::replace(dos_relative.begin(), dos_relative.end(), '/', '\\');
      slot.dos_name = dos_folder + dos_relative;
      slot.label = "in the templates' folder";
      slot.host_path = path;
      slot.rendering = RenderingOf(slot.host_path);
      AddFileFacts(slot);
      section.slots.push_back(std::move(slot));
    }
  }
  if (section.slots.empty()) section.note = "every template entry is NONE";
  catalogue.sections.push_back(std::move(section));
}

}  // namespace

std::string TimeText(const ClockReading& time) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day,
                time.hour, time.minute, time.second);
  return text;
}

Rendering RenderingOf(std::string_view file_name) {
  int index = ExtensionIndex(file_name);
  if (index == 0) return Rendering::kAnsi;
  if (index == 2) return Rendering::kRip;
  return Rendering::kPlain;
}

std::string ReadScreenFile(FileSystem& fs, const std::string& host_path, std::string_view name,
                           bool newest, std::vector<std::string>& problems) {
  std::string bytes;
  try {
    InputFile file(fs, HostPath{host_path});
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
  } catch (const RunFailure& failure) {
    throw RunFailure(failure.kind(), std::string(name) + ": cannot be read: " + failure.what());
  }
  return bytes;
}

Catalogue FindBbsScreens(FileSystem& fs, const BulletinConfig& config,
                         const CatalogueOptions& options) {
  Catalogue catalogue;
  catalogue.title = config.BbsName;
  const RunPlan plan = EveryFileARunWrites(config);
  AddBulletin(fs, catalogue, config, plan, Bulletin::kLastTenCallers, "Last ten callers");
  AddBulletin(fs, catalogue, config, plan, Bulletin::kLastTenNewUsers, "Last ten new users");
  AddNotices(fs, catalogue, plan, options);
  AddPersonalScreens(fs, catalogue, config);
  std::set<std::string> listed;
  for (const Section& section : catalogue.sections) {
    for (const Slot& slot : section.slots) {
      if (!slot.host_path.empty()) listed.insert(CanonicalHostPath(slot.host_path));
    }
  }
  AddTemplates(fs, catalogue, config, plan, options, listed);
  return catalogue;
}

Catalogue FindNamedFiles(FileSystem& fs, const std::vector<std::string>& names) {
  Catalogue catalogue;
  Section section;
  section.heading = "Files";
  for (const std::string& name : names) {
    Slot slot;
    slot.dos_name = name;
    slot.rendering = RenderingOf(name);
    // The caption names the file: its label says how it is drawn.
    slot.label = std::string(RenderingName(slot.rendering));
    const Lookup found = LookUp(fs, name);
    if (found.found != Lookup::Found::kFile) {
      slot.state = SlotState::kMissing;
      slot.note =
          found.found == Lookup::Found::kNothing ? "not found" + DriveHint(name) : found.fault;
      catalogue.problems.push_back(name + ": " + slot.note);
      catalogue.failed = true;
    } else {
      slot.host_path = found.host_path;
      AddFileFacts(slot);
    }
    section.slots.push_back(std::move(slot));
  }
  catalogue.sections.push_back(std::move(section));
  return catalogue;
}

}  // namespace quorvane::preview
