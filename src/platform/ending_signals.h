// The ending signals (SIGTERM, SIGINT, SIGHUP: the BBS shutting down, a sysop's Ctrl-C):
// a run they end leaves every file as it was or as the run made it, never half-written.
//
// An ending signal that arrives while a hold is in force (an append or a rename in
// flight) waits until the last hold ends. Then the temporary files being written are
// removed, the process's last words are said (the console's snapshot, or the terminal's
// colours reset) and the signal is raised again with its default action, so the BBS sees
// the run end by that signal: the one way a run ends with a status other than 0. Until
// CatchEndingSignals is called (as in tests that run in-process) holds and temporaries
// are kept track of but no signal is caught.
#pragma once

namespace quorvane {

// Catches the ending signals from now on. `last_words` runs in a signal handler: it may
// only use calls that are safe there (no allocation). Called once, by the process console.
void CatchEndingSignals(void (*last_words)());

// A process that serves calls until it is asked to end (quorvane --serve): from this call
// on the first ending signal only asks for the end (EndAsked turns true) and the process
// goes on, so that the run in flight finishes; a second one ends the process as
// CatchEndingSignals has it, holds respected. Called once, instead of CatchEndingSignals.
void CatchEndingSignalsAsEndRequest();
// Whether an ending signal has asked the process to end. Safe in a signal handler.
bool EndAsked();

// While one lives, the ending signals are blocked on this thread, and a thread started
// meanwhile keeps them blocked for as long as it runs: a thread that only helps the run
// (the line reader's) never handles one, which then comes to the run's own thread, between
// its steps as the holds below have it.
class EndingSignalsBlocked {
 public:
  EndingSignalsBlocked();
  ~EndingSignalsBlocked();
  EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
  EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

 private:
  unsigned blocked_before_;
};

// Whether no ending signal can be handled on the calling thread.
bool EndingSignalsBlockedHere();

// An ending signal waits while one of these lives.
class EndingSignalHold {
 public:
  EndingSignalHold();
  ~EndingSignalHold();
  EndingSignalHold(const EndingSignalHold&) = delete;
  EndingSignalHold& operator=(const EndingSignalHold&) = delete;
};

// The temporary file at `path` (which must stay valid until it is forgotten) is removed
// when an ending signal ends the run. Take a hold from before the file is created until
// it is remembered, so no signal falls in between.
void RemoveOnEndingSignal(const char* path);
void ForgetOnEndingSignal(const char* path);

}  // namespace quorvane
