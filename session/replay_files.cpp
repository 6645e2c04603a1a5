/*
 * Builds replay paths under the data folder, gives a temporary recording its lasting name, and
 * handles the race a replay reader installs as CurrentRace. Names are cleaned before they enter a
 * path; KeepTempReplay runs the rename and shows its outcome as a message. For a reader, MakeRace
 * comes first, then either Abandon to undo it or Release to leave the new race in place.
 */
#include "session/replay_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/data_file.h"
#include "graphics/colours.h"
#include "platform/files.h"
#include "session/race.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"

namespace qov {

// Works in place: the write pointer never passes the read pointer, so the name can only shrink in
// the loop.
void CleanReplayName(char* name) {
  char* w = name;
  for (const char* r = name; *r; ++r) {
    if (strchr("\\/:*?\"<>|", *r)) continue;
    *w++ = *r;
  }
  *w = 0;
  CleanOutsideName(name);
}

void ReplayPath(char* out, size_t size, const char* folder, const char* name, const char* extension) {
  char clean[REPLAY_NAME_LIMIT + 16];
  snprintf(clean, sizeof clean, "%s", name ? name : "");
  CleanReplayName(clean);
  snprintf(out, size, "data\\%s\\%s.%s", folder, clean, extension);
}

ReplayRenameResult RenameTempReplay(const char* folder, const char* temp, const char* extension, const char* name,
                                    char* chosen, size_t chosenSize) {
  char base[256];
  snprintf(base, sizeof base, "%s", name ? name : "");
  CleanReplayName(base);
  if (!base[0]) return REPLAY_INVALID_CHARACTERS;
  char candidate[REPLAY_NAME_LIMIT + 16], path[REPLAY_NAME_LIMIT + 32];
  // Looks for a free name so that an existing replay is not replaced: with "lap" taken it tries
  // "lap_2", then "lap_3".
  for (int k = 1;; ++k) {
    if (k == 1) {
      snprintf(candidate, sizeof candidate, "%.*s", REPLAY_NAME_LIMIT, base);
    } else {
      snprintf(candidate, sizeof candidate, "%.*s_%d", REPLAY_NAME_LIMIT, base, k);
    }
    // The precision above cuts a long base to exactly the limit, which still fails here, so it is
    // refused rather than shortened. The suffix counts too: a base two below the limit fits alone
    // but not with "_2".
    if (strlen(candidate) >= static_cast<size_t>(REPLAY_NAME_LIMIT)) return REPLAY_NAME_TOO_LONG;
    snprintf(path, sizeof path, "data\\%s\\%s.%s", folder, candidate, extension);
    if (!FileExists(path)) break;
  }
  char from[64];
  snprintf(from, sizeof from, "data\\%s\\%s.%s", folder, temp, extension);
  // Cleared so that an earlier call's error is not reported as the cause.
  errno = 0;
  if (!ReplaceFile(from, path)) {
    // The rename of the platform layer leaves its cause in errno.
    switch (errno) {
      case ENOENT:
        return REPLAY_NOT_FOUND;
      case EACCES:
      case EPERM:
        return REPLAY_ACCESS_DENIED;
      case EINVAL:
        return REPLAY_INVALID_CHARACTERS;
      default:
        return REPLAY_UNKNOWN_ERROR;
    }
  }
  snprintf(chosen, chosenSize, "%s", candidate);
  return REPLAY_RENAMED;
}

const char* ReplayRenameFailureText(ReplayRenameResult result) {
  switch (result) {
    case REPLAY_NAME_TOO_LONG:
      return TX_3a_namelong;
    case REPLAY_NOT_FOUND:
      return TX_3a_notfound;
    case REPLAY_ACCESS_DENIED:
      return TX_3a_accesden;
    case REPLAY_INVALID_CHARACTERS:
      return TX_3a_invalchr;
    default:
      return TX_3a_unknowne;
  }
}

// On failure `chosen` is left unwritten; a null `saved` keeps success silent.
bool KeepTempReplay(const char* folder, const char* temp, const char* extension, const char* name,
                    const char* saved, const char* failed, char* chosen, size_t chosenSize) {
  ReplayRenameResult result = RenameTempReplay(folder, temp, extension, name, chosen, chosenSize);
  if (result != REPLAY_RENAMED) {
    ShowMessage2(failed, ReplayRenameFailureText(result), &NamedColours[COLOUR_PASTEL_RED]);
    return false;
  }
  if (saved) ShowMessage2(saved, chosen, &NamedColours[COLOUR_LIGHT_GREY]);
  return true;
}

void ReplayReader::MakeRace() {
  previousRace = CurrentRace;
  madeRace = new Race();
  CurrentRace = madeRace;
}

void ReplayReader::Close() {
  file.Close();
  open = false;
  ready = false;
}

void ReplayReader::Abandon() {
  Close();
  // Deletes the race only while it is still current; otherwise the pointer is just forgotten.
  if (madeRace && CurrentRace == madeRace) {
    delete madeRace;
    CurrentRace = previousRace;
  }
  madeRace = nullptr;
}

void ReplayReader::Release() {
  Close();
  // Forgetting the race keeps a later Abandon from deleting it.
  madeRace = nullptr;
}

}  // namespace qov
