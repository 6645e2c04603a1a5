// Lines typed on the standard input, read without waiting: the dedicated
// host's console takes its command lines from here when no window shows
// it (a terminal, a service manager's pipe).
#pragma once
#include <cstddef>

namespace qov {

// 1 with the next whole line (without its end, cut to `size` - 1 bytes)
// in `out`; 0 while no whole line waits; -1 once the input has ended and
// nothing is left.
int ReadInputLine(char* out, size_t size);

}  // namespace qov
