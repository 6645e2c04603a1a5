// Keeping a finished replay: the temporary file of a recording moves to the
// first free name made from the name asked for.
#pragma once
#include <cstddef>

namespace qov {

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

// data\<folder>\<temp>.<extension> becomes data\<folder>\<c>.<extension>
// for the first candidate c of `name`, `name`_2, `name`_3, ... whose file
// does not exist; a candidate of 64 characters or more ends the search.
// `chosen` receives the name taken.
ReplayRenameResult RenameTempReplay(const char* folder, const char* temp, const char* extension, const char* name,
                                    char* chosen, size_t chosenSize);
// "Name is too long", "Not found", "Access denied", "Invalid characters"
// or "Unknown error" (translated).
const char* ReplayRenameFailureText(ReplayRenameResult result);

}  // namespace qov
