// A car's paint scheme: a name and two sets of four colours (the body
// model's "M1".."M4" entries, then the second model's), kept in car
// definitions, in the player's data and in the colour files
// data\settings\<car code>_<name>.col.
#pragma once

#include "graphics/colours.h"

namespace qov {

class DataFile;
struct Screen;

struct CarColours {
  char name[16] = {};  // zero-filled, not always terminated
  Colour colours[8];

  // 16 name bytes ("." read as 0), then eight colours whose red, green and
  // blue are held to 10..160 (the flags byte is kept).
  static void Read(CarColours& colours, DataFile& file);
  static void Write(const CarColours& colours, DataFile& file);
  // Magic "QOVCFG", versions up to 250. 1, or 0 when the file cannot be
  // opened or is too short; the colours are then left as they were. A file
  // that cannot be opened or created is named in a message box over
  // `screen` (none without one).
  static int Load(CarColours& colours, const char* path, Screen* screen);
  // 1, or 0 when the file cannot be created or written.
  static int Save(const CarColours& colours, const char* path, Screen* screen);
  // 1 when any of the 48 bytes differs.
  static int Differs(const CarColours& a, const CarColours& b);
};

constexpr int CAR_COLOURS_VERSION = 250;

}  // namespace qov
