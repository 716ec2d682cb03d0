#pragma once
// SIGINT and SIGTERM as a request to stop: the program's loops look at stopRequested() each frame
// and end cleanly (the server ends every client's match, the spectator closes its page).

namespace valkor {

// Installs the handlers; calling it again changes nothing.
void installStopSignals();
// The signal that asked to stop, or 0.
int stopSignal();
inline bool stopRequested() { return stopSignal() != 0; }

}  // namespace valkor
