/*
 * Reads, writes and edits a list of four-byte entries, stored as a two-byte key, a mask byte and
 * an extra byte. Read replaces the old content and leaves the list empty on failure, so a caller
 * never sees half a list. The edits work in place, and removal does not keep the order of the
 * entries.
 */
#include "core/counted_array.h"

#include "core/data_file.h"

namespace qov {

bool CountedArray::Read(DataFile& file, int version) {
  entries.clear();
  int32_t count = file.ReadInt();
  if (file.Overrun()) return false;
  // Tested before the resize, so that a corrupt count cannot ask for a huge allocation. The 64-bit
  // product cannot wrap.
  if (count < 0 || static_cast<uint64_t>(count) * 4 > file.Remaining()) {
    file.SetOverrun();
    return false;
  }
  entries.resize(static_cast<size_t>(count));
  for (CountedEntry& e : entries) {
    e.key = static_cast<uint16_t>(file.ReadShort());
    e.mask = static_cast<uint8_t>(file.ReadByte());
    e.extra = static_cast<uint8_t>(file.ReadByte());
  }
  if (version < 228 && (count & 1)) {
    file.ReadByte();
    file.ReadByte();
  }
  if (file.Overrun()) {
    entries.clear();
    return false;
  }
  return true;
}

void CountedArray::Write(DataFile& file) const {
  file.WriteInt(Count());
  for (const CountedEntry& e : entries) {
    file.WriteShort(e.key);
    file.WriteByte(e.mask);
    file.WriteByte(e.extra);
  }
}

void CountedArray::Append(uint16_t key) {
  if (entries.empty()) return;
  entries.push_back({key, 255, 0});
}

void CountedArray::RemoveKey(uint16_t key) {
  size_t i = 0;
  while (i < entries.size()) {
    if (entries[i].key == key) {
      // If the match is itself the last entry, the pop removes it and the loop ends.
      entries[i] = entries.back();
      entries.pop_back();
      continue;  // look at the entry that moved into this place
    }
    ++i;
  }
  if (entries.empty()) Free();
}

void CountedArray::SwapKeys(uint16_t a, uint16_t b) {
  for (CountedEntry& e : entries) {
    if (e.key == a) {
      e.key = b;
    } else if (e.key == b) {
      e.key = a;
    }
  }
}

void CountedArray::ReverseByteBits() {
  for (CountedEntry& e : entries) {
    uint8_t m = e.mask, r = 0;
    for (int bit = 0; bit < 8; ++bit) {
      // Bit 0 goes to bit 7, so 0x03 becomes 0xC0.
      if (m & (1u << bit)) r |= static_cast<uint8_t>(1u << (7 - bit));
    }
    e.mask = r;
  }
}

}  // namespace qov
