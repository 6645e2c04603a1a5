// The options screen's tabs, its page switching, the audio page and the
// radio station editor.
#include "screens/options_screen.h"

#include <cstdio>
#include <cstring>

#include "controls/controls_screen.h"
#include "core/config.h"
#include "core/game_mode.h"
#include "core/frame_clock.h"
#include "graphics/colours.h"
#include "graphics/gfx_services.h"
#include "screens/file_selector.h"
#include "screens/screen_links.h"
#include "session/race.h"
#include "sound/music.h"
#include "sound/radio.h"
#include "sound/sound_services.h"
#include "ui/controls.h"
#include "ui/interface_colours.h"
#include "ui/message_lines.h"
#include "ui/option_rows.h"
#include "ui/popups.h"
#include "ui/text_helpers.h"
#include "ui/text_table.h"

namespace qov {

namespace {

// Runs a tabbed options screen as a chain of nested screens: the options screen owns one page as
// its child, the audio page can own the radio editor, and either can own a selector or box. Tab
// presses leave a request that the next page is built from once the old one has gone. Controls are
// added again on each update, so layout follows the current settings and lists. The editor works
// directly on the shared Radio list, and deletions there also repair the playback indices. A
// screen frees itself in its update function once alive is zero, after ending its children.
constexpr float ROW = 0.06f;
constexpr float TOP = -0.72f;

// The cast is valid only when the pointer is the Screen embedded in an OptionsScreen, so it must
// not be given a page or another child.
OptionsScreen* Of(Screen* screen) { return reinterpret_cast<OptionsScreen*>(screen); }

struct TabButton {
  int id;
  const char** text;
  float y1;
};

bool ReplayPlaying() { return SessionState == SESSION_REPLAY; }

void TabPressed(Screen* owner, ControlWord, ControlWord id) { OptionsTabButton(owner, id.Int()); }

void AddTabs(OptionsScreen* s) {
  // In a replay the player and controls tabs are left out, so the game tab moves up from 0.12 to
  // -0.12 and the misc tab from 0.24 to 0, which closes the gap.
  const float a = ReplayPlaying() ? -0.12f : 0.12f;
  const TabButton tabs[] = {
      {TAB_AUDIO, &TX_3a_sel_audi, -0.72f}, {TAB_SCREEN, &TX_3a_sel_scrn, -0.6f},
      {TAB_GRAPHICS, &TX_3a_sel_grfx, -0.48f}, {TAB_VIEW, &TX_3a_sel_view, -0.36f},
      {TAB_DISPLAY, &TX_3a_sel_disp, -0.24f}, {TAB_PLAYER, &TX_3a_sel_plyr, -0.12f},
      {TAB_CONTROLS, &TX_3a_sel_cont, 0.0f},   {TAB_GAME, &TX_3a_sel_game, a},
      {TAB_MISC, &TX_3a_sel_misc, a + 0.12f},
  };
  for (const TabButton& t : tabs) {
    if (ReplayPlaying() && (t.id == TAB_PLAYER || t.id == TAB_CONTROLS)) continue;
    Colour* colour = t.id == s->shown ? &InterfaceColours.textSelected : &InterfaceColours.bigText;
    AddControl(&s->screen, -0.95f, t.y1, -0.75f, t.y1 + 0.1f, t.id, *t.text, 0, 0, ControlStyle::Button, colour,
               TabPressed);
  }
  // The OK button shares the tab handler with id 0, the request that ends the whole screen instead
  // of naming a page.
  AddOkButton(&s->screen, 0, TabPressed);
}

Screen* CreatePage(OptionsScreen* s, int tab) {
  Screen* screen = &s->screen;
  switch (tab) {
    case TAB_GRAPHICS: return OpenGraphicsPage(screen);
    case TAB_VIEW: return OpenViewPage(screen);
    case TAB_PLAYER: return OpenPlayerPage(screen, 0);
    case TAB_CONTROLS: return OpenControlsScreen(screen, s->argument);
    case TAB_GAME: return OpenGamePage(screen);
    case TAB_MISC: return OpenMiscPage(screen);
    case TAB_DISPLAY: return OpenDisplayPage(screen);
    case TAB_SCREEN: return OpenScreenPage(screen, 0);
    // The audio page is also the fallback, in step with KnownOptionsTab, which turns unknown tabs
    // into TAB_AUDIO.
    default: return OpenAudioPage(screen);
  }
}

// The request taken: the page of the requested tab, or the screen's end.
void OpenRequestedPage(OptionsScreen* s) {
  // A request is used up when its page opens, so 0 is what remains if a page closes by itself.
  // Ending a page without pressing another tab therefore closes the options screen too.
  if (s->requested == 0) {
    Screen::Close(&s->screen);
    return;
  }
  const int tab = KnownOptionsTab(s->requested, ReplayPlaying());
  s->requested = 0;
  // The checked tab is stored, not the raw request, so a replay that falls back to audio also
  // leaves audio as the tab for the next opening.
  Options = tab;
  OptionsOpenTab = tab;
  s->shown = tab;
  Screen* page = CreatePage(s, tab);
  if (page) Screen::SetChild(&s->screen, page);
}

// Frees the screen and returns null once alive is zero; otherwise it runs the page, replaces one
// that has ended and then adds the tabs. The caller must keep the returned pointer, since the old
// one is dangling after the delete.
Screen* UpdateOptionsScreen(Screen* screen) {
  OptionsScreen* s = Of(screen);
  if (!screen->alive) {
    // The children go first because they were opened with this screen as their parent and must not
    // outlive it.
    EndChildScreen(screen);
    OptionsOpenTab = 0;
    // The driving aids of the player and controls pages belong to the
    // local player of a race already set up.
    if (CurrentRace) CurrentRace->SendPlayerControlFlags();
    delete s;
    return nullptr;
  }
  Screen::RunChild(screen);
  if (!screen->child) {
    OpenRequestedPage(s);
    // The request may have closed this screen. It is returned as it is, and the next update does
    // the freeing.
    if (!screen->alive) return screen;
    // The new page gets its first update in the same pass, so its controls appear without an empty
    // frame between two pages.
    Screen::RunChild(screen);
  }
  // The tabs are left out while the page has a child of its own, such as the file selector or the
  // radio editor, so the page cannot be switched from beneath it.
  if (!NoRender && !(screen->child && screen->child->child)) AddTabs(s);
  return screen;
}

}  // namespace

// Maps any number to a tab that can be opened. Player and controls give way to audio during a
// replay, and values outside the list become audio as well, so a stale stored setting does no
// harm.
int KnownOptionsTab(int tab, int replayPlaying) {
  switch (tab) {
    case TAB_PLAYER:
    case TAB_CONTROLS: return replayPlaying ? TAB_AUDIO : tab;
    case TAB_AUDIO:
    case TAB_GRAPHICS:
    case TAB_VIEW:
    case TAB_GAME:
    case TAB_MISC:
    case TAB_DISPLAY:
    case TAB_SCREEN: return tab;
    default: return TAB_AUDIO;
  }
}

// Only records the first request; the page itself is created by the first update, which finds no
// child. Options is checked here so that a stored value that is no longer valid cannot reach the
// page switch.
Screen* OpenOptionsScreen(Screen* parent, int argument) {
  auto* s = new OptionsScreen();
  Screen::Init(&s->screen, parent, UpdateOptionsScreen, Screen::DefaultEvent, "options", 0);
  s->argument = argument;
  Options = KnownOptionsTab(Options, ReplayPlaying());
  s->requested = Options;
  OptionsOpenTab = Options;
  SetFocusScreen(&s->screen);
  return &s->screen;
}

// Asks for another page, or for the end of the screen when id is 0. Pressing the tab already shown
// does nothing, so the page keeps its state.
void OptionsTabButton(Screen* owner, int id) {
  OptionsScreen* s = Of(owner);
  if (id != 0 && id == s->shown) return;
  // The page is closed before the request is stored. If it is still attached afterwards,
  // UpdateOptionsScreen opens the requested page once the child has gone; with no child, the page
  // opens at once.
  if (owner->child) Screen::Close(owner->child);
  s->requested = id;
  if (!owner->child) OpenRequestedPage(s);
}

// Ends the child at once instead of waiting for a later update: alive is cleared and the child is
// run so that its update function can clean up. The screens here call this in turn for their own
// children, so a whole chain unwinds from the innermost. The limit of eight passes stops a child
// that will not end from hanging the loop.
void EndChildScreen(Screen* screen) {
  for (int n = 0; n < 8 && screen->child; ++n) {
    screen->child->alive = 0;
    Screen::RunChild(screen);
  }
}

// With no save function installed there is nothing to fail, so the result is true.
bool SaveOptionsSettings() { return ScreenAbove.saveAllSettings ? ScreenAbove.saveAllSettings() : true; }

// ---- The audio page ---------------------------------------------------------

namespace {

// The Screen must stay the first member, because the update function casts the Screen pointer back
// to the page.
struct AudioPage {
  Screen screen;
  char nowPlaying[64] = {};
};

// Both volumes are applied whichever slider moved, so the two rows can share one callback.
void ApplyVolumes(Screen*, ControlWord, ControlWord) {
  SetMusicVolume(VolMusic);
  SetEffectsVolume(VolCar);
}

void MusicChosen(Screen*, const char* name, int) { PlayMusicFile(name); }

void ChooseStation(Screen*, ControlWord, ControlWord station) {
  // Pressing the station already heard is ignored, so it is not set again.
  if (station.Int() != MusicChannel) SetRadioStation(station.Int());
}

void AudioAction(Screen* owner, ControlWord, ControlWord id) {
  switch (id.Int()) {
    case 1: CloseMusicFile(); break;
    case 2: {
      char pattern[96];
      snprintf(pattern, sizeof pattern, "%sdata\\ogg\\*.ogg", MusicPath);
      OpenFileSelector(owner, MusicChosen, pattern, TX_3a_msc_sele, 32, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                       0);
      break;
    }
    case 3: Screen::SetChild(owner, OpenRadioEditor(owner)); break;
    default: break;
  }
}

Screen* UpdateAudioPage(Screen* screen) {
  auto* page = reinterpret_cast<AudioPage*>(screen);
  if (!screen->alive) {
    EndChildScreen(screen);
    // Settings are saved whenever the page ends, which includes switching to another tab and not
    // just leaving the options.
    SaveOptionsSettings();
    delete page;
    return nullptr;
  }
  Screen::RunChild(screen);
  // Nothing is added while a selector or the editor is open above this page, so its rows cannot be
  // used from underneath.
  if (screen->child || NoRender) return screen;
  SetScreenTitle(TX_3a_tit_audi, 6, 1.0f, 0);
  float y = TOP;
  AddFloatRow(screen, TX_3a_carsndvl, y, &VolCar, 0, 20, nullptr, ApplyVolumes);
  AddFloatRow(screen, TX_3a_skidvboo, y += ROW, &SkidBoost, 1, 3, nullptr, nullptr);
  AddFloatRow(screen, TX_3g_windvboo, y += ROW, &WindBoost, 1, 3, nullptr, nullptr);
  AddFloatRow(screen, TX_3g_echovboo, y += ROW, &EchoBoost, 1, 3, nullptr, nullptr);
  AddFloatRow(screen, TX_3a_mscvolum, y += ROW, &VolMusic, 0, 20, nullptr, ApplyVolumes);
  y += ROW;
  AddCycleRow(screen, TX_3a_mscsetup, y += ROW, &MusicSetup, 2, OffOnNames, nullptr, nullptr, 0);
  AddCycleRow(screen, TX_3a_mscracin, y += ROW, &MusicGame, 2, OffOnNames, nullptr, nullptr, 0);
  AddCycleRow(screen, TX_3a_mscrplay, y += ROW, &MusicReplay, 2, OffOnNames, nullptr, nullptr, 0);
  y += 2 * ROW;
  const char* playing = TX_3a_noplybrk;
  // A chosen music file takes precedence over a radio track in the label. The track index is range
  // checked because it can be -1, for instance after the playing track was deleted.
  if (MusicFileSelected) {
    playing = TX_3a_selecbrk;
  } else if (CurrentRadioTrack >= 0 && CurrentRadioTrack < Radio.trackCount) {
    // The name is copied into the page, not into a local buffer, so the pointer stays valid after
    // this function returns, until the page is deleted.
    snprintf(page->nowPlaying, sizeof page->nowPlaying, "%s", Radio.tracks[CurrentRadioTrack].name);
    playing = page->nowPlaying;
  }
  const RowLayout& r = CurrentRowLayout;
  AddControlRaw(nullptr, r.labelX1, y, r.labelX2, y + r.height, 0, playing, 0, 0, ControlStyle::Label,
                &NamedColours[COLOUR_PASTEL_YELLOW], nullptr);
  // The value column is split evenly between two buttons: id 1 closes the chosen music file and id
  // 2 opens the selector for another.
  const float half = (r.valueX2 - r.valueX1) * 0.5f;
  AddControl(screen, r.valueX1, y, r.valueX1 + half, y + r.height, 1, TX_3a_msc_skip, 0, 0, ControlStyle::PressButton,
             &InterfaceColours.textUnselected, AudioAction);
  AddControl(screen, r.valueX1 + half, y, r.valueX2, y + r.height, 2, TX_3a_msc_sele, 0, 0, ControlStyle::PressButton,
             &InterfaceColours.textUnselected, AudioAction);
  y += ROW;
  AddControl(nullptr, r.labelX1, y, r.labelX2, y + r.height, 0, TX_3a_ingmmusc, 0, 0, ControlStyle::Label,
             &InterfaceColours.textUnselected, nullptr);
  // Station 0 is not offered here, so the list starts at 1. The control id is the station index
  // that ChooseStation receives.
  for (int i = 1; i < Radio.stationCount; ++i) {
    Colour* c = i == MusicChannel ? &InterfaceColours.textSelected : &InterfaceColours.textUnselected;
    AddControlRaw(screen, r.valueX1, y, r.valueX2, y + r.height, i, Radio.stations[i], 0, 0,
                  ControlStyle::PressButton, c, ChooseStation);
    y += ROW;
  }
  AddControl(screen, 0.6f, 0.9f, 0.95f, 0.95f, 3, TX_3a_channels, 0, 0, ControlStyle::Button,
             &InterfaceColours.bigText, AudioAction);
  return screen;
}

}  // namespace

Screen* OpenAudioPage(Screen* parent) {
  auto* page = new AudioPage();
  Screen::Init(&page->screen, parent, UpdateAudioPage, Screen::DefaultEvent, nullptr, 0);
  SetFocusScreen(&page->screen);
  return &page->screen;
}

// ---- The radio station editor -------------------------------------------

void DeleteRadioStation(RadioList& list, int station) {
  if (station <= 0 || station >= list.stationCount) return;
  const int last = list.stationCount - 1;
  // The name and the weight column have to move together, or the moved station would play by the
  // deleted one's weights.
  memcpy(list.stations[station], list.stations[last], sizeof list.stations[station]);
  memset(list.stations[last], 0, sizeof list.stations[last]);
  for (int t = 0; t < list.trackCount; ++t) {
    list.tracks[t].weights[station] = list.tracks[t].weights[last];
    // The freed column is cleared so that a station added later in this slot does not inherit old
    // weights. When the last station is deleted, the copy above changes nothing and this clears
    // it.
    list.tracks[t].weights[last] = 0;
  }
  list.stationCount = last;
  // The station heard follows its move; the deleted one is heard no more.
  if (&list == &Radio) {
    // The deleted station is tested before the last one, because the two are equal when the last
    // station is deleted and the radio must then go off.
    if (MusicChannel == station) {
      RadioOff();
    } else if (MusicChannel == last) {
      MusicChannel = station;
    }
  }
}

// Fills the gap with the last track, so an index held elsewhere may name another track afterwards.
// Out of range indices are ignored.
void DeleteRadioTrack(RadioList& list, int track) {
  if (track < 0 || track >= list.trackCount) return;
  const int last = list.trackCount - 1;
  list.tracks[track] = list.tracks[last];
  list.tracks[last] = RadioTrack();
  list.trackCount = last;
  // The playback indices below refer to the shared Radio list only, so another list needs no
  // repair.
  if (&list != &Radio) return;
  // The track playing and the recent ones keep naming the same files.
  if (CurrentRadioTrack == track) {
    CurrentRadioTrack = -1;
  } else if (CurrentRadioTrack == last) {
    CurrentRadioTrack = track;
  }
  // Compacts the recent tracks in place, keeping their order. With 10 tracks and track 3 deleted,
  // recent entries 9, 3, 5 become 3, 5: the old 3 is dropped and 9 is renumbered. The deleted
  // index is tested first so that deleting the last track drops its entry as well.
  int kept = 0;
  for (int i = 0; i < RecentTrackCount; ++i) {
    int t = RecentTracks[i];
    if (t == track) continue;
    RecentTracks[kept++] = t == last ? track : t;
  }
  RecentTrackCount = kept;
}

namespace {

const char RADIO_FILE[] = "data\\ogg\\radio.rad";
const char LEFT_MARK[] = "\x8b";
const char RIGHT_MARK[] = "\x9b";

// State of the open editor. The Screen must stay first for the cast in EditorOf; station and track
// are indices into Radio, so they are reset when a deletion or a reload could make them stale.
struct RadioEditor {
  Screen screen;
  // Set by edits to the list, and cleared by undo and by a successful save. Leave asks for
  // confirmation while it is set.
  int changed = 0;
  int station = 0;
  int track = 0;
  int first = 0;  // first track shown, a multiple of 24
  char weightText[RADIO_MAX_TRACKS][RADIO_MAX_STATIONS][2] = {};
};

RadioEditor* EditorOf(Screen* s) { return reinterpret_cast<RadioEditor*>(s); }

void StationNamed(Screen* owner, const char* text, int) {
  RadioEditor* e = EditorOf(owner);
  // Station 0 cannot be renamed. The range is checked again here because the text arrives from a
  // box opened earlier.
  if (e->station <= 0 || e->station >= Radio.stationCount) return;
  snprintf(Radio.stations[e->station], sizeof Radio.stations[e->station], "%s", text);
  e->changed = 1;
}

void StationDeleted(Screen* owner, int, int) {
  RadioEditor* e = EditorOf(owner);
  DeleteRadioStation(Radio, e->station);
  // After the deletion the old index may name the moved station or lie past the end, so the
  // selection returns to 0.
  e->station = 0;
  e->changed = 1;
}

void TrackChosen(Screen* owner, const char* name, int) {
  RadioEditor* e = EditorOf(owner);
  // With an empty list track 0 is out of range too, so a file chosen then is dropped.
  if (e->track < 0 || e->track >= Radio.trackCount) return;
  snprintf(Radio.tracks[e->track].name, sizeof Radio.tracks[e->track].name, "%.39s", name);
  e->changed = 1;
}

void LeaveWithoutSaving(Screen* owner, int, int) { Screen::Close(owner); }

// The way out for both the back button and the keys. Unsaved changes bring up a question first,
// and the editor closes only through its callback.
void Leave(RadioEditor* e) {
  if (e->changed) {
    OpenYesNoBox(&e->screen, LeaveWithoutSaving, TX_3a_exitnosv, TX_3a_chmblost, 0, 0, 0);
  } else {
    Screen::Close(&e->screen);
  }
}

enum RadioAction {
  RADIO_NEW_STATION = 1,
  RADIO_NAME_STATION,
  RADIO_DELETE_STATION,
  RADIO_NEW_TRACK,
  RADIO_NAME_TRACK,
  RADIO_DELETE_TRACK,
  RADIO_PAGE_UP,
  RADIO_PAGE_DOWN,
  RADIO_UNDO,
  RADIO_SAVE,
  RADIO_BACK,
};

// Moves by whole pages and refuses a step that would show no tracks. With 30 tracks, 0 can go to
// 24, but 48 is refused; first therefore stays a multiple of 24.
void PageTracks(RadioEditor* e, int by) {
  int first = e->first + by;
  if (first < 0 || first >= Radio.trackCount) return;
  e->first = first;
}

void RadioButton(Screen* owner, ControlWord, ControlWord id) {
  RadioEditor* e = EditorOf(owner);
  switch (id.Int()) {
    case RADIO_NEW_STATION:
      if (Radio.stationCount >= RADIO_MAX_STATIONS) return;
      {
        // The new station takes the first free slot and becomes the selection. The count is raised
        // last, so the name and the selection both use the old count: slot 3 is called "Channel
        // 4".
        char* name = Radio.stations[Radio.stationCount];
        snprintf(name, RADIO_NAME_SIZE + 1, "Channel %d", Radio.stationCount + 1);
        AddCodePagePrefix(name, RADIO_NAME_SIZE + 1, InterfaceCodePage());
        e->station = Radio.stationCount++;
      }
      e->changed = 1;
      break;
    case RADIO_NAME_STATION:
      // Station 0 is selected when the editor opens and cannot be renamed or deleted, so a message
      // is shown instead of the box.
      if (e->station == 0) return ShowMessageBox(owner, TX_3a_norenstp);
      OpenTextEntryBox(owner, StationNamed, TX_3a_newnmchn, RADIO_NAME_SIZE, 0, Radio.stations[e->station], 0, 0);
      break;
    case RADIO_DELETE_STATION:
      if (e->station == 0) return ShowMessageBox(owner, TX_3a_nodelstp);
      OpenYesNoBox(owner, StationDeleted, TX_3a_delchnlq, Radio.stations[e->station], 0, 0, 1);
      break;
    case RADIO_NEW_TRACK:
      if (Radio.trackCount >= RADIO_MAX_TRACKS) return;
      Radio.tracks[Radio.trackCount] = RadioTrack();
      snprintf(Radio.tracks[Radio.trackCount].name, sizeof Radio.tracks[0].name, "Track %d", Radio.trackCount + 1);
      e->track = Radio.trackCount++;
      // Turns to the page holding the new track: index 30 gives 30 / 24 * 24 = 24 by integer
      // division.
      e->first = e->track / 24 * 24;
      e->changed = 1;
      break;
    case RADIO_NAME_TRACK: {
      char pattern[96];
      snprintf(pattern, sizeof pattern, "%sdata\\ogg\\*.ogg", MusicPath);
      OpenFileSelector(owner, TrackChosen, pattern, TX_3a_msc_sele, 40, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                       0);
      break;
    }
    case RADIO_DELETE_TRACK:
      if (Radio.trackCount <= 0) return;
      DeleteRadioTrack(Radio, e->track);
      // Another track may now hold the old index, or none at all, so the selection goes back to
      // the first.
      e->track = 0;
      e->changed = 1;
      break;
    case RADIO_PAGE_UP: PageTracks(e, -24); break;
    case RADIO_PAGE_DOWN: PageTracks(e, 24); break;
    case RADIO_UNDO:
      LoadRadioList(RADIO_FILE);
      e->changed = 0;
      // The list read from the file may be shorter than the edited one, so both selections start
      // again at 0.
      e->station = e->track = 0;
      break;
    case RADIO_SAVE:
      // The mark is cleared only when saving succeeded; after a failure, leaving still asks about
      // the changes.
      if (SaveRadioList(RADIO_FILE, owner)) {
        ShowMessageBox(owner, TX_3a_savedrad);
        e->changed = 0;
      }
      break;
    case RADIO_BACK: Leave(e); break;
    default: break;
  }
}

void SelectStation(Screen* owner, ControlWord, ControlWord station) { EditorOf(owner)->station = station.Int(); }
void SelectTrack(Screen* owner, ControlWord, ControlWord track) { EditorOf(owner)->track = track.Int(); }

// The code packs the track and the direction into one control id: twice the track index, plus 1 to
// raise the weight. Code 11 raises track 5 and code 10 lowers it. The station is the selected one,
// and the weight stays between 0 and RADIO_MAX_WEIGHT.
void StepWeight(Screen* owner, ControlWord, ControlWord code) {
  RadioEditor* e = EditorOf(owner);
  const int track = code.Int() >> 1;
  // The index comes from a control added earlier, so it is checked against the present list before
  // it is used to address a weight.
  if (track < 0 || track >= Radio.trackCount || e->station < 0 || e->station >= Radio.stationCount) return;
  uint8_t& w = Radio.tracks[track].weights[e->station];
  if (code.Int() & 1) {
    if (w < RADIO_MAX_WEIGHT) ++w;
  } else if (w > 0) {
    --w;
  }
  e->changed = 1;
}

Colour* Chosen(bool yes) { return yes ? &InterfaceColours.textSelected : &InterfaceColours.textUnselected; }

// Draws one page of tracks as rows and the stations as weight columns, then the track and page
// buttons. Only the selected station's column has arrows; pressing a weight in another column
// selects that station.
void AddRadioTable(RadioEditor* e) {
  Screen* o = &e->screen;
  // Tracks deleted (or the list read again) from a later page: the page of
  // the last track shows.
  if (e->first >= Radio.trackCount) e->first = Radio.trackCount > 0 ? (Radio.trackCount - 1) / 24 * 24 : 0;
  // The table is anchored at the right and grows leftwards with each station. Nine stations put
  // the first weight column at 0.9 - 10 * 0.08 = 0.1 and the track names at -0.4.
  const float r = 0.9f - static_cast<float>(Radio.stationCount + 1) * 0.08f;
  const float t = r - 0.5f;
  AddControl(nullptr, t, -0.95f, 0.9f, -0.89f, 0, TX_3a_msctrcks, 0, 0, ControlStyle::Label,
             &InterfaceColours.titleGrey, nullptr);
  static const char* const WEIGHTS[4] = {"-", "1", "2", "3"};
  float y = -0.89f;
  // A full page of 24 rows of 0.06 runs from -0.89 to 0.55, exactly where the track buttons begin,
  // so a larger page would need a new layout.
  for (int i = e->first; i < Radio.trackCount && i < e->first + 24; ++i, y += 0.06f) {
    AddControlRaw(o, t, y, r, y + 0.06f, i, Radio.tracks[i].name, 0, 0, ControlStyle::PressButton,
                  Chosen(i == e->track), SelectTrack);
    for (int k = 0; k < Radio.stationCount; ++k) {
      const float x = r + 0.08f * static_cast<float>(k);
      // The weight is capped for display because WEIGHTS has only four entries; the stored value
      // is left alone.
      const int w = Radio.tracks[i].weights[k] <= 3 ? Radio.tracks[i].weights[k] : 3;
      if (k == e->station) {
        // Two arrows of half the column each, the weight between them.
        AddControl(o, x, y, x + 0.04f, y + 0.06f, 2 * i, LEFT_MARK, 0, 0, ControlStyle::PressButton, Chosen(true),
                   StepWeight);
        AddControl(o, x + 0.04f, y, x + 0.08f, y + 0.06f, 2 * i + 1, RIGHT_MARK, 0, 0, ControlStyle::PressButton,
                   Chosen(true), StepWeight);
        AddControl(nullptr, x + 0.032f, y, x + 0.05f, y + 0.06f, 0, WEIGHTS[w], 0, 0, ControlStyle::Label, Chosen(true),
                   nullptr);
      } else {
        AddControl(o, x, y, x + 0.08f, y + 0.06f, k, WEIGHTS[w], 0, 0, ControlStyle::PressButton, Chosen(false),
                   SelectStation);
      }
    }
  }
  // The three track buttons share the width of the table, so they move and stretch with the number
  // of stations.
  const float third = (0.9f - t) / 3;
  AddControl(o, t, 0.55f, t + third, 0.61f, RADIO_NEW_TRACK, TX_3a_sml_newt, 0, 0, ControlStyle::PressButton,
             &InterfaceColours.bigText, RadioButton);
  AddControl(o, t + third, 0.55f, t + 2 * third, 0.61f, RADIO_NAME_TRACK, TX_3a_sml_name, 0, 0,
             ControlStyle::PressButton, &InterfaceColours.bigText, RadioButton);
  AddControl(o, t + 2 * third, 0.55f, 0.9f, 0.61f, RADIO_DELETE_TRACK, TX_3a_sml_delt, 0, 0, ControlStyle::PressButton,
             &InterfaceColours.buttonRed, RadioButton);
  const float centre = (t + 0.9f) * 0.5f;
  AddControl(o, centre - 0.1f, 0.85f, centre, 0.95f, RADIO_PAGE_UP, LEFT_MARK, 0, 0, ControlStyle::Button,
             &InterfaceColours.bigText, RadioButton);
  AddControl(o, centre, 0.85f, centre + 0.1f, 0.95f, RADIO_PAGE_DOWN, RIGHT_MARK, 0, 0, ControlStyle::Button,
             &InterfaceColours.bigText, RadioButton);
}

// Runs the editor's child and, when there is none, adds the station list, the track table and the
// buttons. Once alive is zero it ends the children, restores the background mode and frees the
// editor.
Screen* UpdateRadioEditor(Screen* screen) {
  RadioEditor* e = EditorOf(screen);
  if (!screen->alive) {
    EndChildScreen(screen);
    // Pairs with the push in OpenRadioEditor, so the mode stack stays balanced however the editor
    // is closed.
    PopBackgroundMode();
    delete e;
    return nullptr;
  }
  Screen::RunChild(screen);
  if (screen->child || NoRender) return screen;
  SetScreenTitle(TX_3a_channels, 0, 1.0f, 0);
  AddControl(nullptr, -0.65f, -0.72f, -0.35f, -0.66f, 0, TX_3a_channels, 0, 0, ControlStyle::Label,
             &InterfaceColours.titleGrey, nullptr);
  float y = -0.66f;
  for (int i = 0; i < Radio.stationCount; ++i, y += 0.06f) {
    AddControlRaw(screen, -0.65f, y, -0.35f, y + 0.06f, i, Radio.stations[i], 0, 0, ControlStyle::PressButton,
                  Chosen(i == e->station), SelectStation);
  }
  // Skips the unused rows of a nine row list, so the station buttons stay at -0.66 + 9 * 0.06 =
  // -0.12 whatever the count.
  y += 0.06f * static_cast<float>(9 - Radio.stationCount);
  AddControl(screen, -0.65f, y, -0.55f, y + 0.06f, RADIO_NEW_STATION, TX_3a_sml_newt, 0, 0, ControlStyle::PressButton,
             &InterfaceColours.bigText, RadioButton);
  AddControl(screen, -0.55f, y, -0.45f, y + 0.06f, RADIO_NAME_STATION, TX_3a_sml_name, 0, 0,
             ControlStyle::PressButton, &InterfaceColours.bigText, RadioButton);
  AddControl(screen, -0.45f, y, -0.35f, y + 0.06f, RADIO_DELETE_STATION, TX_3a_sml_delt, 0, 0,
             ControlStyle::PressButton, &InterfaceColours.buttonRed, RadioButton);
  AddRadioTable(e);
  AddBackButton(screen, RADIO_BACK, RadioButton, nullptr);
  AddControl(screen, -0.7f, 0.85f, -0.45f, 0.95f, RADIO_UNDO, TX_3a_sml_undo, 0, 0, ControlStyle::Button,
             &InterfaceColours.bigText, RadioButton);
  AddControl(screen, -0.4f, 0.85f, -0.15f, 0.95f, RADIO_SAVE, TX_3a_sml_save, 0, 0, ControlStyle::Button,
             &InterfaceColours.buttonGreen, RadioButton);
  return screen;
}

// Enter (13), Escape (27), Q and X all take the same way out as the back button, so none of them
// skips the question about unsaved changes. Paging keys move by 24 tracks like the buttons, and
// other events go to the default handler.
int RadioEditorEvent(Screen* screen, int type, void* data) {
  RadioEditor* e = EditorOf(screen);
  if (type == SCREEN_EVENT_KEY) {
    const int code = *static_cast<int*>(data);
    switch (code) {
      case 13:
      case 27:
      case 'Q':
      case 'X':
      case 'q':
      case 'x': Leave(e); return 0;
      case KEY_NAV_PAGE_UP: PageTracks(e, -24); return 0;
      case KEY_NAV_PAGE_DOWN: PageTracks(e, 24); return 0;
      default: return Screen::DefaultEvent(screen, type, data);
    }
  }
  return Screen::DefaultEvent(screen, type, data);
}

}  // namespace

// The editor starts with station 0, track 0 and the first page. It edits the Radio list already in
// memory and does not read the file on opening.
Screen* OpenRadioEditor(Screen* parent) {
  auto* e = new RadioEditor();
  Screen::Init(&e->screen, parent, UpdateRadioEditor, RadioEditorEvent, nullptr, 0);
  PushBackgroundMode(1);
  SetFocusScreen(&e->screen);
  return &e->screen;
}

}  // namespace qov
