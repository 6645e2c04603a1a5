/*
 * Checks skin names character by character, replaces refused ones with "DEFAULT" and defines the
 * skin file lock.
 */
#include "graphics/skin_names.h"

namespace qov {

bool IsSkinNameAllowed(const char* name) {
  if (!name || !name[0]) return false;
  int n = 0;
  for (; name[n]; ++n) {
    // Reached only by a 17th character, so 16 still pass.
    if (n >= SKIN_NAME_LENGTH) return false;
    const char c = name[n];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && !(c >= '0' && c <= '9') && c != '_' && c != '-') return false;
  }
  return true;
}

std::mutex SkinFileLock;

const char* UsableSkinName(const char* name) { return IsSkinNameAllowed(name) ? name : "DEFAULT"; }

}  // namespace qov
