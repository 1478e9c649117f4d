// quorvane --serve: the host side of QVCALL.COM, for a BBS that runs inside DOSBox, whose
// after-call batch file can start DOS programs only.
//
// The server looks into each folder it serves a few times a second (on the monotonic
// clock: a wall clock that stands still or goes back changes nothing; no file's time is
// ever read). For each request QVCALL has left there (dos_bridge.h) it takes the request,
// runs the one normal run in that folder with its console drawn into 80x25 cells, writes
// the answer whole and removes the request, then logs one line on its output: the time,
// the folder, the call, the caller and how the run ended. A malformed, oversized or stale
// request (its number answered already) is logged and removed, and gets no answer. A run
// that failed is answered like any other; the server goes on serving.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"

namespace quorvane {

// Each served folder holds this lock file of its server, created empty when missing and
// never removed (the runs take Quorvane.lck, a lock of their own).
inline constexpr const char* kServerLockName = "QVSERVE.LCK";

struct ServeSettings {
  std::vector<std::string> folders;  // as the host names them
  std::chrono::milliseconds poll{250};
  // How long a served run waits for another node (the program always waits 60 s).
  std::chrono::milliseconds lock_wait{60000};
  // An answer that QVCALL has not taken after this long is removed: its QVCALL gave up.
  std::chrono::milliseconds uncollected{60000};
  DriveLookup drives = EnvironmentDrives();
};

class Server {
 public:
  // `clock` gives the runs' texts and the log's times; `log` gets the log lines.
  Server(ServeSettings settings, Clock& clock, std::ostream& log);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Takes the server lock of every folder and removes what a server that ended in the
  // middle of a call left there (a taken request, an answer being written). False, with
  // `*error` saying why, when a folder cannot be served or has a server already; nothing
  // is held then.
  bool Start(std::string* error);

  // One look into every folder; each request found is served, in name order. When `stop`
  // is given and turns true after a run, the look ends there.
  void PollOnce(const std::function<bool()>& stop = {});

  // Looks into the folders every `poll` until `stop` is true; the run in flight finishes
  // first.
  void ServeUntil(const std::function<bool()>& stop);

 private:
  struct Folder;

  void Look(Folder& folder, const std::function<bool()>& stop);
  void ServeRequest(Folder& folder, const std::string& request);
  void RemoveUncollected(Folder& folder);
  void Log(const Folder& folder, const std::string& text);

  ServeSettings settings_;
  Clock& clock_;
  std::ostream& log_;
  std::vector<std::unique_ptr<Folder>> folders_;
};

// The whole of `quorvane --serve FOLDER...` (the current folder when none is named), until
// an ending signal asks it to end. The exit status: 0 when it ended so, 1 when it could
// not start (the reason on `errors`).
int Serve(const std::vector<std::string>& folders, std::ostream& out, std::ostream& errors);

}  // namespace quorvane
