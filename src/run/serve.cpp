/*
 * Answers calls left as files in the served folders, one at a time on one thread. Serve builds a
 * Server, whose Start locks every folder and clears leftovers before the polling begins; each look
 * then lists a folder, drops old answers and serves the requests found. A request is taken under
 * another name before it is read, and keeps that name until the run is over and its answer
 * written. What has to last between looks is held per folder in memory, so the numbers answered
 * are forgotten when the server ends.
 */
#include "run/serve.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "platform/bridge_folder.h"
#include "platform/console.h"
#include "platform/server_process.h"
#include "run/dos_bridge.h"
#include "run/run_sequence.h"

namespace quorvane {
namespace {

// Numbers of a folder's calls that are kept to tell a stale request by.
constexpr size_t kAnsweredKept = 256;

std::string LogTime(const ClockReading& now) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day,
                now.hour, now.minute, now.second);
  return text;
}

std::string HowItEnded(const RunOutcome& outcome) {
  switch (outcome.end) {
    case RunOutcome::End::kCompleted:
      return "completed";
    case RunOutcome::End::kExcluded:
      return "the caller is on the exclude list, nothing changed";
    case RunOutcome::End::kNoCallToday:
      return "no log-on of the caller today, nothing changed";
    case RunOutcome::End::kFailed:
      return "failed: " + outcome.failure_detail;
  }
  return "?";
}

}  // namespace

struct Server::Folder {
  Folder(const std::string& path, const DriveLookup& drives)
      : files(path), lock_files(path, drives) {}

  BridgeFolder files;
  FileSystem lock_files;  // the server lock's own
  // Declared after lock_files, so it is destroyed first, while the file system it was acquired on
  // still exists.
  std::unique_ptr<LockFile> lock;
  std::deque<std::string> answered;  // the numbers of the calls answered, newest last
  struct Answer {
    std::string name;
    std::chrono::steady_clock::time_point written;
  };
  std::vector<Answer> uncollected;  // answers written and not yet seen gone
  // The result of the last look, so that a folder that stays unreadable is logged at the change
  // and not at every poll.
  bool readable = true;
};

Server::Server(ServeSettings settings, Clock& clock, std::ostream& log)
    : settings_(std::move(settings)), clock_(clock), log_(log) {
  if (settings_.folders.empty()) settings_.folders.push_back(".");
}

// Stands here because the unique_ptrs need Folder complete to destroy it, and the header only
// declares it.
Server::~Server() = default;

void Server::Log(const Folder& folder, const std::string& text) {
  log_ << LogTime(clock_.Now()) << " " << folder.files.path() << ": " << text << "\n";
  log_.flush();
}

bool Server::Start(std::string* error) {
  // Kept local until every lock is held: a return in the middle destroys the list and with it the
  // locks already taken.
  std::vector<std::unique_ptr<Folder>> folders;
  for (const std::string& path : settings_.folders) {
    auto folder = std::make_unique<Folder>(path, settings_.drives);
    try {
      folder->lock =
          LockFile::Acquire(folder->lock_files, kServerLockName, std::chrono::milliseconds(0));
    } catch (const std::exception& e) {
      *error = "cannot serve " + path + ": " + e.what();
      return false;
    }
    if (!folder->lock) {
      *error = "cannot serve " + path + ": another quorvane --serve serves it (its " +
               std::string(kServerLockName) + " is locked)";
      return false;
    }
    folders.push_back(std::move(folder));
  }
  folders_ = std::move(folders);
  // Only now, with all the locks held, can a half-done file be known to belong to no living
  // server.
  for (auto& folder : folders_) {
    std::vector<std::string> names;
    try {
      names = folder->files.List();
    } catch (const std::exception& e) {
      Log(*folder, std::string("cannot read the folder: ") + e.what());
      folder->readable = false;
      continue;
    }
    for (const std::string& name : names) {
      const auto bridge = ParseBridgeName(name);
      // Requests and finished answers stay: a request is served at the first look, and QVCALL may
      // still come for an answer.
      if (!bridge ||
          (bridge->kind != BridgeFile::kTaken && bridge->kind != BridgeFile::kAnswerBeingWritten)) {
        continue;
      }
      if (folder->files.Remove(name)) {
        Log(*folder, name + " was left by a server that ended in the middle of a call; removed");
      }
    }
  }
  return true;
}

void Server::PollOnce(const std::function<bool()>& stop) {
  for (auto& folder : folders_) {
    if (stop && stop()) return;
    Look(*folder, stop);
  }
}

void Server::ServeUntil(const std::function<bool()>& stop) {
  while (!stop()) {
    PollOnce(stop);
    // Asked again so that the end does not wait out one more poll.
    if (stop()) break;
    std::this_thread::sleep_for(settings_.poll);
  }
}

void Server::Look(Folder& folder, const std::function<bool()>& stop) {
  std::vector<std::string> names;
  try {
    names = folder.files.List();
  } catch (const std::exception& e) {
    if (folder.readable) {
      Log(folder, std::string("cannot read the folder, it is looked at again: ") + e.what());
    }
    folder.readable = false;
    return;
  }
  if (!folder.readable) Log(folder, "the folder can be read again");
  folder.readable = true;
  RemoveUncollected(folder);
  for (const std::string& name : names) {
    const auto bridge = ParseBridgeName(name);
    if (!bridge || bridge->kind != BridgeFile::kRequest) continue;
    // Caught per request, so one that fails does not keep the others in the list from being
    // served.
    try {
      ServeRequest(folder, name);
    } catch (const std::exception& e) {
      Log(folder, name + ": " + e.what());
    }
    if (stop && stop()) return;
  }
}

