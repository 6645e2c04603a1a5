// The track selection screen, "track": the track, its configuration (with
// its reversed form) and its weather, chosen over the race setup screen.
// It changes nothing itself: every click sends a track request to the
// host, whose change comes back as a game packet; the screen shows the
// selection afresh every frame from the selection and the loaded world.
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/config.h"
#include "core/frame_clock.h"
#include "core/text_fields.h"
#include "net/net_services.h"
#include "screens/front_end_pictures.h"
#include "screens/help_screen.h"
#include "screens/race_setup_internal.h"
#include "screens/screen_services.h"
#include "screens/track_names.h"
#include "session/game_session.h"
#include "ui/interface_colours.h"
#include "ui/option_rows.h"
#include "ui/text_table.h"
#include "world/track_path.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

namespace {

constexpr float ROW_HEIGHT = 0.06f;
// Row i starts at -0.57 + 0.06 * i, so row 2 starts at -0.45; the column headings end just above,
// at -0.59.
constexpr float ROWS_TOP = -0.57f;
constexpr uint32_t MAP_COLOUR = 0x80ffffffu;

// The screen must stay the first member, because the update and the buttons cast a Screen pointer
// to this struct. The configuration texts have two slots per configuration, one for each
// direction.
struct TrackScreen {
  Screen screen;
  char loadingText[64] = {};
  char configTexts[2 * MAX_CONFIGURATIONS][64] = {};
  char lengthText[64] = {};
  char rowTexts[TRACK_NAME_ROWS][48] = {};
  TrackNameTable tracks;
};

TrackScreen* OpenScreen = nullptr;

// Packs the whole selection, since the packet has no way to change one part alone: type,
// configuration, reversed, weather, then 32 bytes of world name. The callers fill in the current
// values for whatever the click leaves alone.
void SendTrackRequest(int configuration, int reversed, int weather, const char* name) {
  uint8_t packet[TRACK_PACKET_SIZE] = {PACKET_TRACK, static_cast<uint8_t>(configuration),
                                       static_cast<uint8_t>(reversed), static_cast<uint8_t>(weather)};
  CopyStringPadded(reinterpret_cast<char*>(packet + 4), name, 32);
  SendToHost(packet, sizeof packet);
}

// A new track starts from its first configuration, forwards and with weather 0, as the old track's
// numbers may not exist there. The text is set on the world still loaded, which is where the
// update reads it while the change runs.
void RequestTrackChange(const char* name) {
  if (CurrentWorld) CurrentWorld->SetLoadingText(TX_3a_chng_trk);
  SendTrackRequest(1, 0, 0, name);
}

void TrackButton(Screen* screen, ControlWord, ControlWord row) {
  const TrackNameTable& tracks = reinterpret_cast<TrackScreen*>(screen)->tracks;
  if (row.Int() < 0 || row.Int() >= tracks.count) return;
  const char* name = tracks.names[row.Int()];
  // A click on the current track sends nothing; a request would put its configuration, direction
  // and weather back to the first ones.
  if (strcasecmp(name, TrackSelection.trackName) != 0) RequestTrackChange(name);
}

void ConfigurationButton(Screen*, ControlWord, ControlWord id) {
  // The id holds the configuration times two plus the direction: 5 means configuration 2 reversed,
  // 4 the same one forwards.
  SendTrackRequest(id.Int() / 2, id.Int() & 1, TrackSelection.weather, TrackSelection.trackName);
}

void WeatherButton(Screen*, ControlWord, ControlWord id) {
  SendTrackRequest(TrackSelection.configuration, TrackSelection.reversed, id.Int(), TrackSelection.trackName);
}

void Heading(float x1, float x2, const char* text) {
  AddControl(nullptr, x1, -0.65f, x2, -0.59f, 0, text, 0, 0, ControlStyle::Label, &InterfaceColours.titleGrey,
             nullptr);
}

Colour* Choice(bool selected) {
  return selected ? &InterfaceColours.textSelected : &InterfaceColours.textUnselected;
}

void AddWeather(TrackScreen* t, const TrackWorld& world) {
  // With a single light scheme there is nothing to choose, so the column is left out, heading
  // included.
  if (world.lightSchemeCount <= 1) return;
  Heading(-0.8f, -0.4f, TX_3a_weth_hdr);
  for (int i = 0; i < world.lightSchemeCount; ++i) {
    const float y = ROWS_TOP + ROW_HEIGHT * static_cast<float>(i);
    // The scheme's index serves as the button id, which WeatherButton sends as the weather. The
    // highlight follows the loaded world, not the request just sent.
    AddControlRaw(&t->screen, -0.8f, y, -0.4f, y + ROW_HEIGHT, i, world.lightSchemes[static_cast<size_t>(i)].name, 0,
                  0, ControlStyle::Button, Choice(i == world.lightSchemeIndex), WeatherButton);
  }
}

const char* ConfigurationKind(int flags) {
  // The driving flag is tested first: without it the configuration counts as an arena even if its
  // path is closed.
  if (!(flags & PATH_DRIVING)) return TX_3a_arenatxt;
  return flags & PATH_CLOSED ? TX_3a_standard : TX_3a_singlstg;
}

void AddConfigurations(TrackScreen* t, const TrackWorld& world) {
  Heading(-0.2f, 0.2f, TX_3a_cnfg_hdr);
  // Built like the button ids so the two compare directly: configuration 3 reversed gives 7.
  const int current = 2 * world.configIndex + world.reversed;
  int row = 0;
  // Each call takes the next row for both the text slot and the height, so skipped reversed forms
  // leave no gap.
  auto button = [&](int id, const char* name, const char* kind, Colour* colour) {
    char* text = t->configTexts[row];
    snprintf(text, sizeof t->configTexts[row], "%s [%s]", name, kind);
    const float y = ROWS_TOP + ROW_HEIGHT * static_cast<float>(row++);
    AddControl(&t->screen, -0.2f, y, 0.2f, y + ROW_HEIGHT, id, text, 0, 0, ControlStyle::Button, colour,
               ConfigurationButton);
  };
  // One pass can add two buttons, so it starts only with two text slots left. Configurations count
  // from 1 in the ids but from 0 in the array.
  for (int n = 1; n <= world.configCount && row < 2 * MAX_CONFIGURATIONS - 1; ++n) {
    const TrackConfiguration& config = world.configs[static_cast<size_t>(n - 1)];
    const int flags = config.path.pathFlags;
    // A configuration without nodes keeps its row, marked as undefined, and gets no reversed form.
    if (!config.path.HasNodes()) {
      button(2 * n, config.name, TX_3a_undefind, &InterfaceColours.textUnavailable);
      continue;
    }
    button(2 * n, config.name, ConfigurationKind(flags), Choice(current == 2 * n));
    if (flags & PATH_REVERSIBLE) button(2 * n + 1, config.name, TX_3a_reversed, Choice(current == 2 * n + 1));
  }
}

void AddLength(TrackScreen* t, const TrackWorld& world) {
  const TrackPath* path = world.currentPath;
  if (!path || !path->HasNodes()) return;
  const bool circuit = path->IsClosed();
  // A circuit is measured at its finish node, an open path at its last node. An index outside the
  // path means no length is shown.
  const int node = circuit ? path->finishNode : path->nodeCount - 1;
  if (node < 0 || node >= path->nodeCount) return;
  const float metres = path->nodes[static_cast<size_t>(node)].distance;
  const char* kind = circuit ? TX_3a_info_cir : TX_3a_info_tot;
  if (MilesKm) {
    snprintf(t->lengthText, sizeof t->lengthText, "%.1f km %s", metres * 0.001, kind);
  } else {
    // A distance of 5000 metres reads 3.1 mile here and 5.0 km in the other branch.
    snprintf(t->lengthText, sizeof t->lengthText, "%.1f mile %s", metres * 0.00062138814, kind);
  }
  AddControl(nullptr, -0.65f, 0.85f, 0.4f, 0.95f, 0, t->lengthText, 0, 0, ControlStyle::Label,
             &InterfaceColours.titleGrey, nullptr);
}

void AddMap(const TrackWorld& world) {
  if (!world.currentPath || !world.currentPath->HasNodes()) return;
  FixedVector position;
  float heading = 0;
  // Only the heading is used, to turn the map; the call fills in the position as well.
  world.GetStartPosition(position, heading, 0, false, nullptr);
  DrawPathMap(*world.currentPath, heading, -0.9f, -0.2f, 0.3f, MAP_COLOUR, 1);
}

void AddTracks(TrackScreen* t, bool changing) {
  AddControl(nullptr, 0.4f, -0.65f, 0.8f, -0.59f, 0, TX_3a_trackbtn, 0, 0, ControlStyle::Label,
             &InterfaceColours.titleGrey, nullptr);
  for (int i = 0; i < t->tracks.count; ++i) {
    const char* name = t->tracks.names[i];
    const char* full = TrackTableName(name);
    // The full name can be null, which must not reach the %s format. Row i is also the button id,
    // which TrackButton uses as the index into the same table.
    snprintf(t->rowTexts[i], sizeof t->rowTexts[i], "%s %s", full ? full : "", name);
    const float y = ROWS_TOP + ROW_HEIGHT * static_cast<float>(i);
    AddControlRaw(changing ? nullptr : &t->screen, 0.4f, y, 0.8f, y + ROW_HEIGHT, i, t->rowTexts[i], 0, 0,
                  ControlStyle::Button, Choice(strcasecmp(name, TrackSelection.trackName) == 0), TrackButton);
  }
}

Screen* UpdateTrackScreen(Screen* screen) {
  auto* t = reinterpret_cast<TrackScreen*>(screen);
  // A starting race closes this screen, but not while a child is open over it; the test repeats on
  // each update until the child has gone.
  if (SessionState == SESSION_RACE && !screen->child) Screen::Close(screen);
  if (!screen->alive) {
    OpenScreen = nullptr;
    delete t;
    return nullptr;
  }
  Screen::RunChild(screen);
  if (screen->child || NoRender) return screen;
  SetScreenTitle(MapName[0] ? MapName : TX_3a_tit_trak, 8, 0.15f, MapName[0] != 0);
  const bool changing = IsChangingTrack();
  if (const TrackWorld* world = CurrentWorld) {
    // While the track changes, only the loading text is shown; the world's light schemes,
    // configurations and path are left unread until the change is over.
    if (changing) {
      snprintf(t->loadingText, sizeof t->loadingText, "%s", world->loadingText);
      AddControl(nullptr, -0.65f, 0.85f, 0.4f, 0.95f, 0, t->loadingText, 0, 0, ControlStyle::Label,
                 &InterfaceColours.titleGrey, nullptr);
    } else {
      AddWeather(t, *world);
      AddConfigurations(t, *world);
      AddLength(t, *world);
      AddMap(*world);
    }
  }
  // The track list needs no loaded world, so a track can still be picked when there is none.
  AddTracks(t, changing);
  AddOkButton(screen, 0, CloseOnIdZero);
  return screen;
}

}  // namespace

Screen* OpenTrackScreen(Screen* parent) {
  auto* t = new TrackScreen();
  Screen::Init(&t->screen, parent, UpdateTrackScreen, Screen::DefaultEvent, "track", 0);
  // The folder is scanned once per opening, so the rows and their ids stay fixed while the screen
  // is up.
  t->tracks.Build();
  OpenScreen = t;
  SetFocusScreen(&t->screen);
  return &t->screen;
}

}  // namespace qov
