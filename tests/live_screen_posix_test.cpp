// A failed run on a live 80x25 terminal, as the sysop watches it: the program's standard
// output (and standard error with it) on a pseudo-terminal, whose bytes a small terminal
// of the test's own turns back into the screen the sysop sees.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/bbs_dir.h"
#include "tests/support/startup_screen.h"

namespace quorvane::test {
namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

// A terminal of 80x25 cells as xterm keeps one: the cursor moves, the colours (SGR) and
// the clearing the console sends, text as UTF-8 with the wrap after column 80 deferred, CR,
// and LF that scrolls the screen up at the bottom row.
struct TerminalCell {
  std::string glyph = " ";
  bool blink = false;
  int foreground = 7;  // ANSI 0-7
};

class Terminal {
 public:
  using Cell = TerminalCell;

  void Feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      const unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        size_t end = i + 2;
        while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e)) ++end;
        if (end == bytes.size()) return;
        Control(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
      } else if (c == '\r') {
        column_ = 1;
        ++i;
      } else if (c == '\n') {
        LineFeed();
        ++i;
      } else if (c < 0x20 || c == 0x7f) {
        ++i;  // nothing else the console sends
      } else {
        size_t n = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
        Put(bytes.substr(i, n));
        i += n;
      }
    }
  }

  const Cell& At(int row, int column) const { return cells_[row - 1][column - 1]; }

  std::string Row(int row) const {
    std::string text;
    for (const Cell& cell : cells_[row - 1]) text += cell.glyph;
    return text;
  }

 private:
  void Control(const std::string& parameters, char command) {
    std::vector<int> numbers;
    std::stringstream in(parameters);
    for (std::string number; std::getline(in, number, ';');) {
      numbers.push_back(number.empty() || number[0] == '?' ? 0 : std::atoi(number.c_str()));
    }
    auto number = [&numbers](size_t k, int otherwise) {
      return k < numbers.size() && numbers[k] > 0 ? numbers[k] : otherwise;
    };
    switch (command) {
      case 'H':
        row_ = std::min(number(0, 1), kRows);
        column_ = std::min(number(1, 1), kColumns);
        break;
      case 'J':
        if (number(0, 0) == 2) cells_ = Blank();
        break;
      case 'm':
        if (numbers.empty()) numbers.push_back(0);
        for (int n : numbers) {
          if (n == 0) {
            blink_ = false;
            foreground_ = 7;
          } else if (n == 5) {
            blink_ = true;
          } else if (n >= 30 && n <= 37) {
            foreground_ = n - 30;
          }
        }
        break;
      default:
        break;
    }
  }

  void LineFeed() {
    if (row_ < kRows) {
      ++row_;
      return;
    }
    cells_.erase(cells_.begin());
    cells_.push_back(std::vector<Cell>(kColumns));
  }

  void Put(const std::string& glyph) {
    if (column_ > kColumns) {
      column_ = 1;
      LineFeed();
    }
    cells_[row_ - 1][column_ - 1] = Cell{glyph, blink_, foreground_};
    ++column_;
  }

  static std::vector<std::vector<Cell>> Blank() {
    return std::vector<std::vector<Cell>>(kRows, std::vector<Cell>(kColumns));
  }

  std::vector<std::vector<Cell>> cells_ = Blank();
  int row_ = 1;
  int column_ = 1;  // kColumns + 1 while the wrap is pending
  bool blink_ = false;
  int foreground_ = 7;
};

// A run of the program in `dir` on a new pseudo-terminal of 80x25: its standard input and
// output, and its standard error too unless `errors_file` names a file for it.
struct TerminalRun {
  std::string screen_bytes;
  int status = -1;  // as waitpid gives it
};

