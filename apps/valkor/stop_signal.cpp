/*
 * The handler only stores the signal number in a volatile sig_atomic_t, which is permitted
 * whenever a signal arrives.
 */
#include "stop_signal.h"

#include <csignal>

namespace valkor {

namespace {
volatile std::sig_atomic_t gStopSignal = 0;
extern "C" void onStopSignal(int sig) { gStopSignal = sig; }
}  // namespace

void installStopSignals() {
  std::signal(SIGTERM, onStopSignal);
  std::signal(SIGINT, onStopSignal);
}

int stopSignal() { return gStopSignal; }

}  // namespace valkor
