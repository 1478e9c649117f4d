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

// Reads the arguments; a wrong one is a RunFailure that says what is wrong.
Options ParseArguments(const std::vector<std::string>& arguments) {
  const auto wrong = [](const std::string& what) {
    Fail(FailureKind::kOther, what + " (see " + std::string(kProgram) + " --help)");
  };
  Options options;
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
      if (i + 1 == arguments.size()) wrong(argument + " needs the output directory after it");
      options.out_dir = arguments[++i];
    } else if (argument.rfind("--output=", 0) == 0) {
      options.out_dir = argument.substr(9);
    } else if (argument.rfind("-o", 0) == 0) {
      options.out_dir = argument.substr(2);
    } else {
      wrong("unknown option " + argument);
    }
  }
  if (options.out_dir && options.out_dir->empty()) wrong("the output directory is empty");
  return options;
}

// Writes `bytes` as the file at the host path `path`, replacing it whole, so that a reader
// never sees half a picture.
void WriteWholeFile(FileSystem& fs, const std::string& path, std::string_view bytes) {
  ReplacementFile file(fs, HostPath{path});
  file.Write(bytes);
  file.Commit();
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

// The RIP fonts, read once when the first RIP scene is drawn; what cannot be read of them
// is said once, beside the first picture that needed them.
class Fonts {
 public:
  const RipFonts& Get() {
    if (!fonts_) fonts_ = RipFonts::Load(problems_);
    return *fonts_;
  }
  // The fonts' problems the first time there are any, then nothing.
  std::vector<std::string> NewProblems() {
    if (said_ || problems_.empty()) return {};
    said_ = true;
    return problems_;
  }

 private:
  std::optional<RipFonts> fonts_;
  std::vector<std::string> problems_;
  bool said_ = false;
};

// A picture drawn, as its PNG file's bytes and its size in pixels.
struct Drawn {
  std::string png;
  int width = 0;
  int height = 0;
};

// Draws a RIPscrip scene; no picture is a RunFailure whose line names the file.
Drawn DrawRipScreen(const Slot& slot, std::string_view bytes, Fonts& fonts,
                    std::vector<std::string>& problems) {
  const auto fail = [&](const std::string& why) {
    Fail(FailureKind::kOther, slot.dos_name + ": " + why);
  };
  if (bytes.empty()) fail("empty file, nothing to draw");
  if (ArtContent(bytes).empty()) fail(std::string(kNothingBeforeCtrlZ));
  IndexedPicture indexed;
  try {
    RipPicture rip = DrawRip(bytes, fonts.Get(), slot.dos_name, problems);
    indexed.width = RipPicture::kWidth;
    indexed.height = RipPicture::kHeight;
    indexed.pixels = std::move(rip.pixels);
    indexed.palette = rip.palette;
  } catch (const std::exception& failure) {
    fail(std::string("the RIPscrip drawing failed: ") + failure.what());
  }
  Drawn drawn;
  try {
    drawn.png = EncodePng(indexed);
  } catch (const RunFailure& failure) {
    fail(std::string("cannot make the PNG: ") + failure.what());
  }
  drawn.width = indexed.width;
  drawn.height = indexed.height;
  return drawn;
}

// Draws one slot's screen; no picture is a RunFailure whose line names the file.
Drawn DrawScreen(const Slot& slot, std::string_view bytes, Fonts& fonts,
                 std::vector<std::string>& problems) {
  if (slot.rendering == Rendering::kRip) return DrawRipScreen(slot, bytes, fonts, problems);
  TextPicture picture = DrawTextScreen(bytes, slot.dos_name, problems);
  return {std::move(picture.png), picture.width, picture.height};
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

// A line on standard error, after the program's name.
void Say(const Streams& streams, const std::string& text) {
  streams.err << kProgram << ": " << text << "\n";
}

// Where the preview reads and writes.
struct Places {
  bool bbs_mode = false;     // a BBS directory, else the files named
  std::string out_dir;       // the output directory as given
  std::string out_absolute;  // the same, absolute where it can be made so
  std::string working;       // where the paths are read from
};

// A single directory is a BBS directory; anything else is a list of files (what cannot be
// looked up is said when it is not found as a file).
bool IsDirectory(const std::string& name) {
  try {
    return InspectHostPath(name).kind == HostKind::kFolder;
  } catch (const RunFailure&) {
    return false;
  }
}

Places FindPlaces(const Options& options, const Streams& streams) {
  Places places;
  places.bbs_mode =
      options.names.empty() || (options.names.size() == 1 && IsDirectory(options.names[0]));
  if (!places.bbs_mode) {
    for (const std::string& name : options.names) {
      if (IsDirectory(name)) {
        Fail(FailureKind::kOther, name + " is a directory: give a BBS directory alone, or files");
      }
    }
  }
  const std::string bbs_dir = places.bbs_mode && !options.names.empty() ? options.names[0] : ".";
  places.out_dir = options.out_dir ? *options.out_dir : HostPathIn(bbs_dir, "preview");
  places.out_absolute = places.out_dir;
  places.working = places.bbs_mode ? bbs_dir : std::string(".");
  try {
    places.out_absolute = AbsoluteHostPath(places.out_dir);
    // From an absolute directory every path the file system gives back is absolute too.
    places.working = AbsoluteHostPath(places.working);
  } catch (const RunFailure& failure) {
    Say(streams, std::string(failure.what()) + "; the paths are used as given");
  }
  return places;
}

// The BBS's Quorvane.cfg; one that cannot be read is a RunFailure that says what to do.
BulletinConfig ReadBbsConfig(FileSystem& files, const Places& places) {
  try {
    return ReadBulletinConfig(files);
  } catch (const RunFailure& failure) {
    if (failure.kind() == FailureKind::kMissingFile) {
      Fail(FailureKind::kOther,
           "no Quorvane.cfg in " + places.working + ": give the BBS's working directory");
    }
    Fail(FailureKind::kOther, "Quorvane.cfg in " + places.working + " cannot be read (" +
                                  failure.what() + "); it needs 21 lines");
  }
}

void MakeOutputFolder(const Places& places) {
  try {
    MakeHostFolders(places.out_absolute);
  } catch (const RunFailure& failure) {
    Fail(FailureKind::kOther,
         "cannot make the output directory " + places.out_dir + ": " + failure.what());
  }
}

// Settles every picture's name before any is drawn; returns how many there are.
size_t NamePictures(Catalogue& catalogue) {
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
  return total;
}

// The drawing of every picture of a catalogue, and what it found.
struct Drawing {
  FileSystem& files;
  const Places& places;
  const Streams& streams;
  Progress progress;
  Fonts fonts;
  SlotSauces sauces;
  size_t made = 0;
  bool failed = false;
};

// The bytes a slot draws: a notice's part of its file, or the file read whole; the file's
// SAUCE record is kept for the caption (and, for files named, printed).
std::string_view SlotBytes(Drawing& drawing, Slot& slot, std::string& whole) {
  if (slot.part && slot.file_bytes) {
    return std::string_view(*slot.file_bytes).substr(slot.begin, slot.end - slot.begin);
  }
  whole = ReadScreenFile(drawing.files, slot.host_path, slot.dos_name, false, slot.problems);
  if (slot.part) return whole;
  // A notice is a part of its file: the file's record, if any, is not its own.
  ArtFile art = ReadArtFile(whole);
  if (!art.problem.empty()) slot.problems.push_back(slot.dos_name + ": " + art.problem);
  if (art.sauce) {
    std::string line = SauceLine(*art.sauce);
    if (!drawing.places.bbs_mode && !line.empty()) {
      drawing.progress.Break();
      drawing.streams.out << slot.dos_name << ": " << line << "\n";
    }
    drawing.sauces.emplace(&slot, std::move(*art.sauce));
  }
  return whole;
}

// Reads, draws and writes one slot's picture. A failure on the way is the slot's: its line
// goes with the slot's problems, and the other pictures are still drawn.
void MakePicture(Drawing& drawing, Slot& slot) {
  try {
    std::string whole;
    const std::string_view bytes = SlotBytes(drawing, slot, whole);
    Drawn drawn = DrawScreen(slot, bytes, drawing.fonts, slot.problems);
    slot.width = drawn.width;
    slot.height = drawn.height;
    WriteWholeFile(drawing.files, HostPathIn(drawing.places.out_absolute, slot.picture), drawn.png);
    slot.made = true;
    ++drawing.made;
  } catch (const RunFailure& failure) {
    slot.problems.push_back(failure.what());
  }
}

// Draws every named slot, saying each one's problems as it goes.
void DrawPictures(Drawing& drawing, Catalogue& catalogue) {
  for (Section& section : catalogue.sections) {
    for (Slot& slot : section.slots) {
      if (slot.picture.empty()) continue;
      drawing.progress.Step(slot);
      MakePicture(drawing, slot);
      if (!slot.made) drawing.failed = true;
      if (const std::vector<std::string> fonts = drawing.fonts.NewProblems(); !fonts.empty()) {
        drawing.progress.Break();
        for (const std::string& problem : fonts) Say(drawing.streams, problem);
        catalogue.problems.insert(catalogue.problems.end(), fonts.begin(), fonts.end());
        drawing.failed = true;
      }
      if (!slot.problems.empty()) drawing.progress.Break();
      for (const std::string& problem : slot.problems) Say(drawing.streams, problem);
    }
  }
  drawing.progress.Break();
}

// The whole preview; a failure that leaves nothing to be done comes out as a RunFailure.
int Preview(const std::vector<std::string>& arguments, const Streams& streams) {
  const Options options = ParseArguments(arguments);
  if (options.help) {
    streams.out << HelpText();
    return 0;
  }
  const Places places = FindPlaces(options, streams);
  FileSystem files(places.working);
  Catalogue catalogue;
  std::string source;
  if (places.bbs_mode) {
    const BulletinConfig config = ReadBbsConfig(files, places);
    CatalogueOptions catalogue_options;
    catalogue_options.all_notices = options.all_notices;
    catalogue_options.out_dir = places.out_absolute;
    catalogue = FindBbsScreens(files, config, catalogue_options);
    source = "the BBS in " + places.working;
  } else {
    catalogue = FindNamedFiles(files, options.names);
    source = "the files named";
  }
  MakeOutputFolder(places);
  for (const std::string& problem : catalogue.problems) Say(streams, problem);

  const size_t total = NamePictures(catalogue);
  Drawing drawing{files, places, streams, Progress(streams, total, options.quiet),
                  {},    {},     0,       catalogue.failed};
  DrawPictures(drawing, catalogue);

  const std::string page =
      GalleryHtml(catalogue, source, TimeText(SystemClock().Now()), drawing.sauces);
  const std::string index = HostPathIn(places.out_absolute, "index.html");
  WriteWholeFile(files, index, page);
  streams.out << "Gallery: " << index << " (" << drawing.made
              << (drawing.made == 1 ? " picture" : " pictures")
              << (drawing.failed ? ", with problems" : "") << ")\n";
  return drawing.failed ? 1 : 0;
}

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
  try {
    return Preview(arguments, streams);
  } catch (const RunFailure& failure) {
    Say(streams, failure.what());
    return 2;
  }
}

}  // namespace quorvane::preview
