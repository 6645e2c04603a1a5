// The program's entry point: start-up in one fixed order, the main loop,
// and shutdown in a second fixed order. Every step writes its name to
// deb.log before it runs, so the log of a failed start ends with the step
// that failed.
#pragma once

namespace qov {

// The process's exit status, for scripts and service managers: 0 for a
// clean end (Escape, the window closed, a quit signal or command), 1 when
// the start failed or the settings could not be saved at the end.
constexpr int EXIT_STATUS_CLEAN = 0;
constexpr int EXIT_STATUS_FAILED = 1;

// Runs the whole program and returns its exit status. A failed step shows
// its text in the error box; what the steps before it started is undone.
int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand);

// The command line as the system passed it, word by word, for the start
// options (a value may hold a "/"). Set by main before WinMain.
void SetStartArguments(int argc, const char* const* argv);

// The steps after the main loop (each logged); returns the exit status.
int Shutdown();

// Writes cfg.txt, card_cfg.txt, interface_cfg.txt and the player profile,
// in that order: at shutdown and whenever an options screen is left. False
// when cfg.txt could not be written. A copy that is not the settings owner
// writes nothing (and says so in its log).
bool SaveAllSettings();

// The lock file by which a second running copy is noticed.
extern const char* const INSTANCE_LOCK_FILE;

// Whether this copy holds the folder's lock. A copy started while another
// runs on the same folder saves no settings files and leaves the temporary
// replays alone: the first copy's would otherwise be overwritten with
// whatever this one last read.
extern bool SettingsOwner;

}  // namespace qov
