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
}  // namespace

bool AnotherInstanceRunning(const char* path) {
  ReleaseInstanceLock();
  std::string native = NativePath(path);
  int fd = open(native.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    bool held = errno == EWOULDBLOCK;
    close(fd);
    return held;
  }
  lockFd = fd;
  return false;
}

void ReleaseInstanceLock() {
  if (lockFd >= 0) {
    close(lockFd);
    lockFd = -1;
  }
}

}  // namespace qov
