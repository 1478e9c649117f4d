/*
 * Prepares the standard streams, then turns ending signals into a request that callers poll with
 * EndAsked.
 */
#include "platform/server_process.h"

#include "platform/ending_signals.h"
#include "platform/os.h"

namespace quorvane {

ServerProcess::ServerProcess() {
  (void)os::PrepareStandardStreams();
  CatchEndingSignalsAsEndRequest();
}

bool ServerProcess::EndAsked() const { return quorvane::EndAsked(); }

}  // namespace quorvane
