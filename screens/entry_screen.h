// The entry screen, the first screen of the program: it loads a track,
// plays the tune "entry" while the logo fades in and out, then plays a
// recorded single-player replay for at most 37 seconds, and hands over to
// the entry menu (or, on the very first run, to the start-up pages). Esc
// and Space skip what remains.
#pragma once
#include <cstdint>

#include "core/colour.h"
#include "core/cubic_curve.h"
#include "core/file_list.h"
#include "ui/screen.h"

namespace qov {

// The steps of the entry screen: list the replays, score one a frame,
// load the track, tune and logo fade-in, fade-out, replay, close.
enum EntryStep {
  ENTRY_LIST = 0,
  ENTRY_SCORE = 1,
  ENTRY_LOADING = 2,
  ENTRY_FADE_IN = 3,
  ENTRY_FADE_OUT = 4,
  ENTRY_REPLAY = 5,
  ENTRY_CLOSE = 6,
};

constexpr int32_t ENTRY_TUNE_MS = 14000;     // the tune and the logo before the replay
constexpr int32_t ENTRY_FADE_IN_MS = 9000;   // the logo comes up from black
constexpr int32_t ENTRY_FADE_OUT_MS = 3000;
constexpr int32_t ENTRY_REPLAY_MS = 37000;   // the longest the intro replay plays
constexpr int ENTRY_REPLAY_NAME_SIZE = 64;

// The intro replay the content builder records on the sample track, and
// where the entry screen writes it when no replay of the data folder suits
// (a file like any other replay from then on).
constexpr const char* INTRO_REPLAY_SOURCE = "data\\misc\\intro.spr";
constexpr const char* INTRO_REPLAY_TEMP = "data\\spr\\temp.spr";
constexpr const char* INTRO_REPLAY_TEMP_NAME = "temp";

struct EntryScreen {
  Screen screen;
  int32_t timer = 0;      // ms of the current step
  int32_t step = ENTRY_LIST;
  int32_t skip = 0;       // Esc, Space, or a start that skips the intro
  FileList replays;       // data\spr\*.spr, newest first
  int32_t scanIndex = 0;
  int32_t bestScore = 0;  // 0..3
  char chosen[ENTRY_REPLAY_NAME_SIZE] = {};  // file name without folder and extension
  CubicCurve fade;        // 0 to 65536 with flat ends, 16.16
  Colour savedBackground = {};
};

Screen* CreateEntryScreen(Screen* parent);
Screen* UpdateEntryScreen(Screen* screen);
int EntryScreenEvent(Screen* screen, int type, void* data);
// Opens the track of the chosen replay, or of the Map Name setting.
void LoadIntroTrack(EntryScreen* entry);
void DrawEntryScreen(const EntryScreen* entry);
// The logo in `colour` (0xAARRGGBB) and the lines below it: mode 0
// centred with the address and product lines, 1 high with both lines, 2
// high with the banner line, 3 high without text, 4 high with the product
// line alone. The credits and exit screens use it too.
void DrawLogoAndBanner(uint32_t colour, int mode);
// The fade curve at t (16.16, 0..65536): a grey level 0..255.
int FadeLevel(const CubicCurve& fade, int32_t t);

}  // namespace qov
