// The process of quorvane --serve, which serves calls until it is asked to end.
#pragma once

namespace quorvane {

// Its standard streams made safe as a run's are (ProcessConsole), and the ending signals
// (SIGTERM, SIGINT, SIGHUP; on Windows Ctrl-C, Ctrl-Break and closing the console) turned
// into a request to end: the first one lets the run in flight finish; a second one ends
// the process at once, but for an append or a rename under way (ending_signals.h).
class ServerProcess {
 public:
  ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Whether an ending signal has come.
  bool EndAsked() const;
};

}  // namespace quorvane
