// Detects a second running copy of the program: each copy holds an exclusive
// lock on a lock file in its data folder for as long as it runs.
#pragma once

namespace qov {

// Tries to take the lock on `path` (a program path). Returns true when
// another process holds it. The lock, once taken, is kept until the process
// ends (or ReleaseInstanceLock). A lock file that cannot be opened (no data
// folder yet) counts as no other copy.
bool AnotherInstanceRunning(const char* path);

// Drops the lock taken by AnotherInstanceRunning (tests).
void ReleaseInstanceLock();

}  // namespace qov