void Server::ServeRequest(Folder& folder, const std::string& request) {
  // Look has parsed this name already, so there is a value; another caller would have to check
  // first.
  const BridgeName name = *ParseBridgeName(request);
  const std::string taken = BridgeFileName(name, BridgeFile::kTaken);
  if (!folder.files.Take(request, taken)) return;  // gone: another has it

  bool bigger = false;
  std::string bytes;
  try {
    // Reads no more than the limit, so a huge file costs no memory; `bigger` tells that there was
    // more.
    bytes = folder.files.ReadAtMost(taken, kRequestLimit, &bigger);
  } catch (const std::exception& e) {
    folder.files.Remove(taken);
    Log(folder, request + " cannot be read (" + e.what() + "); removed, no answer");
    return;
  }
  switch (CheckRequest(name, bytes, bigger)) {
    case RequestCheck::kValid:
      break;
    case RequestCheck::kMalformed:
      folder.files.Remove(taken);
      Log(folder, request + " is not a request of QVCALL; removed, no answer");
      return;
    case RequestCheck::kOversized:
      folder.files.Remove(taken);
      Log(folder, request + " holds more than " + std::to_string(kRequestLimit) +
                      " bytes, no request of QVCALL does; removed, no answer");
      return;
  }
  // Comes after the check, which ties the number in the file's name to the one in its text.
  if (std::find(folder.answered.begin(), folder.answered.end(), name.number) !=
      folder.answered.end()) {
    folder.files.Remove(taken);
    Log(folder, request + " is stale: call " + name.number +
                    " has been answered already; removed, no answer");
    return;
  }

  // The one normal run, in the folder.
  Console console;
  // Files and console are new for each call, so nothing drawn or opened in one run reaches the
  // next.
  FileSystem files(folder.files.path(), settings_.drives);
  const RunOutcome outcome = RunQuorvane(RunPlatform{files, console, clock_, settings_.lock_wait});
  const int exit_status = 0;  // the status every run ends with

  // Noted before the answer is written: if that fails, the same number still starts no second run.
  // At 257 numbers the oldest goes, and would be served again.
  folder.answered.push_back(name.number);
  if (folder.answered.size() > kAnsweredKept) folder.answered.pop_front();
  const std::string caller =
      outcome.caller.empty() ? "no caller read" : "\"" + Cp437Text(outcome.caller) + "\"";
  const std::string answer = BridgeFileName(name, BridgeFile::kAnswer);
  try {
    // QVCALL looks for the final name, so the bytes are first written under another, and a
    // half-written answer is not taken for a whole one.
    folder.files.WriteWhole(BridgeFileName(name, BridgeFile::kAnswerBeingWritten), answer,
                            AnswerBytes(name.number, exit_status, console));
  } catch (const std::exception& e) {
    folder.files.Remove(taken);
    Log(folder, "call " + name.number + " of " + caller + ": " + HowItEnded(outcome) +
                    "; the answer cannot be written: " + e.what());
    return;
  }
  // Goes after the answer: should the server die before this, the taken file is what the next
  // Start finds and clears away.
  folder.files.Remove(taken);
  folder.uncollected.push_back({answer, std::chrono::steady_clock::now()});
  Log(folder, "call " + name.number + " of " + caller + ": " + HowItEnded(outcome));
}

void Server::RemoveUncollected(Folder& folder) {
  const auto now = std::chrono::steady_clock::now();
  auto& answers = folder.uncollected;
  for (auto it = answers.begin(); it != answers.end();) {
    // Taken as there when the look fails, so an error does not drop the entry; its age is still
    // checked.
    bool there = true;
    try {
      there = folder.files.Holds(it->name);
    } catch (const std::exception&) {
      // Looked at again next time.
    }
    if (!there) {
      it = answers.erase(it);
    } else if (now - it->written >= settings_.uncollected) {
      folder.files.Remove(it->name);
      Log(folder, it->name + " was not taken by QVCALL (it gave up waiting); removed");
      it = answers.erase(it);
    } else {
      ++it;
    }
  }
}

int Serve(const std::vector<std::string>& folders, std::ostream& out, std::ostream& errors) {
  ServerProcess process;
  SystemClock clock;
  ServeSettings settings;
  settings.folders = folders;
  Server server(settings, clock, out);
  std::string error;
  if (!server.Start(&error)) {
    errors << "quorvane --serve: " << error << "\n";
    errors.flush();
    return 1;
  }
  const std::vector<std::string>& served =
      folders.empty() ? std::vector<std::string>{"."} : folders;
  for (const std::string& folder : served) {
    out << LogTime(clock.Now()) << " " << folder << ": served for QVCALL\n";
  }
  out.flush();
  server.ServeUntil([&process] { return process.EndAsked(); });
  // True at this point: the runs happen inside ServeUntil on this thread, so its return means the
  // last one is finished.
  out << LogTime(clock.Now()) << " asked to end; no run in flight, ending\n";
  out.flush();
  return 0;
}

}  // namespace quorvane
