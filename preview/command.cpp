/*
 * Turns the command line into PNG pictures and a gallery page. RunPreview decides between a BBS
 * directory and named files, gets a catalogue of sections and slots for either, settles the
 * picture names, then reads, draws and writes the screens one at a time. The slots carry the
 * state: picture name, size, success and problems are stored in them as the loop runs, and the
 * page is built from them last. A screen that fails marks the run as failed but does not stop the
 * others, while a bad argument, configuration or output directory ends it early.
 */
#include "command.h"

#include <optional>
#include <ostream>
#include <set>
#include <utility>

#include "catalogue.h"
#include "gallery.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "png_file.h"
#include "rip/rip_draw.h"
#include "sauce.h"
#include "text_screen.h"

namespace quorvane::preview {

namespace {

constexpr std::string_view kProgram = "quorvane-preview";
// With more pictures than this, each one is announced on standard error.
constexpr size_t kQuietUpTo = 10;

struct Options {
  bool help = false;
  bool all_notices = false;
  bool quiet = false;
  // Unset and empty differ: unset lets RunPreview choose the default directory, while an empty
  // value is refused.
  std::optional<std::string> out_dir;
  std::vector<std::string> names;
};

// Parses the arguments; false with `error` set for a wrong one.
bool ParseArguments(const std::vector<std::string>& arguments, Options& options,
                    std::string& error) {
  // Set by a bare --, after which even an argument such as -q is taken as a name.
  bool only_names = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone - and an empty argument count as names, so the option branches below see at least two
    // characters, the first a dash.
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
      // The value is the next argument whatever it looks like, so -o --all writes to a directory
      // called --all; only the end of the list is an error.
      if (i + 1 == arguments.size()) {
        error = argument + " needs the output directory after it";
        return false;
      }
      options.out_dir = arguments[++i];
    } else if (argument.rfind("--output=", 0) == 0) {
      // Nine is the length of --output=, so --output=pics gives pics.
      options.out_dir = argument.substr(9);
    } else if (argument.rfind("-o", 0) == 0) {
      // This has to come after the exact -o test, or a separate -o would yield an empty directory.
      // Everything behind the two characters is taken: -opics gives pics, and -o=pics gives =pics.
      options.out_dir = argument.substr(2);
    } else {
      error = "unknown option " + argument;
      return false;
    }
  }
  // Checked after the loop, so it covers every spelling and judges the last directory given:
  // --output= followed by -o pics is accepted.
  if (options.out_dir && options.out_dir->empty()) {
    error = "the output directory is empty";
    return false;
  }
  return true;
}

// Writes `bytes` as the file at the host path `path`, replacing it whole, so that a reader
// never sees half a picture.
bool WriteWholeFile(FileSystem& fs, const std::string& path, std::string_view bytes,
                    std::string& error) {
  // Only RunFailure becomes a false return with its text; other exceptions pass through to the
  // caller.
  try {
    ReplacementFile file(fs, HostPath{path});
    file.Write(bytes);
    file.Commit();
    return true;
  } catch (const RunFailure& failure) {
    error = failure.what();
    return false;
  }
}

// A picture's file name: the screen's own name with `suffix` and ".png", every byte but
// letters, digits and "-._" turned into "_", and a number added when the name is taken
// (letter case not counted, for file systems that ignore it).
std::string PictureName(const std::string& host_path, const std::string& suffix,
                        std::set<std::string>& taken) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is kept. The old
  // extension stays in the name: SCREENS/A B.ans becomes A_B.ans.png.
  std::string base = host_path.substr(host_path.rfind('/') + 1) + suffix;
  for (char& c : base) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_';
    if (!plain) c = '_';
  }
  // A leading dot would make a hidden file on Unix, and an empty base would leave only .png.
  if (base.empty() || base[0] == '.') base = "_" + base;
  std::string name = base + ".png";
  // Each numbered candidate is looked up as well, since another file may already have that name.
  // After A.ANS.png, a file a.ans gets a.ans-2.png, because both sides are compared in lower case.
  for (int n = 2; taken.count(LowerCase(name)) > 0; ++n) {
    name = base + "-" + std::to_string(n) + ".png";
  }
  taken.insert(LowerCase(name));
  return name;
}

// The RIP fonts, read once when the first RIP scene is drawn.
class Fonts {
 public:
  // Problems are reported by the call that loads; later calls return the same fonts and leave the
  // list alone. The reference is good as long as this object lives.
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
  // The text renderer hands back finished PNG bytes, while a RIP scene gives pixels and a palette
  // that are encoded further down.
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
  // The file has bytes but none to draw, as when it begins with Ctrl-Z, so the message differs
  // from the one for an empty file.
  if (ArtContent(bytes).empty()) {
    problems.push_back(slot.dos_name + ": " + std::string(kNothingBeforeCtrlZ));
    return false;
  }
  IndexedPicture indexed;
  // A standard exception ends only this picture, so one bad scene does not stop the rest of the
  // run. Font problems go to a list of their own because they concern the whole run and not this
  // slot.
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
  // An empty result is the sign of failure here, with the reason in error.
  if (picture_bytes.empty()) {
    problems.push_back(slot.dos_name + ": cannot make the PNG: " + error);
    return false;
  }
  // Set only once the bytes exist; on a false return width and height keep what they held.
  width = indexed.width;
  height = indexed.height;
  return true;
}

