// The options screen: a column of tabs on the left and one option page
// beside it, each page a child screen of its own that saves every setting
// when it ends. The tabs: Audio (with the radio station editor), Screen,
// Graphics, View, Display (with the interface colours), Player, Controls,
// Game and Misc.
#pragma once
#include <cstdint>

#include "core/game_mode.h"
#include "ui/screen.h"

namespace qov {

class FileList;
struct RadioList;

struct OptionsScreen {
  Screen screen;
  int argument = 0;   // handed to the controls page (1: opened in a race)
  int requested = 0;  // the tab to open when the page shown has ended, 0 none
  int shown = 0;      // the tab of the page shown
};

// Opens on the tab of the "Options " setting; the caller makes it its child.
Screen* OpenOptionsScreen(Screen* parent, int argument);
// The tab buttons and OK (id 0): another tab ends the page shown and asks
// for that tab; the tab shown does nothing.
void OptionsTabButton(Screen* owner, int id);
// A tab the screen has; any other (there is no tab 8) is the Audio tab.
// While a replay plays the Player and Controls tabs are the Audio tab too.
int KnownOptionsTab(int tab, int replayPlaying);

// The pages, each to become the options screen's child.
Screen* OpenAudioPage(Screen* parent);
Screen* OpenRadioEditor(Screen* parent);
Screen* OpenGraphicsPage(Screen* parent);
Screen* OpenViewPage(Screen* parent);
// `embedded` 1 on the start-up pages: a greeting, the languages in place
// of the driving aids, and no settings saved when it ends.
Screen* OpenPlayerPage(Screen* parent, int embedded);
Screen* OpenGamePage(Screen* parent);
Screen* OpenMiscPage(Screen* parent);
Screen* OpenDisplayPage(Screen* parent);
Screen* OpenInterfaceColoursPage(Screen* parent);
Screen* OpenScreenPage(Screen* parent, int argument);

// Ends the screen's child (and the child's own) before the screen ends.
void EndChildScreen(Screen* screen);

// The language files of data\language but the help texts, each with its
// own name.
void BuildLanguageList(FileList& list);
// The heading "Language :" at y over one button per language, the current
// one selected; a click changes the language and the interface code page,
// then calls `after` (when given) with the owner.
void AddLanguageList(Screen* owner, FileList& languages, float x1, float x2, float y, int maxRows,
                     void (*after)(Screen*));

// Writes every settings file; a file that could not be replaced is named
// on the message line (and its old contents kept). False when cfg.txt
// could not be written.
bool SaveOptionsSettings();

// The radio editor's deletions, which keep the radio's current track and
// the "Music Channel " setting on what they named: the last station or
// track takes the deleted one's place.
void DeleteRadioStation(RadioList& list, int station);
void DeleteRadioTrack(RadioList& list, int track);

// The frame-rate limit's buttons over "Min Frame Time " (ms): minus gives a
// longer frame (a lower rate), plus a shorter one.
int LongerFrameTime(int ms);
int ShorterFrameTime(int ms);
// The minimum sleep's buttons (1..20 ms).
int LongerSleep(int ms);
int ShorterSleep(int ms);

// An opacity 0..1 as the top byte of a 32-bit colour.
uint32_t OpacityAlphaWord(float opacity);
// Recomputes ButtonAlpha and BigAlpha from the interface opacities.
void RecomputeInterfaceAlphas();

// Among `count` poses the index of one whose flag bit 0 is set, picked by
// stepping SharedRandom until one comes up; -1 (the default pose) when no
// pose is flagged.
int PickFlaggedPose(const int32_t* flags, int count);

// The player page's renaming and new player: the name refused with its
// message, or null when it may be taken.
const char* RefusePlayerName(const char* name);

}  // namespace qov
