#include "command.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <set>
#include <system_error>

#include "catalogue.h"
#include "gallery.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "png_file.h"
#include "rip/rip_draw.h"
#include "text_screen.h"

namespace quorvane::preview {

namespace fs_std = std::filesystem;

namespace {

constexpr std::string_view kProgram = "quorvane-preview";
// With more pictures than this, each one is announced on standard error.
constexpr size_t kQuietUpTo = 10;

struct Options {
  bool help = false;
  bool all_notices = false;
  bool quiet = false;
  std::optional<std::string> out_dir;
  std::vector<std::string> names;
};

// Parses the arguments; false with `error` set for a wrong one.
bool ParseArguments(const std::vector<std::string>& arguments, Options& options,
                    std::string& error) {
  bool only_names = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (only_names || argument.empty() || argument[0] != '-' || argument == "-") {
      options.names.push_back(argument);
    } else if (argument == "--") {
      only_names = true;
    } else if (argument == "-h" || argument == "--help") {
      options.help = true;
    } else if (argument == "--all") {
      options.all_notices = true;
    } else if (argument == "-q" || argument == "--quiet") {
      options.quiet = true;
    } else if (argument == "-o" || argument == "--output") {
      if (i + 1 == arguments.size()) {
        error = argument + " needs the output directory after it";
        return false;
      }
      options.out_dir = arguments[++i];
    } else if (argument.rfind("--output=", 0) == 0) {
      options.out_dir = argument.substr(9);
    } else if (argument.rfind("-o", 0) == 0) {
      options.out_dir = argument.substr(2);
    } else {
      error = "unknown option " + argument;
      return false;
    }
  }
  if (options.out_dir && options.out_dir->empty()) {
    error = "the output directory is empty";
    return false;
  }
  return true;
}

std::string NowText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[32] = "";
  if (localtime_r(&now, &local) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  }
  return text;
}

// Writes `bytes` as `path`, through a temporary file beside it, so that a reader never
// sees half a picture.
bool WriteWholeFile(const fs_std::path& path, std::string_view bytes, std::string& error) {
  fs_std::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      error = "cannot write " + temporary.string();
      std::error_code ignored;
      fs_std::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code ec;
  fs_std::rename(temporary, path, ec);
  if (ec) {
    error = "cannot rename " + temporary.string() + " to " + path.string() + ": " + ec.message();
    fs_std::remove(temporary, ec);
    return false;
  }
  return true;
}

// A picture's file name: the screen's own name with `suffix` and ".png", every byte but
// letters, digits and "-._" turned into "_", and a number added when the name is taken
// (letter case not counted, for file systems that ignore it).
std::string PictureName(const std::string& host_path, const std::string& suffix,
                        std::set<std::string>& taken) {
  std::string base = fs_std::path(host_path).filename().string() + suffix;
  for (char& c : base) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_';
    if (!plain) c = '_';
  }
  if (base.empty() || base[0] == '.') base = "_" + base;
  auto lower = [](std::string text) {
    for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return text;
  };
  std::string name = base + ".png";
  for (int n = 2; taken.count(lower(name)) > 0; ++n) {
    name = base + "-" + std::to_string(n) + ".png";
  }
  taken.insert(lower(name));
  return name;
}

// The RIP fonts, read once when the first RIP scene is drawn.
class Fonts {
 public:
  const RipFonts& Get(std::vector<std::string>& problems) {
    if (!fonts_) fonts_ = RipFonts::Load(problems);
    return *fonts_;
  }

 private:
  std::optional<RipFonts> fonts_;
};

// Draws one slot's screen into `picture_bytes`; false when no picture could be made.
bool DrawSlot(const Slot& slot, std::string_view bytes, Fonts& fonts,
              std::vector<std::string>& font_problems, std::string& picture_bytes, int& width,
              int& height, std::vector<std::string>& problems) {
  if (slot.rendering != Rendering::kRip) {
    TextPicture picture;
    if (!DrawTextScreen(bytes, slot.dos_name, picture, problems)) return false;
    picture_bytes = std::move(picture.png);
    width = picture.width;
    height = picture.height;
    return true;
  }
  if (bytes.empty()) {
    problems.push_back(slot.dos_name + ": empty file, nothing to draw");
    return false;
  }
  IndexedPicture indexed;
  try {
    RipPicture rip = DrawRip(bytes, fonts.Get(font_problems), slot.dos_name, problems);
    indexed.width = RipPicture::kWidth;
    indexed.height = RipPicture::kHeight;
    indexed.pixels = std::move(rip.pixels);
    indexed.palette = rip.palette;
  } catch (const std::exception& failure) {
    problems.push_back(slot.dos_name + ": the RIPscrip drawing failed: " + failure.what());
    return false;
  }
  std::string error;
  picture_bytes = EncodePng(indexed, error);
  if (picture_bytes.empty()) {
    problems.push_back(slot.dos_name + ": cannot make the PNG: " + error);
    return false;
  }
  width = indexed.width;
  height = indexed.height;
  return true;
}

