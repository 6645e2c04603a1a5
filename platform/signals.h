// SIGINT (Ctrl+C), SIGTERM (a service manager's stop) and SIGHUP (the
// terminal closed) ask the program to quit: the main loop sees the request
// at the end of its frame and ends as after a normal exit, so shutdown runs
// in order and the settings are saved.
#pragma once

namespace qov {

// Installs the handlers (once, at start-up).
void InstallQuitSignals();

// True once one of the quit signals has arrived.
bool QuitSignalReceived();

// Forgets a received signal (tests).
void ClearQuitSignal();

}  // namespace qov