// A SAUCE record's fields that are not empty, for standard output: title "...", author
// "...", group "...", date ...; empty when all four are.
std::string SauceLine(const Sauce& sauce) {
  const std::pair<const char*, const std::string*> fields[] = {
      {"title", &sauce.title},
      {"author", &sauce.author},
      {"group", &sauce.group},
  };
  std::string line;
  for (const auto& [name, value] : fields) {
    if (value->empty()) continue;
    // The std::string around the name is needed, as two C strings cannot be joined with +. With
    // only a title Dawn and an author Kim the line reads title "Dawn", author "Kim".
    line += (line.empty() ? "" : ", ") + std::string(name) + " \"" + *value + "\"";
  }
  if (!sauce.date.empty()) line += (line.empty() ? "" : ", ") + std::string("date ") + sauce.date;
  return line;
}

// Progress on standard error: one line a picture, or one line rewritten on a terminal.
class Progress {
 public:
  // The streams are kept by reference and must outlive this object. Ten pictures give no progress
  // lines, eleven do, and quiet switches them off at any count.
  Progress(const Streams& streams, size_t total, bool quiet)
      : streams_(streams), total_(total), shown_(!quiet && total > kQuietUpTo) {}
  void Step(const Slot& slot) {
    if (!shown_) return;
    ++done_;
    std::string line = std::string(kProgram) + ": [" + std::to_string(done_) + "/" +
                       std::to_string(total_) + "] " + slot.dos_name;
    if (slot.part) line += ", " + slot.label;
    if (streams_.err_is_terminal) {
      // The carriage return and the erase sequence clear the previous line, so a shorter one
      // leaves no tail behind. With no newline, the flush is what makes the line appear at once.
      streams_.err << "\r\x1b[K" << line << std::flush;
    } else {
      streams_.err << line << "\n";
    }
  }
  // Before other text on standard error, and at the end.
  void Break() {
    // Only a terminal has an unfinished line to wipe. The next Step writes its line anew, so
    // repeated calls do no harm.
    if (shown_ && streams_.err_is_terminal && done_ > 0) streams_.err << "\r\x1b[K" << std::flush;
  }

 private:
  const Streams& streams_;
  size_t total_;
  bool shown_;
  size_t done_ = 0;
};

}  // namespace

