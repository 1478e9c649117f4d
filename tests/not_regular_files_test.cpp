// Every file the program opens, put in place as something that is not a regular file (a
// FIFO, a link to a device that never ends, a socket): the run ends with the "other"
// message of the handler in force, on row 20, and never waits. Each run has a watchdog of
// 30 s that fails it when it hangs.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "run/error_handlers.h"
#include "tests/support/bbs_dir.h"
#include "tests/support/checks.h"
#include "tests/support/program.h"

namespace quorvane::test {
namespace {

// Each file a run of a new user who dropped carrier opens (with the exclude list
// consulted and every rendering on), with the handler in force when it is opened.
const struct {
  const char* path;
  const ErrorHandler* handler;
} kFiles[] = {
    {"Quorvane.cfg", &kConfigHandler},
    {"Tribbs.sys", &kDropFileHandler},
    {"Qvexclud.txt", &kExcludeListHandler},
    {"LOGS/callers.log", &kCallersLogHandler},
    {"Quorvane.lck", &kHistoryHandler},
    {"Quorvane.dat", &kHistoryHandler},
    {"SCREENS/LASTTEN.ans", &kHistoryHandler},
    {"SCREENS/LASTTEN.bbs", &kHistoryHandler},
    {"SCREENS/LASTTEN.rip", &kHistoryHandler},
    {"TEMPLATE/WELCOME.ANS", &kNewUserScreensHandler},
    {"TEMPLATE/WELCOME.ASC", &kNewUserScreensHandler},
    {"TEMPLATE/WELCOME.RIP", &kNewUserScreensHandler},
    {"SCREENS/12.ans", &kNewUserScreensHandler},
    {"SCREENS/12.bbs", &kNewUserScreensHandler},
    {"SCREENS/12.rip", &kNewUserScreensHandler},
    {"SCREENS/SYSOP.ans", &kNewUserScreensHandler},
    {"SCREENS/SYSOP.bbs", &kNewUserScreensHandler},
    {"TEMPLATE/DROP.ANS", &kDropCarrierScreensHandler},
    {"TEMPLATE/DROP.ASC", &kDropCarrierScreensHandler},
    {"TEMPLATE/DROP.RIP", &kDropCarrierScreensHandler},
    {"Quorvann.dat", &kDropCarrierScreensHandler},
    {"SCREENS/LASTNEW.ans", &kDropCarrierScreensHandler},
    {"SCREENS/LASTNEW.bbs", &kDropCarrierScreensHandler},
    {"SCREENS/LASTNEW.rip", &kDropCarrierScreensHandler},
};

void Prepare(const BbsDir& dir) {
  ConfigLines config;
  config[16] = "YES";
  DropLines drop;
  // Entries for today and tomorrow, so a run that passes midnight still finds its call.
  dir.Setup(config, drop,
            NewUserDroppedEntry("JOHN DOE", LogDate(0), 12) +
                NewUserDroppedEntry("JOHN DOE", LogDate(1), 1));
  dir.Write("Qvexclud.txt", "GUEST\r\n");
}

// The `length` characters on the console from row 20, column 2 on (going on into row 21),
// read from the run's snapshot: one UTF-8 glyph a cell.
std::string ShownAtRow20(const std::string& snapshot, size_t length) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(snapshot);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> cells;
    for (size_t i = 0; i < line.size();) {
      size_t n = 1;
      while (i + n < line.size() && (static_cast<unsigned char>(line[i + n]) & 0xC0) == 0x80) ++n;
      cells.push_back(line.substr(i, n));
      i += n;
    }
    cells.resize(80, " ");
    rows.push_back(cells);
  }
  rows.resize(25, std::vector<std::string>(80, " "));
  std::string shown;
  for (size_t cell = 1; cell <= length; ++cell) shown += rows[19 + cell / 80][cell % 80];
  return shown;
}

// Makes the program meet, at `path` of `dir`, something that is not a regular file.
using Maker = bool (*)(const std::string& path);

bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0666) == 0; }

bool MakeDeviceLink(const std::string& path) { return ::symlink("/dev/zero", path.c_str()) == 0; }

bool MakeSocket(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
  std::copy(path.begin(), path.end(), address.sun_path);
  // Bound, and nobody listening once the descriptor is closed.
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

void EveryFileRefused(const char* kind, Maker make) {
  std::chrono::steady_clock::duration longest{};
  for (const auto& file : kFiles) {
    SCOPED_TRACE(file.path);
    BbsDir dir;
    Prepare(dir);
    dir.Remove(file.path);
    ASSERT_TRUE(make(dir.Path(file.path)));
    const auto type = std::filesystem::symlink_status(dir.Path(file.path)).type();

    const std::string output = dir.Path("run-output.txt");
    const auto start = std::chrono::steady_clock::now();
    test::Process run = test::StartProgram(QUORVANE_BINARY, dir.root(), output);
    test::ProgramEnd end;
    ASSERT_TRUE(test::WaitWithin(run, std::chrono::seconds(30), &end))
        << "the run hung on a " << kind << " and was killed after 30 s";
    longest = std::max(longest, std::chrono::steady_clock::now() - start);

    ASSERT_TRUE(end.ExitedWith(0)) << end;
    const std::string_view message = file.handler->Message(FailureKind::kOther);
    EXPECT_EQ(ShownAtRow20(dir.Read("run-output.txt"), message.size()), message)
        << dir.Read("run-output.txt");
    EXPECT_EQ(std::filesystem::symlink_status(dir.Path(file.path)).type(), type)
        << "the " << kind << " was replaced";
    EXPECT_EQ(TemporaryFiles(dir.root()), std::vector<std::string>{});
  }
  std::cout << "[ refused  ] a " << kind << " in place of each of " << std::size(kFiles)
            << " files: the longest run took "
            << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count() << " ms\n";
}

TEST(NotRegularFiles, FifoInPlaceOfEachFileEndsTheRunWithItsMessage) {
  EveryFileRefused("FIFO", MakeFifo);
}

TEST(NotRegularFiles, DeviceInPlaceOfEachFileEndsTheRunWithItsMessage) {
  EveryFileRefused("character device", MakeDeviceLink);
}

TEST(NotRegularFiles, SocketInPlaceOfEachFileEndsTheRunWithItsMessage) {
  EveryFileRefused("socket", MakeSocket);
}

}  // namespace
}  // namespace quorvane::test