// Progress on standard error: one line a picture, or one line rewritten on a terminal.
class Progress {
 public:
  Progress(const Streams& streams, size_t total, bool quiet)
      : streams_(streams), total_(total), shown_(!quiet && total > kQuietUpTo) {}
  void Step(const Slot& slot) {
    if (!shown_) return;
    ++done_;
    std::string line = std::string(kProgram) + ": [" + std::to_string(done_) + "/" +
                       std::to_string(total_) + "] " + slot.dos_name;
    if (slot.part) line += ", " + slot.label;
    if (streams_.err_is_terminal) {
      streams_.err << "\r\x1b[K" << line << std::flush;
    } else {
      streams_.err << line << "\n";
    }
  }
  // Before other text on standard error, and at the end.
  void Break() {
    if (shown_ && streams_.err_is_terminal && done_ > 0) streams_.err << "\r\x1b[K" << std::flush;
  }

 private:
  const Streams& streams_;
  size_t total_;
  bool shown_;
  size_t done_ = 0;
};

}  // namespace

std::string HelpText() {
  return R"(Usage: quorvane-preview [BBS_DIR] [-o OUT_DIR] [--all] [-q]
       quorvane-preview FILE... [-o OUT_DIR] [-q]

Draws the screens Quorvane writes as PNG pictures and makes a gallery page,
OUT_DIR/index.html, that shows them all (it opens in any browser, from the disk).

With a BBS directory (default: the current directory) it reads the BBS's
Quorvane.cfg as Quorvane does and draws every screen written there: the
last-ten-callers and last-ten-new-users bulletins in each rendering (a rendering
that is off, or a bulletin not written yet, is listed as such; a file left from
a rendering that is now off is drawn and marked stale), the notices of both
notification files one by one, newest first, the personal screens
(ScreenDir + user number + .ans, .bbs, .rip) and the templates. OUT_DIR
defaults to BBS_DIR/preview.

With files (a template, say) it draws each one whole, by its extension: .ans as
ANSI, .rip as RIPscrip, anything else as plain text. OUT_DIR defaults to
./preview. Each picture is named after its file with .png added.

Paths in Quorvane.cfg and on the command line are read as Quorvane reads them:
"\" separates, letter case does not matter, and a drive X: stands for the
directory in QUORVANE_DRIVE_X.

  -o, --output OUT_DIR  where the pictures and index.html go (made if missing)
      --all             every notice, not only the newest 20 of each file
  -q, --quiet           no progress lines
  -h, --help            this text

ANSI and plain screens are drawn by libansilove (80 columns, the IBM VGA font),
RIPscrip scenes on the 640x350 EGA screen with the console-data 8x8 font.

Exit status: 0 when every picture was made, 1 when a screen could not be drawn
or a configured file is missing (each said on standard error), 2 when nothing
could be done (a wrong argument, no readable Quorvane.cfg, no output directory).
)";
}

