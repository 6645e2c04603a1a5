/*
 * Runs the program's opening: it looks for a saved replay on the configured track, loads a track,
 * fades the logo in and out, plays the replay and hands over to the next screen. UpdateEntryScreen
 * advances the world load and the timer, then RunStep does one piece of the current step; a key
 * only sets skip, which the steps read. LoadIntroTrack is reached after the search, or at once
 * when the intro is skipped. The world stays in CurrentWorld when the screen closes.
 * DrawLogoAndBanner also serves the menu and the closing screens.
 */
#include "screens/entry_screen.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/config.h"
#include "core/debug_log.h"
#include "core/device_caps.h"
#include "core/display.h"
#include "core/frame_clock.h"
#include "core/start_options.h"
#include "core/version.h"
#include "graphics/batches.h"
#include "graphics/camera.h"
#include "graphics/colours.h"
#include "graphics/material_registry.h"
#include "graphics/render_states.h"
#include "graphics/shared_textures.h"
#include "graphics/texture_registry.h"
#include "net/net_services.h"
#include "platform/files.h"
#include "platform/window.h"
#include "screens/entry_menu.h"
#include "screens/front_end_pictures.h"
#include "screens/race_setup.h"
#include "screens/screen_services.h"
#include "screens/startup_pages.h"
#include "screens/track_names.h"
#include "session/game_session.h"
#include "session/replay_spr.h"
#include "sound/music.h"
#include "sound/radio.h"
#include "ui/font_draw.h"
#include "ui/message_lines.h"
#include "ui/popups.h"
#include "ui/text_helpers.h"
#include "ui/text_table.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

