#include "platform/console_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace qov {

namespace {

std::string pending;
bool ended = false;

// Moves the first whole line of what was read into `out`.
bool TakeLine(char* out, size_t size) {
  const size_t end = pending.find('\n');
  if (end == std::string::npos) return false;
  size_t n = end;
  if (n > 0 && pending[n - 1] == '\r') --n;
  if (n > size - 1) n = size - 1;
  memcpy(out, pending.data(), n);
  out[n] = 0;
  pending.erase(0, end + 1);
  return true;
}

}  // namespace

int ReadInputLine(char* out, size_t size) {
  if (!out || size == 0) return 0;
  if (TakeLine(out, size)) return 1;
  while (!ended) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP))) break;
    char buffer[512];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended = true;
      // A last line without its end still counts.
      if (!pending.empty()) pending.push_back('\n');
      break;
    }
    pending.append(buffer, static_cast<size_t>(n));
    // A line that never ends is not kept without bound.
    if (pending.size() > 4096 && pending.find('\n') == std::string::npos) pending.clear();
    if (pending.find('\n') != std::string::npos) break;
  }
  if (TakeLine(out, size)) return 1;
  return ended ? -1 : 0;
}

}  // namespace qov
