// Any bytes as a whole BBS directory, then one complete run in it, in-process, with a
// fixed clock and no wait for the node lock. The run must always return, and leave no
// temporary file and no open descriptor behind.
//
// The input is cut at each "~QV~" into the files of the directory, in this order (a file
// whose part is absent is missing):
//   Quorvane.cfg, Tribbs.sys, Qvexclud.txt, LOGS/callers.log, Quorvane.dat, Quorvann.dat,
//   the welcome templates (TEMPLATE/Welcome.ans, .asc, .rip), the dropped-carrier
//   templates (TEMPLATE/DropCarr.ans, .asc, .rip).
// SCREENS/, LOGS/ and TEMPLATE/ always exist. QUORVANE_FUZZ_SHOW=1 prints the status
// screen each run ends with, to see what a reproducer does.
//
// Every configured piece that goes into a path (ScreenDir, LogDir, the base names, the
// template entries, the drop file's user number) stays fuzzed while it is a plain name;
// one that holds a separator or a drive colon is replaced by one of a few values that
// stay inside the directory, so no fuzzed path ever reaches outside it. The replacement
// keeps the line's place in the file and every other byte.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/line_reader.h"
#include "fuzz/fuzz_support.h"

namespace quorvane::fuzzing {
namespace {

constexpr std::string_view kDelimiter = "~QV~";

// The values a path piece may take when it holds a separator or a colon; each keeps
// every path the run builds with it inside the directory.
struct PathLine {
  int line;
  std::vector<std::string> safe;
};

const std::vector<PathLine>& ConfigPathLines() {
  static const std::vector<std::string> kTemplates = {
      "TEMPLATE\\WELCOME.ANS",  "TEMPLATE\\WELCOME.ASC",
      "TEMPLATE\\WELCOME.RIP",  "TEMPLATE\\DROPCARR.ANS",
      "TEMPLATE\\DROPCARR.ASC", "TEMPLATE\\DROPCARR.RIP",
      "template/dropcarr.rip",  "TEMPLATE\\MISSING.ANS",
      "NOSUCH\\WELCOME.ANS",    "TEMPLATE\\",
  };
  static const std::vector<std::string> kBaseNames = {"LASTTEN", "", "NONE", "none", ".", ".."};
  static const std::vector<PathLine> lines = {
      {3,
       {"SCREENS\\", "", "screens/", "SCREENS", ".\\SCREENS\\", "SCREENS\\\\", "NOSUCH\\",
        "SCREENS\\..\\SCREENS\\", "TEMPLATE\\"}},
      {4, {"LOGS\\", "", "logs/", "LOGS", ".\\LOGS\\", "NOSUCH\\", "LOGS\\callers.log\\"}},
      {5, kBaseNames},
      {9, kBaseNames},
      {10, kTemplates},
      {11, kTemplates},
      {12, kTemplates},
      {13, kTemplates},
      {14, kTemplates},
      {15, kTemplates},
      {18, kBaseNames},
  };
  return lines;
}

const std::vector<PathLine>& DropFilePathLines() {
  static const std::vector<PathLine> lines = {{1, {"12", "", ".", "..", "215"}}};
  return lines;
}

bool IsPlainName(std::string_view value) {
  return value.find_first_of("/\\:") == std::string_view::npos;
}

bool IsSafe(const std::string& value, const PathLine& rule) {
  if (IsPlainName(value)) return true;
  for (const std::string& safe : rule.safe) {
    if (value == safe) return true;
  }
  return false;
}

// `file` with each unsafe path line's bytes replaced by a safe value, chosen by the
// bytes it replaces. Lines are cut as the line reader cuts them, so the line end and
// every other line stay as they were.
std::string MakeSafe(const std::string& file, const std::vector<PathLine>& rules) {
  const std::vector<ModelLine> lines = ModelLines(file);
  std::string out = file;
  for (auto rule = rules.rbegin(); rule != rules.rend(); ++rule) {
    const size_t index = static_cast<size_t>(rule->line - 1);
    if (index >= lines.size() || IsSafe(lines[index].text, *rule)) continue;
    const ModelLine& line = lines[index];
    size_t pick = 0;
    for (char c : line.text) pick += static_cast<unsigned char>(c);
    out.replace(line.begin, line.end - line.begin, rule->safe[pick % rule->safe.size()]);
  }
  return out;
}

// Reads `name` as the run will and stops the input when a path line is still unsafe:
// that would mean the line reader cuts lines differently from the line rule.
void CheckSafe(FileSystem& fs, const BbsDir& dir, const std::string& name,
               const std::vector<PathLine>& rules) {
  if (!dir.Exists(name)) return;
  LineReader reader(InputFile(fs, name), name);
  for (int line = 1; !reader.AtEnd(); ++line) {
    const std::string value = reader.ReadLine();
    for (const PathLine& rule : rules) {
      if (rule.line == line && !IsSafe(value, rule)) {
        Broken(name + " line " + std::to_string(line) + " \"" + Visible(value) +
               "\" is not the line the line rule cuts there");
      }
    }
    if (line > rules.back().line) break;
  }
  reader.Close();
}

std::vector<std::string> SplitParts(std::string_view input) {
  std::vector<std::string> parts;
  for (;;) {
    const size_t at = input.find(kDelimiter);
    parts.emplace_back(input.substr(0, at));
    if (at == std::string_view::npos) break;
    input.remove_prefix(at + kDelimiter.size());
  }
  return parts;
}

void WriteDirectory(const BbsDir& dir, const std::vector<std::string>& parts) {
  dir.MakeDir("SCREENS");
  dir.MakeDir("LOGS");
  dir.MakeDir("TEMPLATE");
  static const std::vector<std::vector<std::string>> kFiles = {
      {"Quorvane.cfg"},
      {"Tribbs.sys"},
      {"Qvexclud.txt"},
      {"LOGS/callers.log"},
      {"Quorvane.dat"},
      {"Quorvann.dat"},
      {"TEMPLATE/Welcome.ans", "TEMPLATE/Welcome.asc", "TEMPLATE/Welcome.rip"},
      {"TEMPLATE/DropCarr.ans", "TEMPLATE/DropCarr.asc", "TEMPLATE/DropCarr.rip"},
  };
  for (size_t i = 0; i < parts.size() && i < kFiles.size(); ++i) {
    std::string bytes = parts[i];
    if (i == 0) bytes = MakeSafe(bytes, ConfigPathLines());
    if (i == 1) bytes = MakeSafe(bytes, DropFilePathLines());
    for (const std::string& name : kFiles[i]) dir.Write(name, bytes);
  }
}

}  // namespace

void TestOneInput(std::string_view input) {
  FuzzDirectory& directory = Directory();
  const BbsDir& dir = directory.dir;
  EmptyDirectory(dir.root());
  WriteDirectory(dir, SplitParts(input));
  CheckSafe(directory.fs, dir, "Quorvane.cfg", ConfigPathLines());
  CheckSafe(directory.fs, dir, "Tribbs.sys", DropFilePathLines());

  const LeftBehind left_behind(dir);
  const test::RunResult result = dir.Run(test::TestNow(), /*lock_wait_ms=*/0);
  // To see what a run of one input showed: QUORVANE_FUZZ_SHOW=1 inputs_fuzz FILE
  static const bool show = std::getenv("QUORVANE_FUZZ_SHOW") != nullptr;
  if (show) std::fprintf(stderr, "%s\n", result.console.Snapshot().c_str());
  left_behind.Check("the run: ");
}

}  // namespace quorvane::fuzzing