namespace {

// The option "Intro and exit screen :" set to "[skip]".
constexpr int SKIP_INTRO_AND_EXIT = 4;
constexpr int LOADING_TEXT_GREY = 148;
constexpr int BANNER_GREY = 180;
constexpr float LOGO_HALF_WIDTH = 0.88f;
constexpr float LOGO_TEXTURE_HEIGHT = 0.32f;  // the logo fills the top of its picture
constexpr float LOGO_HIGH_CENTRE = -0.54f;
constexpr float BANNER_SIZE = 0.02875f, BANNER_HEIGHT = 0.05f;

const char ADDRESS_LINE[] = "a car racing simulator";
const char BANNER_LINE[] = "Thank you for driving";

// level must lie in 0..255, as nothing is masked here: 148 is 0x94 and gives 0xFF949494, but a
// larger number would spill into the next byte.
uint32_t Grey(int level) {
  const uint32_t g = static_cast<uint32_t>(level);
  return 0xFF000000u | g << 16 | g << 8 | g;
}

void ProductLine(char* out, size_t size) { snprintf(out, size, "%s %s", PRODUCT_ABBREVIATION, VERSION_TEXT); }

// The built-in intro replay, byte for byte where the replay list finds it.
// It is no error to have none; one that cannot be written is said, and the
// intro goes on without a replay.
bool WriteBuiltInIntro() {
  FILE* in = OpenFile(INTRO_REPLAY_SOURCE, "rb");
  if (!in) return false;
  std::vector<uint8_t> bytes;
  uint8_t buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  fclose(in);
  FILE* out = OpenFile(INTRO_REPLAY_TEMP, "wb");
  // A source of no bytes also counts as written; PeekSpReplay in EndReplaySearch then decides
  // whether the file can be used.
  bool written = out && fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // Closing flushes buffered bytes, so a failure here also means an incomplete file.
  if (out && fclose(out) != 0) written = false;
  if (!written) {
    ShowMessage2(TX_3a_flcrterr, INTRO_REPLAY_TEMP, &NamedColours[COLOUR_PASTEL_RED]);
    WriteDebugLogf("%s %s", TX_3a_flcrterr, INTRO_REPLAY_TEMP);
  }
  return written;
}

// A replay on the configured track scores 2, with the configured weather
// 3; any other 0.
int ScoreReplay(const char* track, int weather) {
  if (strcasecmp(track, MapName) != 0) return 0;
  return weather == DefaultLighting ? 3 : 2;
}

// The search is over: the built-in intro when nothing suited and the
// configured track is the one it was recorded on.
void EndReplaySearch(EntryScreen* entry) {
  char first[TRACK_WORLD_NAME_SIZE];
  // The order of the tests matters: FirstTrackName fills first before first[0] is read, and the
  // file is written only when the other tests have passed.
  if (entry->bestScore == 0 && strcasecmp(MapName, FirstTrackName(first)) == 0 && first[0] && WriteBuiltInIntro()) {
    char track[32];
    // The copy is chosen only if it can be read back; otherwise chosen stays empty and the intro
    // runs without a replay.
    if (PeekSpReplay(INTRO_REPLAY_TEMP_NAME, track, nullptr, nullptr, nullptr)) {
      snprintf(entry->chosen, sizeof entry->chosen, "%s", INTRO_REPLAY_TEMP_NAME);
    }
  }
  LoadIntroTrack(entry);
}

void ScoreNextReplay(EntryScreen* entry) {
  // One replay is looked at per call, which spreads the file reading over the frames. The end of
  // the list or a replay that cannot be read ends the search with the best one so far.
  if (entry->scanIndex >= entry->replays.Count()) return EndReplaySearch(entry);
  const char* name = entry->replays.entries[static_cast<size_t>(entry->scanIndex++)].name;
  char track[32];
  int weather = 0;
  if (!PeekSpReplay(name, track, &weather, nullptr, nullptr)) return EndReplaySearch(entry);
  const int score = ScoreReplay(track, weather);
  // The list is newest first: of equal scores the newest stays chosen.
  if (score > entry->bestScore) {
    entry->bestScore = score;
    snprintf(entry->chosen, sizeof entry->chosen, "%s", name);
  }
  // 3 is the highest score, so nothing left in the list could replace this choice.
  if (score == 3) LoadIntroTrack(entry);
}

// Without a world, or with one whose files could not be read.
bool HaveWorld() { return CurrentWorld && !CurrentWorld->LoadFailed(); }

// A replay that cannot be played ends the intro: the error box its
// reader opened becomes a message line, as nothing here waits for an OK.
bool DropErrorBox(Screen* screen) {
  if (!screen->child) return false;
  // The text is taken before the box is closed. A child other than the message box is dropped
  // without a message.
  if (screen->child == &MessageBoxPopup.screen) ShowMessage(MessageBoxPopup.text, &NamedColours[COLOUR_PASTEL_RED], -1);
  Screen::Close(screen->child);
  // The closed box gets a last run before ChildClosed, the same order as in the menu's RunChildOf.
  Screen::RunChild(screen);
  Screen::ChildClosed(screen);
  return true;
}

void StartReplay(EntryScreen* entry) {
  Screen* screen = &entry->screen;
  entry->skip = 0;
  // From here the timer measures the playback against ENTRY_REPLAY_MS.
  entry->timer = 0;
  entry->step = ENTRY_REPLAY;
  OpenSpReplay(screen, entry->chosen, 1);
  if (DropErrorBox(screen)) {
    entry->step = ENTRY_CLOSE;
    return;
  }
  ReadSprRaceSetup(screen);
  // The second test catches a replay that is not open although no error box appeared.
  if (DropErrorBox(screen) || !IsSprOpenForPlayback()) {
    entry->step = ENTRY_CLOSE;
    return;
  }
  SessionState = SESSION_REPLAY;
  GameSession::Create(screen, SESSION_KIND_INTRO, 0);
}

// A full run passes LIST, SCORE, LOADING, FADE_IN, FADE_OUT, REPLAY and CLOSE, the last handled by
// the default case. The timer returns to 0 on entering each timed step, so the limits count from
// that step's start.
void RunStep(EntryScreen* entry) {
  switch (entry->step) {
    case ENTRY_LIST:
      // Nothing has been chosen yet, so the track already in TrackSelection is loaded.
      if (entry->skip) return LoadIntroTrack(entry);
      entry->replays.Build("data\\spr\\*.spr", FILELIST_NEWEST_FIRST, ENTRY_REPLAY_NAME_SIZE, nullptr, false);
      entry->scanIndex = 0;
      entry->step = ENTRY_SCORE;
      return;
    case ENTRY_SCORE: return ScoreNextReplay(entry);
    case ENTRY_LOADING:
      if (WorldLoadUnfinished()) return;
      entry->timer = 0;
      entry->step = ENTRY_FADE_IN;
      // LoadIntroTrack raised the budget to 100 for the load.
      WorldLoadBudget = 50;
      PlayMusicFile("entry");
      // The menu's radio may move on to station music once the tune ends.
      MusicFileSelected = 0;
      return;
    case ENTRY_FADE_IN:
      // The step lasts ENTRY_TUNE_MS, while the brightening runs over ENTRY_FADE_IN_MS; after that
      // the logo is drawn at full brightness.
      if (entry->timer >= ENTRY_TUNE_MS || (entry->skip && !WorldLoadUnfinished())) {
        entry->timer = 0;
        entry->step = ENTRY_FADE_OUT;
      }
      return;
    case ENTRY_FADE_OUT:
      if (RunMode >= RUN_NOGFX) {
        entry->step = ENTRY_CLOSE;
        return;
      }
      if (entry->timer < ENTRY_FADE_OUT_MS && !entry->skip) return;
      // skip is not cleared between the steps, so one key press during FADE_IN also passes through
      // here to the close.
      if (entry->skip || !HaveWorld() || !entry->chosen[0]) {
        entry->step = ENTRY_CLOSE;
        return;
      }
      return StartReplay(entry);
    case ENTRY_REPLAY:
      // The replay's session may end by itself before the time is up.
      if (!CurrentSession) {
        entry->step = ENTRY_CLOSE;
        return;
      }
      if (entry->timer < ENTRY_REPLAY_MS && !entry->skip) return;
      RequestSessionEnd();
      entry->step = ENTRY_CLOSE;
      return;
    default:
      // Close once the replay's session has let go of the world.
      if (CurrentSession) return;
      if (CurrentWorld) CurrentWorld->ClearLayout();
      Screen::Close(&entry->screen);
      return;
  }
}

Screen* CloseEntryScreen(EntryScreen* entry) {
  WorldLoadBudget = 50;
  CloseMusicFile();
  // The stations as the radio list file holds them now: the options may
  // have changed it while the entry screen ran.
  LoadRadioList("data\\ogg\\radio.rad");
  Screen* parent = entry->screen.parent;
  // OpenEntryMenu clears FirstTime, so the start-up pages are chosen only while the menu has not
  // been reached.
  Screen* next = FirstTime && RunMode < RUN_NOGFX ? OpenStartupPages(parent) : OpenEntryMenu(parent);
  ShowPlatformCursor(true);
  // Undoes the black set by CreateEntryScreen. It must come before the delete, because the saved
  // colour lives in entry.
  BackgroundColour = entry->savedBackground;
  delete entry;
  return next;
}

// A host started with track or race options starts on them: the track
// loads in the options' configuration, direction and weather, and the race
// setup shows and starts their qualifying, race length and wind.
void TakeHostStartOptions() {
  // An option counts as not given when the track is empty, the configuration is 0 or less, or
  // another number is negative. For those others 0 is a real value and is taken over.
  const HostStartSettings& h = HostStart;
  if (h.track[0]) snprintf(TrackSelection.trackName, sizeof TrackSelection.trackName, "%.15s", h.track);
  if (h.config > 0) TrackSelection.configuration = h.config;
  if (h.reversed >= 0) TrackSelection.reversed = h.reversed;
  if (h.weather >= 0) TrackSelection.weather = h.weather;
  if (h.qualifyingMinutes >= 0) SetupQualifyingMinutes = h.qualifyingMinutes;
  if (h.raceLength >= 0) SetupRaceLength = h.raceLength;
  if (h.wind >= 0) SetupWind = h.wind;
}

}  // namespace

