// Detects a second running copy of the program: each copy holds an exclusive
// lock on a lock file in its data folder for as long as it runs.
#pragma once

namespace qov {

// Takes the first free one of `slots` copy slots of a folder and returns its
// number: slot 1 is the lock on `path` (a program path), slot n > 1 the lock
// on the same name with n before its extension ("data\qov2.lock"). Returns 0
// when every slot is held by another process. The lock, once taken, is kept
// until the process ends (or ReleaseInstanceLock). A lock file that cannot
// be opened (no data folder yet) counts as a free slot.
int TakeCopySlot(const char* path, int slots);

// Tries to take the lock on `path`. Returns true when another process holds
// it (TakeCopySlot with one slot).
bool AnotherInstanceRunning(const char* path);

// Drops the lock taken by TakeCopySlot (tests).
void ReleaseInstanceLock();

}  // namespace qov
