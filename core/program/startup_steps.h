// The start-up steps, one function each, in the order they run. Each step
// notes what it brings up (core/startup_undo.h); a step that fails leaves its
// text in the run record and returns false, and WinMain then undoes what the
// earlier steps started and tells the user.
#pragma once
#include <string>

namespace qov {

struct StartupRun {
  void* instance = nullptr;
  const char* commandLine = nullptr;
  int showCommand = 0;
  bool anotherInstance = false;  // another copy holds the data folder's lock
  // The failure: the system's text (shown and logged), and a detail for the
  // user (the path concerned, what to run instead; shown, not logged).
  std::string failure;
  std::string detail;

  bool Fail(const char* text, std::string why = "") {
    failure = text;
    detail = std::move(why);
    return false;
  }
};

using StartupStep = bool (*)(StartupRun& run);
extern const StartupStep STARTUP_STEPS[];
extern const int STARTUP_STEP_COUNT;

// The "Start Windowed " value the user had before a run mode without
// graphics forced it to 1, or -1 when it was not forced; SaveAllSettings
// writes that value back.
extern int UserStartWindowed;

// The working folder as an absolute path, for messages that name it.
std::string ProgramFolderPath();

}  // namespace qov
