#include "serve/serve.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "common/file_names.h"
#include "inputs/drop_file.h"
#include "platform/bridge_folder.h"
#include "platform/console.h"
#include "platform/folder_watch.h"
#include "platform/server_process.h"

namespace quorvane {
namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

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

std::string CallerText(const std::string& caller) {
  return caller.empty() ? "no caller read" : "\"" + Cp437Text(caller) + "\"";
}

// The request's bytes but its heartbeat: what tells one call from another of one number.
std::string Identity(const std::string& bytes) {
  std::string identity = bytes;
  identity.erase(kHeartbeatOffset, 2);
  return identity;
}

}  // namespace

FileSystem::StandIn DropFileStandIn(const Request& request) {
  FileSystem::StandIn stand_in;
  stand_in.name = std::string(kDropFileName);
  switch (request.drop_state) {
    case kDropBytes:
      stand_in.kind = FileSystem::StandIn::Kind::kBytes;
      stand_in.bytes = request.drop_file;
      break;
    case kDropNone:
      stand_in.kind = FileSystem::StandIn::Kind::kMissing;
      break;
    default:
      stand_in.kind = FileSystem::StandIn::Kind::kUnreadable;
      stand_in.detail =
          "DOS could not open it (DOS error " + std::to_string(request.dos_error) + ")";
      break;
  }
  return stand_in;
}

// What the server knows of one served folder; used by its own thread only.
struct Server::Folder {
  Folder(const std::string& path, const DriveLookup& drives, FileOperationObserver* observer)
      : files(path, observer), lock_files(path, drives, observer) {}

  BridgeFolder files;
  FileSystem lock_files;  // the server lock's own
  std::unique_ptr<LockFile> lock;
  bool readable = true;
  bool serving = true;     // false once another server holds the folder's lock
  bool first_look = true;  // no look yet since the start, or since the folder came back
  bool watch_again = false;  // the folder came back: a new watch of its changes
  SteadyTime last_look;
  std::set<std::string> requests_seen;  // the request names at the last look

  // A request being watched: its heartbeat, and whether its QVCALL is known to be there.
  struct Watch {
    std::string identity;
    std::uint16_t heartbeat = 0;
    SteadyTime last_change;
    bool alive = false;
    bool answered = false;
  };
  std::map<std::string, Watch> watched;  // by number
  std::map<std::string, SteadyTime> lone_since;  // a name without its request, since when
  std::set<std::string> refused;  // names logged once as left alone
};

// The files of one number found at a look.
struct Server::Call {
  std::optional<BridgeName> number_taken, being_written, request, taken, taken_being_written,
      answer_being_written, answer;
  bool request_is_file = true, taken_is_file = true;
};

Server::Server(ServeSettings settings, Clock& clock, std::function<void(std::string_view)> log)
    : settings_(std::move(settings)), clock_(clock), log_(std::move(log)) {
  if (settings_.folders.empty()) settings_.folders.push_back(".");
}

Server::~Server() = default;

void Server::Log(const Folder& folder, const std::string& text) {
  std::lock_guard<std::mutex> hold(log_mutex_);
  log_(LogTime(clock_.Now()) + " " + folder.files.path() + ": " + text + "\n");
}

void Server::Start() {
  std::vector<std::unique_ptr<Folder>> folders;
  std::vector<std::string> canonical;
  std::vector<std::string> served;  // as named, once each
  for (const std::string& path : settings_.folders) {
    const std::string same = CanonicalHostPath(path);
    if (std::find(canonical.begin(), canonical.end(), same) != canonical.end()) {
      std::lock_guard<std::mutex> hold(log_mutex_);
      log_(LogTime(clock_.Now()) + " " + path + ": named more than once; served once\n");
      continue;
    }
    canonical.push_back(same);
    auto folder = std::make_unique<Folder>(path, settings_.drives, settings_.observer);
    try {
      folder->lock =
          LockFile::Acquire(folder->lock_files, kServerLockName, std::chrono::milliseconds(0));
    } catch (const RunFailure& e) {
      Fail(FailureKind::kOther, "cannot serve " + path + ": " + e.what());
    }
    if (!folder->lock) {
      Fail(FailureKind::kOther, "cannot serve " + path +
                                    ": another quorvane --serve serves it (its " +
                                    std::string(kServerLockName) + " is locked)");
    }
    folders.push_back(std::move(folder));
    served.push_back(path);
  }
  folders_ = std::move(folders);
  for (auto& folder : folders_) {
    bool has_config = false;
    try {
      has_config = folder->lock_files.FileExists(std::string(kConfigFileName));
    } catch (const std::exception&) {
      // Not a file: the runs say so.
    }
    if (!has_config) {
      Log(*folder, "warning: there is no " + std::string(kConfigFileName) +
                       " in this folder; every call here fails until it is there");
    }
  }
  for (const std::string& path : served) {
    log_(LogTime(clock_.Now()) + " " + path + ": served for QVCALL\n");
  }
}