// t runs from 0 to 65536 over the fade. With a = -131072, b = 196608, c = d = 0 and t = 32768, v
// goes through 131072, 65536 and 32768, which gives level 128.
int FadeLevel(const CubicCurve& fade, int32_t t) {
  // Horner's rule in 16.16 with 64-bit products.
  int64_t v = fade.a;
  v = ((v * t) >> 16) + fade.b;
  v = ((v * t) >> 16) + fade.c;
  v = ((v * t) >> 16) + fade.d;
  const int64_t level = v >> 8;
  // A curve that ends at 65536 gives 65536 >> 8 = 256 there, one more than a colour byte holds, so
  // the upper clamp is needed in ordinary use.
  return level < 0 ? 0 : level > 255 ? 255 : static_cast<int>(level);
}

Screen* CreateEntryScreen(Screen* parent) {
  auto* entry = new EntryScreen();
  Screen::Init(&entry->screen, parent, UpdateEntryScreen, EntryScreenEvent, nullptr, 0);
  SetFocusScreen(&entry->screen);
  if (!TrackSelection.trackName[0]) {
    snprintf(TrackSelection.trackName, sizeof TrackSelection.trackName, "%s", MapName);
    TrackSelection.weather = DefaultLighting;
  }
  // Comes after the defaults from MapName, so that given options win, and before LoadIntroTrack,
  // which reads the selection.
  if (StartKind == START_HOST) TakeHostStartOptions();
  ResetMultiplayerState(1, 0);
  entry->savedBackground = BackgroundColour;
  BackgroundColour = {0, 0, 0, BackgroundColour.flags};
  entry->fade.SetHermite(0, 65536, 0, 0);
  // Each of these cases passes over the replay search: LoadIntroTrack sets the step to LOADING, so
  // LIST and SCORE do not run.
  if (StartKind != START_NORMAL || (EditorOptions & SKIP_INTRO_AND_EXIT) || KarvoPort[0]) {
    entry->skip = 1;
    LoadIntroTrack(entry);
  }
  ShowPlatformCursor(false);
  if (!StartWindowed) CentreMouse();
  return &entry->screen;
}

