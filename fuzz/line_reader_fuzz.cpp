// Any bytes as a text file, read line by line both ways the line reader offers: every
// line must be what the line rule gives, and the reader must come to the file's end.
// The file is also read as the log search reads it, a skip before every read: the lines
// read are lines of the file in their order, and each line passed over begins with
// neither text. The texts are a log-on line's head and two line heads of the file. All
// of it is done with each way the searches can run on this processor (byte loops, SSE2,
// AVX2, NEON).
//
// Inputs whose first byte is 0xF0 or above are read once more behind filler bytes that
// put the reader's block boundary at the input offset their second byte gives, so that a
// CR, LF, NUL or Ctrl-Z on either side of a refill is exercised, within one long line or
// after hundreds of short ones that a skip passes over.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "common/line_reader.h"
#include "fuzz/fuzz_support.h"
#include "platform/byte_search_paths.h"
#include "platform/failure.h"

namespace quorvane::fuzzing {
namespace {

constexpr char kFileName[] = "INPUT.TXT";

// Checks that hold of every line whatever the file held.
void CheckLineShape(const std::string& line, std::string_view file, size_t index) {
  auto broken = [&line, index](const char* what) {
    Broken("line " + std::to_string(index + 1) + " \"" + Visible(line) + "\" " + what);
  };
  if (line.find('\0') != std::string::npos) broken("holds a NUL");
  if (line.find('\x1a') != std::string::npos) broken("holds a Ctrl-Z");
  // A CR stays in a line only right after a LF of that line.
  for (size_t at = line.find('\r'); at != std::string::npos; at = line.find('\r', at + 1)) {
    if (at == 0 || line[at - 1] != '\n') broken("holds a CR not right after a LF");
  }
  if (line.size() > file.size()) broken("is longer than the file");
}

struct ReadResult {
  std::vector<std::string> lines;
  size_t total = 0;
};

// Reads every line with ReadLine() (whole) or ReadLine(sink) (streamed); checks that the
// reader ends, that a read at its end fails, and that AtEnd does not move the reader.
ReadResult ReadAll(FileSystem& fs, std::string_view file, bool streamed) {
  LineReader reader(InputFile(fs, kFileName), kFileName);
  ReadResult result;
  // Every line takes at least one byte of the file, so a reader that goes on longer hangs.
  const size_t most_lines = file.size() + 1;
  while (!reader.AtEnd()) {
    if (reader.AtEnd()) Broken("AtEnd changed its answer without a read");
    std::string line;
    if (streamed) {
      reader.ReadLine([&line, &file](std::string_view piece) {
        if (piece.size() > file.size()) Broken("a streamed piece is longer than the file");
        line.append(piece);
      });
    } else {
      line = reader.ReadLine();
    }
    CheckLineShape(line, file, result.lines.size());
    result.total += line.size();
    if (result.total > file.size()) Broken("the lines hold more bytes than the file");
    result.lines.push_back(std::move(line));
    if (result.lines.size() > most_lines) Broken("more lines than bytes: the reader does not end");
  }
  bool failed = false;
  try {
    reader.ReadLine();
  } catch (const RunFailure& failure) {
    failed = failure.kind() == FailureKind::kOther;
  }
  if (!failed) Broken("a read at the end of the file did not fail with kOther");
  if (!reader.AtEnd()) Broken("the reader left its end after a failed read");
  reader.Close();
  return result;
}

bool BeginsWith(const std::string& line, std::string_view text) {
  return line.compare(0, text.size(), text) == 0;
}

// Reads `file` as the log search does, SkipLinesNotStartingWith(first, second) before
// each streamed read, and holds what it reads against `expected`, the file's lines.
void CheckSkips(FileSystem& fs, const std::vector<std::string>& expected, std::string_view first,
                std::string_view second) {
  const std::string texts =
      " skipping to \"" + Visible(first) + "\" or \"" + Visible(second) + "\"";
  auto may_stop_at = [&](size_t i) {
    return BeginsWith(expected[i], first) || BeginsWith(expected[i], second);
  };
  LineReader reader(InputFile(fs, kFileName), kFileName);
  size_t next = 0;  // the index in `expected` of the next line not yet passed
  for (;;) {
    reader.SkipLinesNotStartingWith(first, second);
    if (reader.AtEnd()) break;
    std::string line;
    reader.ReadLine([&line](std::string_view piece) { line.append(piece); });
    // The line read is the next line or one after lines the skip could pass over.
    size_t at = next;
    while (at < expected.size() && expected[at] != line && !may_stop_at(at)) ++at;
    if (at == expected.size() || expected[at] != line) {
      Broken("after line " + std::to_string(next) + texts + ", read \"" + Visible(line) +
             "\", not a line of the file that may follow");
    }
    next = at + 1;
  }
  for (size_t i = next; i < expected.size(); ++i) {
    if (may_stop_at(i)) {
      Broken(texts + ": line " + std::to_string(i + 1) + " \"" + Visible(expected[i]) +
             "\" was passed over to the end of the file");
    }
  }
  reader.Close();
}

// Up to `length` bytes from the start of line `index` (counted round the lines).
std::string LineHead(const std::vector<std::string>& lines, size_t index, size_t length) {
  if (lines.empty()) return "x";
  return lines[index % lines.size()].substr(0, length);
}

// Reads `file` both ways and holds the lines against `expected`, with the searches run
// the way the fastest path of the processor runs them.
void CheckFileOnce(FileSystem& fs, const std::string& file,
                   const std::vector<std::string>& expected) {
  const ReadResult whole = ReadAll(fs, file, /*streamed=*/false);
  const ReadResult streamed = ReadAll(fs, file, /*streamed=*/true);
  if (whole.lines != streamed.lines) Broken("ReadLine() and ReadLine(sink) give other lines");

  const size_t count = std::min(expected.size(), whole.lines.size());
  for (size_t i = 0; i < count; ++i) {
    if (whole.lines[i] != expected[i]) {
      Broken("line " + std::to_string(i + 1) + " is \"" + Visible(whole.lines[i]) +
             "\", the line rule gives \"" + Visible(expected[i]) + "\"");
    }
  }
  if (whole.lines.size() != expected.size()) {
    Broken("the reader gives " + std::to_string(whole.lines.size()) + " lines, the line rule " +
           std::to_string(expected.size()));
  }

  CheckSkips(fs, expected, "JOHN DOE logged on at", "JD logged on at");
  const size_t n = file.size();
  const auto byte = [&file, n](size_t at) { return static_cast<unsigned char>(file[at % n]); };
  if (n > 0) {
    CheckSkips(fs, expected, LineHead(expected, n, 1 + byte(n - 1) % 24),
               LineHead(expected, n / 3, 1 + byte(n / 2) % 24));
  }
}

// CheckFileOnce with each way the line reader's searches can run on this processor.
void CheckFile(FileSystem& fs, const BbsDir& dir, const std::string& file,
               const std::vector<std::string>& expected) {
  dir.Write(kFileName, file);
  for (const byte_search_paths::Path path : byte_search_paths::Available()) {
    byte_search_paths::ScopedPath use(path);
    CheckFileOnce(fs, file, expected);
  }
}

}  // namespace

void TestOneInput(std::string_view bytes) {
  FuzzDirectory& directory = Directory();
  FileSystem& fs = directory.fs;
  const BbsDir& dir = directory.dir;
  const std::string input(bytes);
  const size_t size = input.size();
  const auto data = [&input](size_t at) { return static_cast<unsigned char>(input[at]); };
  std::vector<std::string> expected;
  for (ModelLine& line : ModelLines(input)) expected.push_back(std::move(line.text));
  CheckFile(fs, dir, input, expected);
  if (size >= 2 && data(0) >= 0xF0) {
    // Filler bytes that end where the block boundary is to fall in the input: one long
    // run of 'x' (an even first byte), or lines of 1022 'x' and CR LF ending in a run of
    // 'x' (an odd one). After a CR LF the rule stands as at the start of a file, and 'x'
    // is a byte it does not look at, so the filler's own lines come first and its last
    // run of 'x' (if any) begins the input's first line.
    const size_t length = LineReader::kBlockSize - data(1);
    const size_t line_length = (data(0) & 1) != 0 ? 1024 : length + 1;
    std::string filler;
    std::vector<std::string> lines;
    while (filler.size() + line_length <= length) {
      filler += std::string(line_length - 2, 'x') + "\r\n";
      lines.emplace_back(line_length - 2, 'x');
    }
    const std::string run(length - filler.size(), 'x');
    filler += run;
    if (!run.empty()) {
      if (expected.empty()) expected.emplace_back();
      expected.front().insert(0, run);
    }
    lines.insert(lines.end(), expected.begin(), expected.end());
    CheckFile(fs, dir, filler + input, lines);
  }
}

}  // namespace quorvane::fuzzing
