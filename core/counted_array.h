// Counted arrays of 4-byte entries: the visibility lists of track paths
// (object index, lateral-slot mask).
#pragma once
#include <cstdint>
#include <vector>

namespace qov {

class DataFile;

struct CountedEntry {
  uint16_t key = 0;   // object index
  uint8_t mask = 0;   // 255 when made by Append
  uint8_t extra = 0;  // 0 when made by Append
  friend bool operator==(const CountedEntry&, const CountedEntry&) = default;
};

class CountedArray {
 public:
  void Init() { entries.clear(); }
  void Free() {
    entries.clear();
    entries.shrink_to_fit();
  }
  int Count() const { return static_cast<int>(entries.size()); }

  // int32 count, then count 4-byte entries; before version 228 an odd count
  // is followed by two padding bytes. A count that is negative or larger
  // than the bytes left is refused: the array stays empty, the file is
  // marked overrun and the result is false.
  bool Read(DataFile& file, int version);
  void Write(DataFile& file) const;
  void Assign(const CountedArray& other) { entries = other.entries; }
  // Grows a non-empty array by {key, 255, 0}; an empty array stays empty.
  void Append(uint16_t key);
  // Removes every entry with the key: each is replaced by the last entry,
  // which is then examined in its new place too.
  void RemoveKey(uint16_t key);
  // Key a becomes b and key b becomes a in every entry.
  void SwapKeys(uint16_t a, uint16_t b);
  // Reverses the bit order of every mask (a configuration driven the other
  // way round sees its lateral slots mirrored).
  void ReverseByteBits();

  std::vector<CountedEntry> entries;
};

}  // namespace qov
