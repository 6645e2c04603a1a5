// The program's entry point: start-up in one fixed order, the main loop,
// and shutdown in a second fixed order. Every step writes its name to
// deb.log before it runs, so the log of a failed start ends with the step
// that failed.
#pragma once

namespace qov {

// Runs the whole program; returns 0 in every case (failure or normal end).
int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand);

// The command line as the system passed it, word by word, for the start
// options (a value may hold a "/"). Set by main before WinMain.
void SetStartArguments(int argc, const char* const* argv);

// The steps after the main loop (each logged).
void Shutdown();

// Writes cfg.txt, card_cfg.txt, interface_cfg.txt and the player profile,
// in that order: at shutdown and whenever an options screen is left.
void SaveAllSettings();

// The lock file by which a second running copy is noticed.
extern const char* const INSTANCE_LOCK_FILE;

}  // namespace qov
