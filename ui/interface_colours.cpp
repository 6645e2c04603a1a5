/*
 * Loads and saves the interface's colours and opacities as keyed text. The KEYS table ties a key
 * to its field in InterfaceColours and drives both directions. Loading sets the defaults, scans
 * the file for keys, reports a faulty file for keeping, and finally derives the two packed alphas.
 * Saving writes a temporary file and then swaps it in.
 */
#include "ui/interface_colours.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/damaged_settings.h"
#include "core/rounding.h"
#include "platform/files.h"

namespace qov {

InterfaceColourSet InterfaceColours;
// Opacities as packed alpha, in the top byte with the colour bits zero; LoadInterfaceConfig
// derives both.
uint32_t ButtonAlpha = 0;
uint32_t BigAlpha = 0;
const char* const INTERFACE_CONFIG_NAME = "interface_cfg.txt";

namespace {

struct InterfaceKey {
  const char* key;  // with its trailing blank
  float* opacity;   // one of the two is set
  Colour* colour;
};

// The order matters: it is the order of saving, the index MatchInterfaceKey returns, and its first
// key is the one a complete file is expected to begin with.
const InterfaceKey KEYS[INTERFACE_KEY_COUNT] = {
    {"Big Opacity ", &InterfaceColours.bigOpacity, nullptr},
    {"Big Col ", nullptr, &InterfaceColours.bigCol},
    {"Button Opacity ", &InterfaceColours.buttonOpacity, nullptr},
    {"Button Col ", nullptr, &InterfaceColours.buttonCol},
    {"Title Grey ", nullptr, &InterfaceColours.titleGrey},
    {"Big Text ", nullptr, &InterfaceColours.bigText},
    {"Text Unselected ", nullptr, &InterfaceColours.textUnselected},
    {"Text Selected ", nullptr, &InterfaceColours.textSelected},
    {"Text Unavailable ", nullptr, &InterfaceColours.textUnavailable},
    {"Text String ", nullptr, &InterfaceColours.textString},
    {"Button Green ", nullptr, &InterfaceColours.buttonGreen},
    {"Button Red ", nullptr, &InterfaceColours.buttonRed},
    {"Button Alt ", nullptr, &InterfaceColours.buttonAlt},
};

void SetDefaults() {
  InterfaceColourSet& c = InterfaceColours;
  c.bigOpacity = 0.3f;
  MakeColour(c.bigCol, 5, 0, 0);
  c.buttonOpacity = 0.4f;
  MakeColour(c.buttonCol, 200, 200, 200);
  MakeColour(c.titleGrey, 218, 255, 87);
  MakeColour(c.bigText, 186, 200, 204);
  MakeColour(c.textUnselected, 0, 0, 0);
  MakeColour(c.textSelected, 255, 255, 255);
  MakeColour(c.textUnavailable, 114, 114, 111);
  MakeColour(c.textString, 48, 166, 236);
  MakeColour(c.buttonGreen, 117, 179, 77);
  MakeColour(c.buttonRed, 210, 98, 32);
  MakeColour(c.buttonAlt, 180, 180, 30);
}

// The opacity must lie in 0..1 to fit the byte: 0.4 gives 102, packed as 0x66000000.
uint32_t AlphaOf(float opacity) { return static_cast<uint32_t>(Rounded(opacity * 255.0)) << 24; }

float ClampOpacity(float value) {
  if (!(value >= 0.0f)) return 0.0f;  // also a value that is not a number
  return value > 1.0f ? 1.0f : value;
}

}  // namespace

// Compares the end of the window with the keys and returns the index of the first that matches, or
// INTERFACE_KEY_COUNT for none. A window ending in "Big Col " gives 1.
int MatchInterfaceKey(const char* window, int length) {
  for (int k = 0; k < INTERFACE_KEY_COUNT; ++k) {
    int n = static_cast<int>(strlen(KEYS[k].key));
    if (n <= length && memcmp(window + length - n, KEYS[k].key, static_cast<size_t>(n)) == 0) return k;
  }
  return INTERFACE_KEY_COUNT;
}

void LoadInterfaceConfig() {
  // Defaults come first, so a missing file, a missing key or an unreadable value leaves a usable
  // setting.
  SetDefaults();
  FILE* f = OpenFile(INTERFACE_CONFIG_NAME, "r");
  if (f) {
    // The last characters read; it must be at least as long as the longest key, "Text Unavailable
    // " with 17.
    char window[64];
    int length = 0;
    bool seen[INTERFACE_KEY_COUNT] = {};
    int found = 0;
    int c;
    while ((c = getc(f)) != EOF) {
      // When full, the oldest character is dropped to make room.
      if (length == 64) {
        memmove(window, window + 1, 63);
        --length;
      }
      window[length++] = static_cast<char>(c);
      // A key matches as its trailing blank arrives, which leaves the file standing right at the
      // value for fscanf.
      int k = MatchInterfaceKey(window, length);
      if (k == INTERFACE_KEY_COUNT) continue;
      // A repeated key counts once towards `found`, while its later value replaces the earlier
      // one.
      if (!seen[k]) found++;
      seen[k] = true;
      if (KEYS[k].opacity) {
        float value;
        if (fscanf(f, "%f", &value) == 1) *KEYS[k].opacity = ClampOpacity(value);
      } else {
        int rgb[3];
        // Reading into locals first means a line with fewer than three numbers changes no part of
        // the colour.
        if (fscanf(f, "%d %d %d", &rgb[0], &rgb[1], &rgb[2]) == 3) {
          // Only the low eight bits of each value fit the record.
          KEYS[k].colour->red = static_cast<uint8_t>(rgb[0]);
          KEYS[k].colour->green = static_cast<uint8_t>(rgb[1]);
          KEYS[k].colour->blue = static_cast<uint8_t>(rgb[2]);
        }
      }
    }
    // The program writes every key, the first one first; a file written by
    // hand may hold any of them.
    const char* fault = TextSettingsFault(f, FileBeginsWith(f, KEYS[0].key), found, INTERFACE_KEY_COUNT);
    // The fault check above needs the open file; the damaged file is kept after it is closed.
    fclose(f);
    if (fault) KeepDamagedSettingsFile(INTERFACE_CONFIG_NAME, fault);
  }
  // Derived with or without a file, so the alphas match the defaults too.
  ButtonAlpha = AlphaOf(InterfaceColours.buttonOpacity);
  BigAlpha = AlphaOf(InterfaceColours.bigOpacity);
}

int SaveInterfaceConfig() {
  // The old file stays whole until the new one is complete.
  const std::string temp = std::string(INTERFACE_CONFIG_NAME) + ".new";
  FILE* f = OpenFile(temp.c_str(), "w");
  if (!f) return 0;
  for (const InterfaceKey& k : KEYS) {
    if (k.opacity) {
      // Two decimals are kept: 0.3 is written as 0.30, and anything finer is lost on the next
      // load.
      fprintf(f, "%s%.2f\n", k.key, static_cast<double>(*k.opacity));
    } else {
      fprintf(f, "%s%d %d %d\n", k.key, k.colour->red, k.colour->green, k.colour->blue);
    }
  }
  bool written = !ferror(f);
  // Closing writes out what is still buffered, so a full disk may show up only here.
  if (fclose(f) != 0) written = false;
  if (written && ReplaceFile(temp.c_str(), INTERFACE_CONFIG_NAME)) return 1;
  // Reached when writing or replacing failed; the unfinished copy is removed and 0 tells the
  // caller.
  RemoveFile(temp.c_str());
  return 0;
}

}  // namespace qov
