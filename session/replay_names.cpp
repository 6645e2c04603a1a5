/*
 * Moves a recording's temporary file to a free name made from the one asked for. RenameTempReplay
 * cleans a copy of that name, numbers it until no such file exists, then renames and turns errno
 * into a result that ReplayRenameFailureText puts into words.
 */
#include "session/replay_names.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/data_file.h"
#include "platform/files.h"
#include "ui/text_table.h"

namespace qov {

void CleanReplayName(char* name) {
  char* w = name;
  for (const char* r = name; *r; ++r) {
    // The write position never passes the read position, so the text can shrink in place.
    if (strchr("\\/:*?\"<>|", *r)) continue;
    *w++ = *r;
  }
  *w = 0;
  CleanOutsideName(name);
}

ReplayRenameResult RenameTempReplay(const char* folder, const char* temp, const char* extension, const char* name,
                                    char* chosen, size_t chosenSize) {
  char base[256];
  snprintf(base, sizeof base, "%s", name ? name : "");
  CleanReplayName(base);
  if (!base[0]) return REPLAY_INVALID_CHARACTERS;
  char candidate[REPLAY_NAME_LIMIT + 16], path[REPLAY_NAME_LIMIT + 32];
  for (int k = 1;; ++k) {
    if (k == 1) {
      snprintf(candidate, sizeof candidate, "%.*s", REPLAY_NAME_LIMIT, base);
    } else {
      snprintf(candidate, sizeof candidate, "%.*s_%d", REPLAY_NAME_LIMIT, base, k);
    }
    // A base of 62 characters passes alone, but "_2" makes it 64 and ends the search.
    if (strlen(candidate) >= static_cast<size_t>(REPLAY_NAME_LIMIT)) return REPLAY_NAME_TOO_LONG;
    snprintf(path, sizeof path, "data\\%s\\%s.%s", folder, candidate, extension);
    if (!FileExists(path)) break;
  }
  char from[64];
  snprintf(from, sizeof from, "data\\%s\\%s.%s", folder, temp, extension);
  // Cleared so that an older error is not taken for this rename's cause.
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

}  // namespace qov
