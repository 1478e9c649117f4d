// What one run works on: its platform, the shared records that pass between the phases,
// the status screen, and the error handler in force.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/caller_record.h"
#include "inputs/bulletin_config.h"
#include "inputs/caller_info.h"
#include "newusers/new_user_record.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "run/error_handlers.h"
#include "run/status_screen.h"

namespace quorvane {

// The platform a run is given: files from its working directory, the console it draws
// on, the clock it takes its texts from, and how long it waits for another node.
struct RunPlatform {
  FileSystem& files;
  Console& console;
  Clock& clock;
  std::chrono::milliseconds lock_wait{60000};
};

struct RunState {
  explicit RunState(const RunPlatform& p) : platform(p), status(p.console) {}

  RunPlatform platform;
  StatusScreen status;
  BulletinConfig config;
  CallerInfo caller;
  CallerTable callers{};
  NewUserTable new_users{};
  std::string today_text;
  // The handler in force: installed by each file phase before it opens its first file,
  // in force until the next one is installed.
  const ErrorHandler* handler = &kConfigHandler;
  std::unique_ptr<LockFile> history_lock;
  // The caller's history record, made (its time read from the clock) just before the
  // run's record is written.
  CallerRecord newest;
  // The run's record (Quorvane.jnl) is on disk and the run's to remove at its end.
  bool own_record = false;
  // A record of a cut-off run is being finished: removed, like the run's own, when the run
  // ends through a handler.
  bool finishing_record = false;
  // The temporary files that the cut-off run being finished may have left, each with its
  // target (host paths): removed, too, when the run ends through a handler, unless its
  // target is missing (then it may be all there is of the target).
  std::vector<std::pair<std::string, std::string>> cut_off_temporaries;
  // The caller whose cut-off run this run finished first (the history's name, trimmed).
  std::string finished_earlier;
  // Why a cut-off run's record could not be read, when it was set aside.
  std::string set_aside_why;

  void Install(HandlerId id) { handler = &HandlerOf(id); }
  FileSystem& files() { return platform.files; }
  Clock& clock() { return platform.clock; }
};

}  // namespace quorvane
