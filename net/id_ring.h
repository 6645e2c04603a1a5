// The last few ids seen of some kind (player ids given out, users removed),
// oldest overwritten first. Id 0 means none and is never held.
#pragma once
#include <cstdint>

namespace qov {

template <int N>
struct IdRing {
  uint8_t ids[N] = {};
  int next = 0;
  void Push(int id) {
    ids[next] = static_cast<uint8_t>(id);
    next = (next + 1) % N;
  }
  bool Holds(int id) const {
    for (uint8_t r : ids) {
      if (r != 0 && r == id) return true;
    }
    return false;
  }
};

}  // namespace qov
