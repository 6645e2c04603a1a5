// What the front-end screens ask of the program's top above them, which
// installs the answers at start-up (core/program/program_links.cpp). Each
// one left empty does nothing.
#pragma once

namespace qov {

struct ScreenLinks {
  // Every settings file written, as at the end of the program.
  bool (*saveAllSettings)() = nullptr;
  // What depends on the display made again after the device's resources
  // were released (a new track's pictures replace the old ones).
  void (*resetAfterDisplayChange)() = nullptr;
};
extern ScreenLinks ScreenAbove;

// The entry menu and the race setup screen answer the chat commands that
// ask for them (the session's ScreensAbove).
void InstallChatCommandAnswers();

}  // namespace qov
