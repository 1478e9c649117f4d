// quorvane --serve: the host side of QVCALL.COM, for a BBS that runs inside DOSBox, whose
// after-call batch file can start DOS programs only.
//
// Each served folder is served on a thread of its own, so that a run waiting for another
// node, or a slow one, in one folder never delays another. The server looks into a folder
// as soon as it changes (platform/folder_watch.h) and a few times a second besides; every
// wait is timed on the monotonic clock and no file's time is ever read. For each request QVCALL has left there (dos_bridge.h) it takes a copy
// of the request, runs the one normal run in that folder with the drop file and the DOS
// date and time the request carries and its console drawn into 80x25 cells, writes the
// answer whole, and logs one line on its output: the time, the folder, the call, the
// caller and how the run ended. Each call is run once: a request is run only while its
// QVCALL is there (it appeared just now, or its heartbeat moves), and never again once
// answered. A request, an answer or a copy whose QVCALL is gone (its heartbeat stood
// still for 3 s) is removed with a log line and makes no run; a malformed or oversized
// request is logged and removed, and gets no answer. A run that failed is answered like
// any other; the server goes on serving.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "serve/dos_bridge.h"
#include "run/run_sequence.h"

namespace quorvane {

// Each served folder holds this lock file of its server, created empty when missing and
// never removed (the runs take Quorvane.lck, a lock of their own).
inline constexpr const char* kServerLockName = "QVSERVE.LCK";

struct ServeSettings {
  std::vector<std::string> folders;  // as the host names them
  std::chrono::milliseconds poll{250};
  // How long a served run waits for another node (the program always waits 60 s).
  std::chrono::milliseconds lock_wait{60000};
  // A heartbeat that stands still this long: its QVCALL is gone.
  std::chrono::milliseconds gone_after{kGoneAfter};
  // A request that was not there at a look this recent has just been written: its QVCALL
  // is there.
  std::chrono::milliseconds fresh_within{1000};
  // A file of the bridge without its request (the number's folder, a request being
  // written, an answer) that stays so this long is left by a QVCALL that is gone.
  std::chrono::milliseconds lone_after{5000};
  DriveLookup drives = EnvironmentDrives();
  // Told of every file operation of the server and of its runs, when given (tests).
  FileOperationObserver* observer = nullptr;
};

class Server {
 public:
  // `clock` gives the log's times (the runs take the DOS side's); `log` gets the log's
  // lines, each whole with its line end, one at a time.
  Server(ServeSettings settings, Clock& clock, std::function<void(std::string_view)> log);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Takes the server lock of every folder (a folder named twice is served once; none named:
  // the working folder), warns in the log for a folder without Quorvane.cfg and logs each
  // folder served. Fails (RunFailure, saying why) when a folder cannot be served or has a
  // server already; nothing is held then.
  void Start();

  // One look into every folder in turn, on this thread. When `stop` is given and turns
  // true after a run, the look ends there.
  void PollOnce(const std::function<bool()>& stop = {});

  // Serves every folder on a thread of its own, looking into it every `poll`, until `stop`
  // is true; a run in flight finishes first.
  void ServeUntil(const std::function<bool()>& stop);

 private:
  struct Folder;
  struct Call;

  void Look(Folder& folder, const std::function<bool()>& stop);
  void CheckLock(Folder& folder);
  void HandleCall(Folder& folder, const std::string& number, Call& call,
                  std::chrono::steady_clock::time_point now);
  void ServeRequest(Folder& folder, const BridgeName& name, const Request& request,
                    const std::string& bytes, std::chrono::steady_clock::time_point read_at);
  void AnswerCutOffCall(Folder& folder, const BridgeName& name, const Request& request,
                        std::chrono::steady_clock::time_point read_at);
  std::string CallerOf(const Request& request) const;
  void Answer(Folder& folder, const BridgeName& name, int result, const Console& console,
              const std::string& logged);
  void Log(const Folder& folder, const std::string& text);
  std::string StoodStill() const;

  ServeSettings settings_;
  Clock& clock_;
  std::function<void(std::string_view)> log_;
  std::mutex log_mutex_;
  std::vector<std::unique_ptr<Folder>> folders_;
};

// The drop file the request carries, as the stand-in of the run's file system.
FileSystem::StandIn DropFileStandIn(const Request& request);

// The whole of `quorvane --serve FOLDER...` (the current folder when none is named), until
// an ending signal asks it to end, its log on standard output. The exit status: 0 when it
// ended so, 1 when it could not start (the reason on standard error).
int Serve(const std::vector<std::string>& folders);

}  // namespace quorvane