void LoadIntroTrack(EntryScreen* entry) {
  char track[32];
  int weather = 0, configuration = 1, reversed = 0;
  // A chosen replay replaces the selection and also the configured track and weather, so that the
  // world loaded now fits the recording. Without one the selection is used as it stands.
  if (entry->chosen[0] && PeekSpReplay(entry->chosen, track, &weather, &configuration, &reversed)) {
    snprintf(TrackSelection.trackName, sizeof TrackSelection.trackName, "%s", track);
    TrackSelection.weather = weather;
    TrackSelection.configuration = configuration;
    TrackSelection.reversed = reversed;
    DefaultLighting = weather;
    snprintf(MapName, sizeof MapName, "%s", track);
  }
  delete CurrentWorld;
  CurrentWorld = nullptr;
  auto* world = new TrackWorld();
  WriteDebugLog(TrackSelection.trackName);
  // toupper is undefined for negative char values, hence the casts. A name starting "ab" gives
  // "AB"; a one-letter name ends at its own null.
  char code[4] = {static_cast<char>(toupper(static_cast<unsigned char>(TrackSelection.trackName[0]))),
                  static_cast<char>(toupper(static_cast<unsigned char>(TrackSelection.trackName[1]))), 0, 0};
  const int opened = world->Open(TrackSelection.trackName, code, 1, 0, TrackSelection.configuration,
                                 TrackSelection.reversed, TrackSelection.weather);
  WorldLoadBudget = 100;
  if (opened) {
    // Taken back from the world, so that the selection agrees with what was opened.
    TrackSelection.configuration = world->configIndex;
    TrackSelection.reversed = world->reversed;
    TrackSelection.weather = world->lightSchemeIndex;
    TrackReady = 1;
  } else {
    delete world;
    CurrentWorld = nullptr;
  }
  // Set after a failed open too; HaveWorld later keeps a replay from starting without a world.
  entry->step = ENTRY_LOADING;
}

Screen* UpdateEntryScreen(Screen* screen) {
  auto* entry = reinterpret_cast<EntryScreen*>(screen);
  if (!screen->alive) return CloseEntryScreen(entry);
  StepWorldLoad();
  entry->timer += FrameGameMs;
  RunStep(entry);
  // RunStep may just have created the session, which then gets its first frame in this same
  // update.
  if (CurrentSession) {
    GameSession::Frame(CurrentSession);
  } else if (!NoRender) {
    SetFullViewport();
    DrawEntryScreen(entry);
  }
  return screen;
}

int EntryScreenEvent(Screen* screen, int type, void* data) {
  // During playback the session receives the keys, so skip cannot be set from here.
  if (CurrentSession) {
    GameSession::Key(CurrentSession, type, data);
    return type;
  }
  if (type != SCREEN_EVENT_KEY) return type;
  const int code = *static_cast<int*>(data);
  auto* entry = reinterpret_cast<EntryScreen*>(screen);
  if (code == 27 || code == ' ') entry->skip = 1;
  if (code == 'H') ShowMessageHistory ^= 1;
  return type;
}