TerminalRun RunOnTerminal(const std::string& dir, const std::string& errors_file) {
  TerminalRun run;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return run;
  }
  const std::string slave_name = ptsname(master);
  struct winsize size = {};
  size.ws_row = kRows;
  size.ws_col = kColumns;
  ioctl(master, TIOCSWINSZ, &size);
  const std::string program =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / QUORVANE_BINARY).string();
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    const int slave = open(slave_name.c_str(), O_RDWR);
    if (slave < 0) _exit(126);
    dup2(slave, 0);
    dup2(slave, 1);
    if (errors_file.empty()) {
      dup2(slave, 2);
    } else {
      const int errors = open(errors_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (errors < 0) _exit(126);
      dup2(errors, 2);
    }
    if (chdir(dir.c_str()) != 0) _exit(126);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Everything the run writes, until the terminal is closed by its end; a run that is not
  // done in 30 seconds is killed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  char buffer[4096];
  for (;;) {
    struct pollfd ready = {master, POLLIN, 0};
    if (poll(&ready, 1, 100) > 0) {
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0) break;  // EIO: the run's side of the terminal is closed
      run.screen_bytes.append(buffer, static_cast<size_t>(got));
    } else if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      ADD_FAILURE() << "the run did not end within 30 seconds";
      break;
    }
  }
  waitpid(child, &run.status, 0);
  close(master);
  return run;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The handler's message goes into row 20 from column 2 in blinking red (colour 20), and
// what does not fit there runs on into row 21; the rest of the screen is the start-up
// screen. What failed and why is for the sysop's record: with standard error on the very
// terminal it would scroll the screen up by a row, so there it is left out, and it goes to
// standard error wherever that is apart from the screen.
TEST(LiveScreen, AFailedRunKeepsTheWholeFrameWithTheErrorBlinkingOnRow20) {
  const std::string kOtherFailure =
      "AN ERROR HAS OCCURED .....PLease make sure all files necessary are here and all paths "
      "are correct";
  const std::string kNoConfiguration =
      "ERROR...Quorvane.cfg is not in this directory please make sure it is here in the "
      "directory";
  const struct {
    const char* name;
    const char* configuration;  // nullptr: no Quorvane.cfg
    std::string message;
    bool errors_apart;  // standard error to a file, apart from the terminal
  } cases[] = {
      {"a Quorvane.cfg of one line", "x\r\n", kOtherFailure, false},
      {"no Quorvane.cfg", nullptr, kNoConfiguration, false},
      {"a Quorvane.cfg of one line, standard error to a file", "x\r\n", kOtherFailure, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BbsDir dir;
    if (c.configuration != nullptr) dir.Write("Quorvane.cfg", c.configuration);
    const std::string errors_file = c.errors_apart ? dir.Path("errors.txt") : "";
    const std::string before = TodayLine();
    const TerminalRun run = RunOnTerminal(dir.root(), errors_file);
    const std::string after = TodayLine();
    const int status = run.status;
    const bool exited_with_0 = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    EXPECT_TRUE(exited_with_0) << status;
    Terminal terminal;
    terminal.Feed(run.screen_bytes);

    // Rows 20 and 21 as the message leaves them: 79 characters from column 2, the rest
    // from column 1 of row 21, whose frame and spaces stay behind it.
    const std::string on_row_20 = c.message.substr(0, 79);
    const std::string on_row_21 = c.message.substr(79);
    std::string wanted_21 = on_row_21 + std::string(79 - on_row_21.size(), ' ') + "║";
    bool whole = false;
    for (const std::string& today : {before, after}) {
      std::array<std::string, 23> rows = StartupRows(today);
      rows[19] = "║" + on_row_20;
      rows[20] = wanted_21;
      bool same = true;
      for (int r = 1; r <= 23; ++r) same = same && terminal.Row(r) == rows[r - 1];
      if (same) whole = true;
    }
    if (!whole) {
      std::string shown;
      for (int r = 1; r <= kRows; ++r) shown += terminal.Row(r) + "\n";
      ADD_FAILURE() << "the screen is not the frame with the error on row 20:\n" << shown;
    }
    EXPECT_EQ(terminal.Row(24), std::string(80, ' '));
    EXPECT_EQ(terminal.Row(25), std::string(80, ' '));
    // The message alone blinks, in red.
    for (int r = 1; r <= kRows; ++r) {
      for (int col = 1; col <= kColumns; ++col) {
        const bool message =
            (r == 20 && col >= 2) || (r == 21 && col <= static_cast<int>(on_row_21.size()));
        const Terminal::Cell& cell = terminal.At(r, col);
        ASSERT_EQ(cell.blink, message) << "row " << r << ", column " << col;
        if (message) {
          ASSERT_EQ(cell.foreground, 1) << "row " << r << ", column " << col;
        }
      }
    }
    if (c.errors_apart) {
      const std::string errors = ReadAll(errors_file);
      EXPECT_EQ(errors.rfind("quorvane: ", 0), 0u) << errors;
      EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
  }
}

}  // namespace
}  // namespace quorvane::test