int RunPreview(const std::vector<std::string>& arguments, const Streams& streams) {
  auto say = [&](const std::string& text) { streams.err << kProgram << ": " << text << "\n"; };
  Options options;
  std::string error;
  if (!ParseArguments(arguments, options, error)) {
    say(error + " (see " + std::string(kProgram) + " --help)");
    return 2;
  }
  if (options.help) {
    streams.out << HelpText();
    return 0;
  }

  // A single directory is a BBS directory; anything else is a list of files.
  std::error_code ec;
  bool bbs_mode = options.names.empty() ||
                  (options.names.size() == 1 && fs_std::is_directory(options.names[0], ec));
  if (!bbs_mode) {
    for (const std::string& name : options.names) {
      if (fs_std::is_directory(name, ec)) {
        say(name + " is a directory: give a BBS directory alone, or files");
        return 2;
      }
    }
  }
  std::string bbs_dir = bbs_mode && !options.names.empty() ? options.names[0] : ".";
  fs_std::path out_dir =
      options.out_dir ? fs_std::path(*options.out_dir) : fs_std::path(bbs_dir) / "preview";
  fs_std::path out_absolute = fs_std::absolute(out_dir, ec).lexically_normal();
  if (ec) out_absolute = out_dir;
  out_dir = out_absolute;  // so that every message names it in full

  // From an absolute directory every path the file system gives back is absolute too.
  fs_std::path working = fs_std::absolute(bbs_mode ? bbs_dir : std::string("."), ec);
  if (ec) working = bbs_mode ? bbs_dir : std::string(".");
  working = working.lexically_normal();
  FileSystem files(working.string());
  Catalogue catalogue;
  std::string source;
  if (bbs_mode) {
    BulletinConfig config;
    try {
      config = ReadBulletinConfig(files);
    } catch (const RunFailure& failure) {
      if (failure.kind() == FailureKind::kMissingFile) {
        say("no Quorvane.cfg in " + working.string() + ": give the BBS's working directory");
      } else {
        say("Quorvane.cfg in " + working.string() + " cannot be read (" + failure.what() +
            "); it needs 21 lines");
      }
      return 2;
    }
    CatalogueOptions catalogue_options;
    catalogue_options.all_notices = options.all_notices;
    catalogue_options.out_dir = out_absolute.string();
    catalogue = FindBbsScreens(files, config, catalogue_options);
    source = "the BBS in " + working.string();
  } else {
    catalogue = FindNamedFiles(files, options.names);
    source = "the files named";
  }

  fs_std::create_directories(out_dir, ec);
  if (!fs_std::is_directory(out_dir, ec)) {
    say("cannot make the output directory " + out_dir.string());
    return 2;
  }

  for (const std::string& problem : catalogue.problems) say(problem);
  bool failed = catalogue.failed;

  // Names first, so that every picture's name is settled before any is drawn.
  std::set<std::string> taken;
  size_t total = 0;
  for (Section& section : catalogue.sections) {
    for (Slot& slot : section.slots) {
      if (slot.state != SlotState::kDraw && slot.state != SlotState::kStale) continue;
      std::string suffix = slot.part ? ".notice-" + std::to_string(slot.notice) : "";
      slot.picture = PictureName(slot.host_path, suffix, taken);
      ++total;
    }
  }

  Fonts fonts;
  std::vector<std::string> font_problems;
  bool fonts_said = false;
  Progress progress(streams, total, options.quiet);
  size_t made = 0;
  for (Section& section : catalogue.sections) {
    for (Slot& slot : section.slots) {
      if (slot.picture.empty()) continue;
      progress.Step(slot);
      std::string_view bytes;
      std::string whole;
      bool readable = true;
      if (slot.part && slot.file_bytes) {
        bytes = std::string_view(*slot.file_bytes).substr(slot.begin, slot.end - slot.begin);
      } else {
        readable =
            ReadScreenFile(files, slot.host_path, slot.dos_name, false, whole, slot.problems);
        bytes = whole;
      }
      std::string picture_bytes;
      if (readable && DrawSlot(slot, bytes, fonts, font_problems, picture_bytes, slot.width,
                               slot.height, slot.problems)) {
        std::string write_error;
        if (WriteWholeFile(out_dir / slot.picture, picture_bytes, write_error)) {
          slot.made = true;
          ++made;
        } else {
          slot.problems.push_back(write_error);
        }
      }
      if (!slot.made) failed = true;
      if (!font_problems.empty() && !fonts_said) {
        progress.Break();
        for (const std::string& problem : font_problems) say(problem);
        catalogue.problems.insert(catalogue.problems.end(), font_problems.begin(),
                                  font_problems.end());
        fonts_said = true;
        failed = true;
      }
      if (!slot.problems.empty()) progress.Break();
      for (const std::string& problem : slot.problems) say(problem);
    }
  }
  progress.Break();

  std::string page = GalleryHtml(catalogue, source, NowText());
  fs_std::path index = out_dir / "index.html";
  if (!WriteWholeFile(index, page, error)) {
    say(error);
    return 2;
  }
  streams.out << "Gallery: " << (out_absolute / "index.html").string() << " (" << made
              << (made == 1 ? " picture" : " pictures") << (failed ? ", with problems" : "")
              << ")\n";
  return failed ? 1 : 0;
}

}  // namespace quorvane::preview
