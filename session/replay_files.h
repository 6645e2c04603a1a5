// What single-player and multiplayer replays share as files: the paths of
// replays named from outside, keeping a finished recording under the first
// free name, and the file being played with the race it made.
#pragma once
#include <cstddef>

#include "core/data_file.h"

namespace qov {

struct Race;
struct Screen;

// A candidate file name of this many characters or more is refused.
constexpr int REPLAY_NAME_LIMIT = 64;

enum ReplayRenameResult {
  REPLAY_RENAMED = 0,
  REPLAY_NAME_TOO_LONG,
  REPLAY_NOT_FOUND,
  REPLAY_ACCESS_DENIED,
  REPLAY_INVALID_CHARACTERS,
  REPLAY_UNKNOWN_ERROR,
};

// Removes what a file name cannot hold: the characters \ / : * ? " < > |,
// control characters and leading dots. In place.
void CleanReplayName(char* name);
// "data\<folder>\<name>.<extension>" of a name from outside, cleaned.
void ReplayPath(char* out, size_t size, const char* folder, const char* name, const char* extension);

// data\<folder>\<temp>.<extension> becomes data\<folder>\<c>.<extension>
// for the first candidate c of `name`, `name`_2, `name`_3, ... whose file
// does not exist; a candidate of 64 characters or more ends the search.
// `chosen` receives the name taken.
ReplayRenameResult RenameTempReplay(const char* folder, const char* temp, const char* extension, const char* name,
                                    char* chosen, size_t chosenSize);
// "Name is too long", "Not found", "Access denied", "Invalid characters"
// or "Unknown error" (translated).
const char* ReplayRenameFailureText(ReplayRenameResult result);
// RenameTempReplay with its line: `saved` and the name (none when `saved`
// is null), or `failed` and the reason.
bool KeepTempReplay(const char* folder, const char* temp, const char* extension, const char* name,
                    const char* saved, const char* failed, char* chosen, size_t chosenSize);

// A replay file being played back, and the race it made current while it
// opened. The session that plays the replay frees that race; the replay
// frees it only when it is refused before a session took it.
struct ReplayReader {
  DataFile file;
  bool open = false;
  bool ready = false;            // the start was read: records follow
  Race* madeRace = nullptr;
  Race* previousRace = nullptr;  // current again when the replay is refused

  // A new race becomes the current race.
  void MakeRace();
  void Close();
  // Closed, and the race it made freed (the previous one current again).
  void Abandon();
  // Closed; the race is the session's from now on.
  void Release();
};

}  // namespace qov
