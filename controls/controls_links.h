// What the controls ask of the rooms above them: the program's settings
// files, the race's player information and the single-player replay
// recorder, and the session's head-tracking start. The program installs
// the answers at start-up (core/program/program_links.cpp); without them
// those steps do nothing.
#pragma once

namespace qov {

struct ControlsAboveLinks {
  // Saves cfg.txt and the other settings files.
  void (*saveAllSettings)() = nullptr;
  // Sends the local player's information again when a session runs (the
  // control type it tells the others changed).
  void (*sendLocalPlayerInfo)() = nullptr;
  // Stops the single-player replay being recorded, if one is.
  void (*stopReplayRecording)() = nullptr;
  // Starts head tracking's data for the session, if one runs.
  void (*startHeadTracking)() = nullptr;
};
extern ControlsAboveLinks ControlsAbove;

}  // namespace qov
