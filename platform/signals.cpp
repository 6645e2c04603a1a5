#include "platform/signals.h"

#include <csignal>
#include <initializer_list>

namespace qov {

namespace {
volatile sig_atomic_t quitSignal = 0;

void OnQuitSignal(int) { quitSignal = 1; }
}  // namespace

void InstallQuitSignals() {
  struct sigaction action = {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a sleep cut short by the signal simply ends early.
  action.sa_flags = 0;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool QuitSignalReceived() { return quitSignal != 0; }

void ClearQuitSignal() { quitSignal = 0; }

}  // namespace qov