// A raw literal, printed exactly as laid out here. Its option names and exit codes must be kept in
// step by hand with ParseArguments and RunPreview.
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
A file is drawn up to its first Ctrl-Z, where a terminal stops. The SAUCE
record after it (title, author, group, date) is shown under the picture and,
for files named, printed on standard output; a record that is cut short or
broken is said on standard error and under the picture.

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
  // Parsing has to succeed first, so --help beside an unknown option still ends with status 2.
  if (options.help) {
    streams.out << HelpText();
    return 0;
  }

  // A single directory is a BBS directory; anything else is a list of files (what cannot
  // be looked up is said when it is not found as a file).
  auto is_directory = [](const std::string& name) {
    try {
      return InspectHostPath(name).kind == HostKind::kFolder;
    } catch (const RunFailure&) {
      return false;
    }
  };
  // A directory is accepted only when it is the sole name; together with other names it is refused
  // below.
  bool bbs_mode =
      options.names.empty() || (options.names.size() == 1 && is_directory(options.names[0]));
  if (!bbs_mode) {
    for (const std::string& name : options.names) {
      if (is_directory(name)) {
        say(name + " is a directory: give a BBS directory alone, or files");
        return 2;
      }
    }
  }
  std::string bbs_dir = bbs_mode && !options.names.empty() ? options.names[0] : ".";
  std::string out_dir = options.out_dir ? *options.out_dir : HostPathIn(bbs_dir, "preview");
  // Both paths start as given, so a failed conversion leaves something usable. If the second one
  // fails, out_absolute already holds the absolute form.
  std::string out_absolute = out_dir;
  std::string working = bbs_mode ? bbs_dir : std::string(".");
  try {
    out_absolute = AbsoluteHostPath(out_dir);
    // From an absolute directory every path the file system gives back is absolute too.
    working = AbsoluteHostPath(working);
  } catch (const RunFailure& failure) {
    say(std::string(failure.what()) + "; the paths are used as given");
  }
  FileSystem files(working);
  Catalogue catalogue;
  std::string source;
  if (bbs_mode) {
    BulletinConfig config;
    try {
      config = ReadBulletinConfig(files);
    } catch (const RunFailure& failure) {
      if (failure.kind() == FailureKind::kMissingFile) {
        say("no Quorvane.cfg in " + working + ": give the BBS's working directory");
      } else {
        say("Quorvane.cfg in " + working + " cannot be read (" + failure.what() +
            "); it needs 21 lines");
      }
      return 2;
    }
    CatalogueOptions catalogue_options;
    catalogue_options.all_notices = options.all_notices;
    catalogue_options.out_dir = out_absolute;
    catalogue = FindBbsScreens(files, config, catalogue_options);
    source = "the BBS in " + working;
  } else {
    catalogue = FindNamedFiles(files, options.names);
    source = "the files named";
  }

  try {
    // Made after the configuration was read, so a wrong BBS directory ends the run before this
    // step.
    MakeHostFolders(out_absolute);
  } catch (const RunFailure& failure) {
    say("cannot make the output directory " + out_dir + ": " + failure.what());
    return 2;
  }

  for (const std::string& problem : catalogue.problems) say(problem);
  bool failed = catalogue.failed;

  // Names first, so that every picture's name is settled before any is drawn.
  std::set<std::string> taken;
  size_t total = 0;
  for (Section& section : catalogue.sections) {
    for (Slot& slot : section.slots) {
      // Slots in other states get no picture name, and an empty name is what makes the drawing
      // loop pass them over. PictureName itself never returns an empty string.
      if (slot.state != SlotState::kDraw && slot.state != SlotState::kStale) continue;
      // Notices cut from one file share its path, so the number tells them apart: notice 3 of
      // NEWS.TXT becomes NEWS.TXT.notice-3.png.
      std::string suffix = slot.part ? ".notice-" + std::to_string(slot.notice) : "";
      slot.picture = PictureName(slot.host_path, suffix, taken);
      ++total;
    }
  }

  Fonts fonts;
  // The keys are addresses of slots inside the catalogue, so no section or slot may be added,
  // removed or moved from the first insertion until the page is built.
  SlotSauces sauces;
  std::vector<std::string> font_problems;
  bool fonts_said = false;
  Progress progress(streams, total, options.quiet);
  size_t made = 0;
  for (Section& section : catalogue.sections) {
    for (Slot& slot : section.slots) {
      if (slot.picture.empty()) continue;
      progress.Step(slot);
      std::string_view bytes;
      // bytes is only a view, into the slot's file bytes or into this string, so the string is
      // declared out here to live until the picture is drawn.
      std::string whole;
      bool readable = true;
      if (slot.part && slot.file_bytes) {
        // begin counts from 0 and end is one past the last byte: 100 and 250 give 150 bytes.
        // substr throws when begin lies beyond the end of the file.
        bytes = std::string_view(*slot.file_bytes).substr(slot.begin, slot.end - slot.begin);
      } else {
        readable =
            ReadScreenFile(files, slot.host_path, slot.dos_name, false, whole, slot.problems);
        bytes = whole;
      }
      if (readable && !slot.part) {
        // A notice is a part of its file: the file's record, if any, is not its own.
        ArtFile art = ReadArtFile(bytes);
        if (!art.problem.empty()) slot.problems.push_back(slot.dos_name + ": " + art.problem);
        if (art.sauce) {
          // The line must be built before the record is moved into the map. Only a run on named
          // files prints it; in a BBS run the record goes to the page alone.
          std::string line = SauceLine(*art.sauce);
          if (!bbs_mode && !line.empty()) {
            progress.Break();
            streams.out << slot.dos_name << ": " << line << "\n";
          }
          sauces.emplace(&slot, std::move(*art.sauce));
        }
      }
      std::string picture_bytes;
      if (readable && DrawSlot(slot, bytes, fonts, font_problems, picture_bytes, slot.width,
                               slot.height, slot.problems)) {
        std::string write_error;
        if (WriteWholeFile(files, HostPathIn(out_absolute, slot.picture), picture_bytes,
                           write_error)) {
          slot.made = true;
          ++made;
        } else {
          slot.problems.push_back(write_error);
        }
      }
      if (!slot.made) failed = true;
      // The fonts load once, so their problems are said once and copied to the catalogue for the
      // page. They count as a failure even when the pictures were made.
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

  // Built last, because it reads the success, size and problems that the loop above stored in the
  // slots.
  std::string page = GalleryHtml(catalogue, source, TimeText(SystemClock().Now()), sauces);
  std::string index = HostPathIn(out_absolute, "index.html");
  // Without its index the run ends with status 2, even when pictures have been written.
  if (!WriteWholeFile(files, index, page, error)) {
    say(error);
    return 2;
  }
  streams.out << "Gallery: " << index << " (" << made << (made == 1 ? " picture" : " pictures")
              << (failed ? ", with problems" : "") << ")\n";
  return failed ? 1 : 0;
}

}  // namespace quorvane::preview
