// The colours and opacities of the interface (button boxes, headings, option
// texts), which the user may change in "interface_cfg.txt" in the program's
// folder: read once at start-up, written at exit with the other settings.
#pragma once
#include <cstdint>

#include "graphics/colours.h"

namespace qov {

// In the order of the keys in the file.
struct InterfaceColourSet {
  float bigOpacity;       // 0..1, boxes drawn with the big flag
  Colour bigCol;          // boxes of Big Text controls, label boxes
  float buttonOpacity;    // 0..1, translucent boxes
  Colour buttonCol;       // ordinary buttons and bars
  Colour titleGrey;       // screen headings
  Colour bigText;         // texts of row buttons and value bars, bar markers
  Colour textUnselected;  // option labels and value buttons, scroll thumbs
  Colour textSelected;    // the current choice
  Colour textUnavailable; // entries that cannot be chosen
  Colour textString;      // typed-text boxes
  Colour buttonGreen;     // GO, OK and yes
  Colour buttonRed;       // back, cancel and no
  Colour buttonAlt;       // a third button colour of some screens
};

extern InterfaceColourSet InterfaceColours;
// The opacities as the alpha byte of a 32-bit ARGB colour (already shifted
// into the top byte).
extern uint32_t ButtonAlpha;
extern uint32_t BigAlpha;

constexpr int INTERFACE_KEY_COUNT = 13;
extern const char* const INTERFACE_CONFIG_NAME;  // "interface_cfg.txt"

// Defaults, then the file when it exists (unknown text is skipped), then the
// two alpha values.
void LoadInterfaceConfig();
// Writes every key in order; 0 when the file cannot be created.
int SaveInterfaceConfig();
// The index of the key with which the text read so far ends (`window` holds
// the last `length` characters read, oldest first), INTERFACE_KEY_COUNT when
// none.
int MatchInterfaceKey(const char* window, int length);

}  // namespace qov
