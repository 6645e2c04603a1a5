#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files.h"

namespace qov {

namespace {

int lockFd = -1;

// 1 when the lock on `native` was taken, 0 when another process holds it,
// -1 when the file cannot be opened or locked at all.
int TryLock(const std::string& native) {
  int fd = open(native.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    bool held = errno == EWOULDBLOCK;
    close(fd);
    return held ? 0 : -1;
  }
  lockFd = fd;
  return 1;
}

}  // namespace

int TakeCopySlot(const char* path, int slots) {
  ReleaseInstanceLock();
  std::string native = NativePath(path);
  size_t dot = native.rfind('.');
  size_t slash = native.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = native.size();
  for (int slot = 1; slot <= slots; ++slot) {
    std::string name = slot == 1 ? native : native.substr(0, dot) + std::to_string(slot) + native.substr(dot);
    int result = TryLock(name);
    if (result != 0) return slot;
  }
  return 0;
}

bool AnotherInstanceRunning(const char* path) { return TakeCopySlot(path, 1) != 1; }

void ReleaseInstanceLock() {
  if (lockFd >= 0) {
    close(lockFd);
    lockFd = -1;
  }
}

}  // namespace qov
