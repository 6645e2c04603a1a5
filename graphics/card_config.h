// card_cfg.txt: the small graphics card file beside the program that holds
// the adapter choice and the hardware switches the device layer needs
// before the main settings are used. Six lines, each a key (with its
// trailing space) and a value; the user may edit it, so whatever cannot be
// read keeps its default and is noted in deb.log, and the start goes on.
#pragma once

namespace qov {

struct CardSettings {
  int adapterSelect = 0;  // "Adapter Select " 0..7: the adapter among the valid ones
  int useHvs = 1;         // "Use HVS " 0..1: hardware vertex shaders
  int zbdSelect = -1;     // "ZBD Select " -1..3: depth class to try first, -1 from the adapter
  int simpleTrack = 0;    // "Simple Track " 0..2: simplified track drawing
  int useHaze = -1;       // "Use Haze " 0..1: fog in the vertex shaders, -1 (no key) from the adapter
};
extern CardSettings CardConfig;
// The description of the adapter in use, kept from the start of the
// graphics layer for the file written at exit (after the layer ended).
extern char CardAdapterName[512];

constexpr int CARD_CONFIG_KEYS = 6;
// The keys in file order; "Adapter Name " is written for information only.
extern const char* const CardConfigKeys[CARD_CONFIG_KEYS];
// The key (0..5) that the last characters of `text` spell, 6 for none.
int MatchCardConfigKey(const char* text, int length);

// Reads card_cfg.txt in the program folder into CardConfig (the defaults
// first; missing file: the defaults).
void LoadCardConfig();
// Reads a text into `settings`, noting in deb.log what could not be read.
void ParseCardConfig(const char* text, int length, CardSettings* settings);
// Writes card_cfg.txt: the six keys, the adapter name of the current
// adapter (or the one last in use). False when the file cannot be written.
bool SaveCardConfig();
// The file's text for the settings and an adapter name (without the
// "Use Haze " line while the fog is undecided).
void FormatCardConfig(const CardSettings& settings, const char* adapterName, char* out, int outSize);

}  // namespace qov