void DrawEntryScreen(const EntryScreen* entry) {
  const bool normal = StartKind == START_NORMAL;
  // The LIST and SCORE steps draw no logo. With another start kind it appears only while LOADING
  // with skip set, at full brightness.
  if (normal && entry->step == ENTRY_FADE_IN) {
    int level = 255;
    if (entry->timer < ENTRY_FADE_IN_MS && !entry->skip) {
      // The product is made in 64 bits, since from 32768 ms on timer * 65536 no longer fits a
      // signed 32-bit number.
      level = FadeLevel(entry->fade, static_cast<int32_t>(int64_t{entry->timer} * 65536 / ENTRY_FADE_IN_MS));
    }
    DrawLogoAndBanner(Grey(level), 0);
  } else if (normal && entry->step == ENTRY_FADE_OUT) {
    int level = 0;
    if (entry->timer < ENTRY_FADE_OUT_MS) {
      // Using the time left instead of the time gone runs the same curve backwards, from full to
      // black.
      const int64_t left = ENTRY_FADE_OUT_MS - entry->timer;
      level = FadeLevel(entry->fade, static_cast<int32_t>(left * 65536 / ENTRY_FADE_OUT_MS));
    }
    DrawLogoAndBanner(Grey(level), 0);
  } else if (entry->step == ENTRY_LOADING && entry->skip) {
    DrawLogoAndBanner(Grey(255), 0);
  }
  if (WorldLoadUnfinished()) {
    DrawText(CurrentWorld->loadingText, -1.0f, 0.95f, 0.02f, 0.04f, Grey(LOADING_TEXT_GREY), CURSOR_NONE,
             InterfaceCodePage());
  }
}

// Mode 0 centres the logo; the others move it up and limit its height. Modes 0 and 1 write the
// address and product lines, 2 the thanks in a fixed grey with the product line, 3 no text, and 4
// the product line alone.
void DrawLogoAndBanner(uint32_t colour, int mode) {
  Material* logo = StandardMaterials.logo;
  if (logo && logo->texture && logo->texture->picture) {
    float width = static_cast<float>(DisplayWidth), height = static_cast<float>(DisplayHeight);
    if (GfxTripleScreen) width /= 3.0f;
    float halfWidth = LOGO_HALF_WIDTH;
    // At 1920 by 1080 this is 1920 * 0.88 * 0.32 / 1080, about 0.50. Outside mode 0 it is scaled
    // down to 0.32 with a half width of 0.5625, so the logo spans -0.86 to -0.22, just above
    // CREDITS_TOP. The test avoids a division by zero.
    float halfHeight = height > 0 ? width * LOGO_HALF_WIDTH * LOGO_TEXTURE_HEIGHT / height : 0.0f;
    float centre = 0.0f;
    if (mode != 0) {
      centre = LOGO_HIGH_CENTRE;
      if (halfHeight > LOGO_TEXTURE_HEIGHT) {
        const float scale = LOGO_TEXTURE_HEIGHT / halfHeight;
        halfWidth *= scale;
        halfHeight *= scale;
      }
    }
    GfxSetBlendMode(1, 1, 1, 0);
    SetScreenBatchMaterial(logo);
    const int a = BatchScreenVertexUnit(-halfWidth, centre - halfHeight, 0.0f, 0.0f, colour);
    const int b = BatchScreenVertexUnit(halfWidth, centre - halfHeight, 1.0f, 0.0f, colour);
    const int c = BatchScreenVertexUnit(halfWidth, centre + halfHeight, 1.0f, LOGO_TEXTURE_HEIGHT, colour);
    const int d = BatchScreenVertexUnit(-halfWidth, centre + halfHeight, 0.0f, LOGO_TEXTURE_HEIGHT, colour);
    BatchTriangle(a, b, c);
    BatchTriangle(a, c, d);
    // The batch must be drawn before the blend mode is set back, or the logo would be drawn with
    // the wrong one.
    FlushScreenBatch();
    GfxSetBlendMode(0, 1, 1, 0);
  }
  auto centred = [](const char* text, float y, uint32_t c, int codePage) {
    // Measured with the size and code page it is drawn with, or the line would sit off centre; a
    // width of 0.5 starts at -0.25.
    const float width = TextWidth(text, BANNER_SIZE, codePage);
    DrawTextNow(text, -width * 0.5f, y, BANNER_SIZE, BANNER_HEIGHT, c, codePage);
  };
  char product[32];
  ProductLine(product, sizeof product);
  if (mode == 0 || mode == 1) {
    centred(ADDRESS_LINE, 0.76f, colour, 0);
    centred(product, 0.89f, colour, 0);
  } else if (mode == 2) {
    centred(BANNER_LINE, 0.76f, Grey(BANNER_GREY), InterfaceCodePage());
    centred(product, 0.89f, colour, 0);
  } else if (mode == 4) {
    centred(product, 0.89f, colour, 0);
  }
}

}  // namespace qov