void Server::PollOnce(const std::function<bool()>& stop) {
  for (auto& folder : folders_) {
    if (stop && stop()) return;
    Look(*folder, stop);
  }
}

void Server::ServeUntil(const std::function<bool()>& stop) {
  std::vector<std::thread> threads;
  for (auto& each : folders_) {
    Folder* folder = each.get();
    threads.emplace_back([this, folder, &stop] {
      // The folder is looked into at once when it changes, and every `poll` besides (a
      // folder whose changes are not told, such as a network drive's, is polled so).
      auto watch = std::make_unique<FolderWatch>(folder->files.path());
      while (!stop()) {
        Look(*folder, stop);
        if (folder->watch_again) {  // the folder was made anew: its watch is the old one's
          watch = std::make_unique<FolderWatch>(folder->files.path());
          folder->watch_again = false;
        }
        watch->Wait(settings_.poll, stop);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
}

// The lock file of a folder that was removed and made again (restored, mounted anew) is
// another file than the one this server locked: the server takes the new one, or stops
// serving the folder when it cannot be had.
void Server::CheckLock(Folder& folder) {
  std::unique_ptr<LockFile> now;
  try {
    now = LockFile::Acquire(folder.lock_files, kServerLockName, std::chrono::milliseconds(0));
  } catch (const std::exception& e) {
    Log(folder, std::string("cannot look at ") + kServerLockName + ": " + e.what());
    return;
  }
  if (!now) return;  // locked: by this server, the one file it holds
  folder.lock = std::move(now);
  folder.first_look = true;
  folder.watch_again = true;
  Log(folder, std::string(kServerLockName) +
                  " is not the file this server locked (the folder was made anew); it holds the "
                  "new one and serves on");
}

void Server::Look(Folder& folder, const std::function<bool()>& stop) {
  if (!folder.serving) return;
  std::vector<BridgeFolder::Entry> entries;
  try {
    entries = folder.files.ListEntries();
  } catch (const std::exception& e) {
    if (folder.readable) {
      Log(folder, std::string("cannot read the folder, it is looked at again: ") + e.what());
    }
    folder.readable = false;
    folder.first_look = true;
    return;
  }
  if (!folder.readable) {
    Log(folder, "the folder can be read again");
    folder.watch_again = true;
  }
  folder.readable = true;
  CheckLock(folder);

  std::map<std::string, Call> calls;
  for (const BridgeFolder::Entry& entry : entries) {
    const auto name = ParseBridgeName(entry.name);
    if (!name) continue;
    Call& call = calls[name->number];
    switch (name->kind) {
      case BridgeFile::kNumberTaken:
        if (entry.folder) call.number_taken = name;
        break;
      case BridgeFile::kRequestBeingWritten:
        call.being_written = name;
        break;
      case BridgeFile::kRequest:
        call.request = name;
        call.request_is_file = entry.regular;
        break;
      case BridgeFile::kTaken:
        call.taken = name;
        call.taken_is_file = !entry.folder;
        break;
      case BridgeFile::kAnswerBeingWritten:
        call.answer_being_written = name;
        break;
      case BridgeFile::kTakenBeingWritten:
        call.taken_being_written = name;
        break;
      case BridgeFile::kAnswer:
        call.answer = name;
        break;
    }
  }
  const SteadyTime now = std::chrono::steady_clock::now();
  std::set<std::string> requests_now;
  for (auto& [number, call] : calls) {
    if (call.request) requests_now.insert(call.request->base);
    try {
      HandleCall(folder, number, call, now);
    } catch (const std::exception& e) {
      Log(folder, "call " + number + ": " + e.what());
    }
    if (stop && stop()) break;
  }
  for (auto it = folder.watched.begin(); it != folder.watched.end();) {
    const auto call = calls.find(it->first);
    it = call == calls.end() || !call->second.request ? folder.watched.erase(it) : std::next(it);
  }
  for (auto it = folder.lone_since.begin(); it != folder.lone_since.end();) {
    const auto name = ParseBridgeName(it->first);
    const auto call = name ? calls.find(name->number) : calls.end();
    const bool still = call != calls.end() && !call->second.request;
    it = still ? std::next(it) : folder.lone_since.erase(it);
  }
  folder.requests_seen = std::move(requests_now);
  folder.last_look = now;
  folder.first_look = false;
}

void Server::HandleCall(Folder& folder, const std::string& number, Call& call, SteadyTime now) {
  BridgeFolder& files = folder.files;
  // A server writes its answer on the thread of the folder: one being written at a look
  // is left by a server that ended while writing it.
  for (const auto& [written, kind] :
       {std::pair{call.answer_being_written, BridgeFile::kAnswerBeingWritten},
        std::pair{call.taken_being_written, BridgeFile::kTakenBeingWritten}}) {
    if (!written) continue;
    const std::string name = BridgeFileName(*written, kind);
    if (files.Remove(name)) {
      Log(folder, name + " was left by a server that ended writing it; removed");
    }
  }
  if (call.taken && !call.taken_is_file) {
    const std::string name = BridgeFileName(*call.taken, BridgeFile::kTaken);
    if (files.RemoveFolder(name)) {
      Log(folder, name + " is a folder, not a server's copy of a request; removed");
    } else if (folder.refused.insert(name).second) {
      Log(folder, name + " is a folder that is not empty, not a server's copy of a request; left "
                         "alone");
    }
    call.taken.reset();
  }

  // Without a request: what is left of a call whose QVCALL is done, gave up, or is gone.
  if (!call.request) {
    auto lone = [&](const std::optional<BridgeName>& name, BridgeFile kind) {
      if (!name) return false;
      const std::string file = BridgeFileName(*name, kind);
      auto [since, added] = folder.lone_since.emplace(file, now);
      return !added && now - since->second >= settings_.lone_after;
    };
    if (call.taken) {
      const std::string name = BridgeFileName(*call.taken, BridgeFile::kTaken);
      if (files.Remove(name)) {
        // Its QVCALL took the answer, or gave up waiting: nothing here tells which.
        Log(folder, name + " was left by a server that ended during or right after a call "
                           "whose request is gone; removed");
      }
    }
    if (lone(call.answer, BridgeFile::kAnswer)) {
      const std::string name = BridgeFileName(*call.answer, BridgeFile::kAnswer);
      if (files.Remove(name)) {
        Log(folder, name + " was not collected: its QVCALL gave up waiting or is gone; removed");
      }
    }
    if (lone(call.being_written, BridgeFile::kRequestBeingWritten)) {
      const std::string name = BridgeFileName(*call.being_written, BridgeFile::kRequestBeingWritten);
      if (files.Remove(name)) {
        Log(folder, name + " was left by a QVCALL that is gone before it asked; removed");
      }
    }
    if (!call.being_written && !call.answer && lone(call.number_taken, BridgeFile::kNumberTaken)) {
      const std::string name = BridgeFileName(*call.number_taken, BridgeFile::kNumberTaken);
      if (files.RemoveFolder(name)) {
        Log(folder, name + ", the folder of a call's number, was left by a QVCALL that is gone; "
                           "removed");
      }
    }
    return;
  }

  const BridgeName& request_name = *call.request;
  const std::string request = BridgeFileName(request_name, BridgeFile::kRequest);
  auto remove_call = [&] {
    if (call.taken) files.Remove(BridgeFileName(*call.taken, BridgeFile::kTaken));
    if (call.answer) files.Remove(BridgeFileName(*call.answer, BridgeFile::kAnswer));
    files.Remove(request);
    if (call.number_taken) {
      files.RemoveFolder(BridgeFileName(*call.number_taken, BridgeFile::kNumberTaken));
    }
  };
  if (!call.request_is_file) {
    if (folder.refused.insert(request).second) {
      Log(folder, request + " is not a file, so not a request of QVCALL; left alone");
    }
    return;
  }

  bool bigger = false;
  std::string bytes;
  SteadyTime read_at;
  try {
    bytes = files.ReadAtMost(request, kRequestLimit, &bigger);
    read_at = std::chrono::steady_clock::now();
  } catch (const std::exception& e) {
    if (!files.Holds(request)) return;  // QVCALL is done with it
    remove_call();
    Log(folder, request + " cannot be read (" + e.what() + "); removed, no answer");
    return;
  }
  Request parsed;
  switch (CheckRequest(request_name, bytes, bigger, &parsed)) {
    case RequestCheck::kValid:
      break;
    case RequestCheck::kMalformed:
      remove_call();
      Log(folder, request + " is not a request of QVCALL; removed, no answer");
      return;
    case RequestCheck::kOversized:
      remove_call();
      Log(folder, request + " holds more than " + std::to_string(kRequestLimit) +
                      " bytes, no request of QVCALL does; removed, no answer");
      return;
  }

  // Is its QVCALL there? A request that was not there at a look just before has just been
  // written; any other shows it by its heartbeat.
  const std::string identity = Identity(bytes);
  auto found = folder.watched.find(number);
  if (found == folder.watched.end() || found->second.identity != identity) {
    Folder::Watch watch;
    watch.identity = identity;
    watch.heartbeat = parsed.heartbeat;
    watch.last_change = now;
    watch.alive = !folder.first_look && folder.requests_seen.count(request_name.base) == 0 &&
                  now - folder.last_look <= settings_.fresh_within;
    found = folder.watched.insert_or_assign(number, watch).first;
  } else if (found->second.heartbeat != parsed.heartbeat) {
    found->second.heartbeat = parsed.heartbeat;
    found->second.last_change = now;
    found->second.alive = true;
  }
  Folder::Watch& watch = found->second;
  const bool gone = now - watch.last_change >= settings_.gone_after;

  if (call.answer) {
    // The answer is whole: the server that wrote it ended before it removed its copy.
    if (call.taken) {
      const std::string name = BridgeFileName(*call.taken, BridgeFile::kTaken);
      if (files.Remove(name)) {
        Log(folder, name + " was left by a server that ended right after answering its call; "
                           "removed");
      }
      call.taken.reset();
    }
    if (gone) {
      remove_call();
      Log(folder, BridgeFileName(request_name, BridgeFile::kAnswer) +
                      " was not collected: its QVCALL is gone (" + StoodStill() + "); removed");
    }
    return;
  }
  if (gone) {
    const bool was_taken = call.taken.has_value();
    remove_call();
    Log(folder, request + (was_taken ? ", taken by a server that ended in the middle of its call,"
                                     : "") +
                    " is one whose QVCALL is gone (" + StoodStill() + "); removed, no run");
    return;
  }
  if (!watch.alive || watch.answered) return;
  if (call.taken) {
    AnswerCutOffCall(folder, request_name, parsed, read_at);
  } else {
    ServeRequest(folder, request_name, parsed, bytes, read_at);
  }
  watch.answered = true;
}

std::string Server::StoodStill() const {
  const auto ms = settings_.gone_after.count();
  return "its request stood still for " +
         (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms");
}

void Server::ServeRequest(Folder& folder, const BridgeName& name, const Request& request,
                          const std::string& bytes, SteadyTime read_at) {
  const std::string taken = BridgeFileName(name, BridgeFile::kTaken);
  folder.files.WriteWhole(BridgeFileName(name, BridgeFile::kTakenBeingWritten), taken, bytes);

  // The one normal run, in the folder, with what the DOS side gave.
  Console console;
  FileSystem files(folder.files.path(), settings_.drives, settings_.observer);
  files.SetStandIn(DropFileStandIn(request));
  DosClock clock(request.dos_time, read_at);
  const RunOutcome outcome = RunQuorvane(RunPlatform{files, console, clock, settings_.lock_wait});
  const int result = outcome.end == RunOutcome::End::kFailed ? kResultFailed : kResultDone;
  Answer(folder, name, result, console,
         "call " + name.number + " of " + CallerText(outcome.caller) + ": " + HowItEnded(outcome));
}

// A call whose request a server took and never answered: that server ended in the middle
// of the call's run (a kill, a crash, a power cut), and its QVCALL still waits. The call is
// never run a second time: what its run left is finished from the run's own record, each of
// its remaining steps once, and the call is answered with that. Without a record that can be
// read, the run either ended before its first change or after its last, and nothing tells
// which: it is answered as failed, with the reason on row 20, and not made again.
void Server::AnswerCutOffCall(Folder& folder, const BridgeName& name, const Request& request,
                              SteadyTime read_at) {
  Console console;
  FileSystem files(folder.files.path(), settings_.drives, settings_.observer);
  files.SetStandIn(DropFileStandIn(request));
  DosClock clock(request.dos_time, read_at);
  const FinishOutcome finished =
      FinishCutOffRun(RunPlatform{files, console, clock, settings_.lock_wait});
  const std::string call = "call " + name.number + " of ";
  const std::string cut_off = ": cut off by a server that ended in the middle of its run; ";
  switch (finished.end) {
    case FinishOutcome::End::kFinished:
      Answer(folder, name, kResultDone, console,
             call + CallerText(finished.caller) + cut_off + "its run finished");
      return;
    case FinishOutcome::End::kBusy:
      Answer(folder, name, kResultFailed, console,
             call + CallerText(CallerOf(request)) + cut_off +
                 "not finished, another node is still updating");
      return;
    case FinishOutcome::End::kFailed:
      Answer(folder, name, kResultFailed, console,
             call + CallerText(CallerOf(request)) + cut_off + "finishing it failed: " +
                 finished.detail);
      return;
    case FinishOutcome::End::kSetAside:
    case FinishOutcome::End::kNothing:
      break;
  }
  console.SetColour(20);
  console.MoveTo(20, 2);
  console.Write("The server ended in the middle of this call's update; it was not made again");
  console.LineEnd();
  Answer(folder, name, kResultFailed, console,
         call + CallerText(CallerOf(request)) + cut_off +
             (finished.end == FinishOutcome::End::kSetAside
                  ? "its record could not be read (" + finished.detail + ")"
                  : "it left nothing to finish") +
             "; not run again, answered as failed");
}

// The caller the request's drop file names; empty when it names none.
std::string Server::CallerOf(const Request& request) const {
  try {
    FileSystem files(".", settings_.drives);
    files.SetStandIn(DropFileStandIn(request));
    return ReadDropFile(files).UserName;
  } catch (const RunFailure&) {
    return std::string();  // no caller to name
  }
}

void Server::Answer(Folder& folder, const BridgeName& name, int result, const Console& console,
                    const std::string& logged) {
  const std::string taken = BridgeFileName(name, BridgeFile::kTaken);
  const std::string request = BridgeFileName(name, BridgeFile::kRequest);
  if (!folder.files.Holds(request)) {
    folder.files.Remove(taken);
    Log(folder, logged + "; its QVCALL gave up waiting, no answer");
    return;
  }
  try {
    folder.files.WriteWhole(BridgeFileName(name, BridgeFile::kAnswerBeingWritten),
                            BridgeFileName(name, BridgeFile::kAnswer),
                            AnswerBytes(name.number, result, console));
  } catch (const std::exception& e) {
    folder.files.Remove(taken);
    Log(folder, logged + "; the answer cannot be written: " + e.what());
    return;
  }
  folder.files.Remove(taken);
  Log(folder, logged);
}

int Serve(const std::vector<std::string>& folders) {
  ServerProcess process;
  SystemClock clock;
  ServeSettings settings;
  settings.folders = folders;
  Server server(settings, clock, [](std::string_view line) { PrintToStandardOutput(line); });
  // The one place where the server's start turns a failure into its text.
  try {
    server.Start();
  } catch (const RunFailure& e) {
    PrintToStandardError("quorvane --serve: " + std::string(e.what()) + "\n");
    return 1;
  }
  server.ServeUntil([&process] { return process.EndAsked(); });
  PrintToStandardOutput(LogTime(clock.Now()) + " asked to end; no run in flight, ending\n");
  return 0;
}

}  // namespace quorvane
