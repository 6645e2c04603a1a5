// The key table of cfg.txt, shared by the reader and the writer. The table
// is the file format: key texts, their order, value forms and defaults.
#pragma once
#include <cstdint>

#include "core/config.h"

namespace qov {

enum ConfigValueKind : uint8_t {
  CFG_INT,         // "%d", clamped
  CFG_INT_FREE,    // "%d", not clamped
  CFG_BYTE,        // "%d", clamped, stored as a byte
  CFG_FLOAT,       // "%.Nf", clamped
  CFG_FLOAT_FREE,  // "%.Nf", not clamped
  CFG_COLOUR,      // "%d %d %d"
  CFG_MODE,        // "%d %d %d %d": 16-bit flag, refresh, width, height
  CFG_CONTROL,     // "%d %d": button and key of a control function
  CFG_TEXT,        // "%s"
  CFG_TEXT_KEEP,   // "%s"; an empty value keeps the default
  CFG_NAME,        // "%s", file-name characters only
  CFG_SECRET,      // "%s" of the protected form
  CFG_LANGUAGE,    // "%s"; "English" stands for the empty text
  CFG_VERSION,     // "%s", always written as the current version
};

struct ConfigKeyEntry {
  const char* key;  // with its trailing blank
  ConfigValueKind kind;
  void* value;      // int, uint8_t, float, char[size], Colour or DisplayModeSetting
  int size;         // texts: buffer bytes; floats: decimals; controls: function index
  double min;
  double max;
  double number;        // default of a number
  int parts[4];         // default of a colour or a display mode
  const char* text;     // default of a text
  bool keptAtLoad;      // defaults come from program start, not from LoadConfig
};

extern const ConfigKeyEntry ConfigKeys[];
extern const int CONFIG_KEY_COUNT;

}  // namespace qov
