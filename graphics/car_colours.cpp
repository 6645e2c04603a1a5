/*
 * Reads, writes and compares paint schemes as 48 bytes, 16 of name and 32 of colours; Load and
 * Save wrap Read and Write with the opening and checking of a colour file.
 */
#include "graphics/car_colours.h"

#include <algorithm>
#include <cstring>

#include "core/data_file.h"

namespace qov {

namespace {
// Paint outside this range shows badly under the car lighting.
uint8_t Paint(int value) { return static_cast<uint8_t>(std::clamp(value, 10, 160)); }
}  // namespace

void CarColours::Read(CarColours& colours, DataFile& file) {
  for (char& c : colours.name) {
    c = static_cast<char>(file.ReadByte());
    // The loop goes on after a dot, so that all 16 bytes are consumed and the colours start at the
    // right place.
    if (c == '.') c = 0;
  }
  for (Colour& c : colours.colours) {
    c.red = Paint(file.ReadByte());
    c.green = Paint(file.ReadByte());
    c.blue = Paint(file.ReadByte());
    c.flags = static_cast<uint8_t>(file.ReadByte());
  }
}

void CarColours::Write(const CarColours& colours, DataFile& file) {
  // The extra byte ends a name that fills all 16.
  char name[17] = {};
  memcpy(name, colours.name, sizeof colours.name);
  file.WriteString(name, 16);
  for (const Colour& c : colours.colours) {
    file.WriteByte(c.red);
    file.WriteByte(c.green);
    file.WriteByte(c.blue);
    file.WriteByte(c.flags);
  }
}

int CarColours::Load(CarColours& colours, const char* path, Screen* screen) {
  DataFile file;
  int version = 0;
  if (!file.Open(screen, path, "QOVCFG", nullptr, &version, CAR_COLOURS_VERSION)) return 0;
  // Read into a copy first, so a file that proves too short leaves the caller's colours alone.
  CarColours read;
  Read(read, file);
  if (file.Overrun()) return 0;
  colours = read;
  return 1;
}

int CarColours::Save(const CarColours& colours, const char* path, Screen* screen) {
  DataFile file;
  if (!file.Create(screen, path, "QOVCFG", 0, CAR_COLOURS_VERSION)) return 0;
  Write(colours, file);
  return file.Close() ? 1 : 0;
}

int CarColours::Differs(const CarColours& a, const CarColours& b) {
  // Compares all 16 bytes, so names that differ only after a zero count as different.
  if (memcmp(a.name, b.name, sizeof a.name) != 0) return 1;
  for (int i = 0; i < 8; ++i) {
    if (!(a.colours[i] == b.colours[i])) return 1;
  }
  return 0;
}

}  // namespace qov
