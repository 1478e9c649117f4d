// What one run works on: its platform, the shared records that pass between the phases,
// and the error handler in force.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "callers/caller_record.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "run/bulletin_config.h"
#include "run/caller_info.h"
#include "run/error_handlers.h"

namespace quorvane {

// The platform a run is given: files from its working directory, the console it draws
// on, the clock it takes its texts from, and how long it waits for another node.
struct RunPlatform {
  FileSystem& files;
  Console& console;
  Clock& clock;
  std::chrono::milliseconds lock_wait{60000};
};

// Console colours of the status screen.
inline constexpr int kBlue = 1;
inline constexpr int kLightCyan = 11;
inline constexpr int kYellow = 14;
inline constexpr int kBrightWhite = 15;
inline constexpr int kBlinkingRed = 20;

struct RunState {
  explicit RunState(const RunPlatform& p) : platform(p) {}

  RunPlatform platform;
  BulletinConfig config;
  CallerInfo caller;
  CallerTable callers{};
  std::string today_text;
  const ErrorHandler* handler = nullptr;
  std::unique_ptr<LockFile> history_lock;

  void Install(const ErrorHandler& h) { handler = &h; }
  FileSystem& files() { return platform.files; }
  Console& console() { return platform.console; }
  Clock& clock() { return platform.clock; }

  // A console line: `text` from `column` of `row` (progress lines start in column 2),
  // then a line end.
  void ShowLine(int row, std::string_view text, int column = 2) {
    console().MoveTo(row, column);
    console().Write(text);
    console().LineEnd();
  }
};

}  // namespace quorvane
