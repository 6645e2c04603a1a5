// The race overlay: what the session decides to show over the race each
// frame, and where. The texts are chosen by session/hud_texts.cpp; the
// dials, gauges, panels and diagrams draw themselves.
#include "session/race_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "car/car.h"
#include "core/colour.h"
#include "core/config.h"
#include "core/display.h"
#include "core/frame_clock.h"
#include "core/game_mode.h"
#include "core/input_state.h"
#include "core/maths.h"
#include "core/start_options.h"
#include "graphics/colours.h"
#include "graphics/custom_view.h"
#include "graphics/gfx_services.h"
#include "graphics/render_states.h"
#include "net/net_services.h"
#include "session/adjust_panels.h"
#include "session/force_diagram.h"
#include "session/game_session.h"
#include "session/hud_texts.h"
#include "session/race.h"
#include "session/screen_links.h"
#include "ui/font_draw.h"
#include "ui/input_gauges.h"
#include "ui/interface_draw.h"
#include "ui/screen.h"
#include "ui/text_helpers.h"
#include "ui/text_table.h"
#include "world/layout.h"
#include "world/path_follower.h"
#include "world/track_path.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

// Draws the race's on-screen information in interface coordinates that run from -1 to 1, with y
// growing downwards. DrawRaceOverlay drives it: it refreshes the session's dials and flag
// countdowns, settles the letterbox and whether the overlay shows, then calls the drawing helpers
// according to options tab, view mode and lesson phase. The dial objects and countdowns live in
// the session, so they must be updated before DrawDialSet or the title line reads them. Shapes and
// text collect in batches, and the flushes fix what lies over what.
extern int ShowOverlay;
extern int ShowForces;

namespace {

constexpr float PI = 3.14159265f;
constexpr float KMH_PER_MS = 3.6f, MPH_PER_MS = 2.237f;
// The title line's and the timing column's characters.
constexpr float TITLE_W = 0.03f, TITLE_H = 0.055f;
// These sizes serve twice: DrawTiming draws the column with them and LapCounterRight measures it
// with the same TIMING_W. If the two used different widths, the lap counter could run into the
// column.
constexpr float TIMING_W = 0.022f, TIMING_H = 0.04f;
// Row height for lists of up to 16 entries. Sixteen rows fill 0.64, which is the height longer
// lists are squeezed into, so the row size doesn't jump between 16 and 17 entries.
constexpr float ROW = 0.04f;
// Steps of a race during which the start lights panel shows.
constexpr uint32_t START_PANEL_STEPS = 800;
// The multiplayer connection list shows this long after a start.
constexpr int CONNECTION_LIST_STEPS = 400;
// The qualifying clock counts 6000 steps to a minute, so 100 steps are one second.
constexpr int YELLOW_FLAG_STEPS = 100, BLUE_FLAG_STEPS = 100;
constexpr uint32_t ORANGE = 0xFFFF9614u;       // (255, 150, 20)
constexpr uint32_t PENALTY_RED = 0xFFFF2828u;  // (255, 40, 40)
constexpr uint32_t BEHIND = 0xFFFF8080u, AHEAD = 0xFF80FF80u;

uint32_t Packed(const Colour& c) { return PackColourXRGB(c.red, c.green, c.blue); }
// The fallback colour wherever a line carries colour 0, so a fully zero colour can't be asked for
// in a title or timing line.
uint32_t SplitColour() { return Packed(SplitTextColour); }
uint32_t Named(int n) { return Packed(NamedColours[n]); }

int Page() { return InterfaceCodePage(); }

void Text(const char* text, float x, float y, float w, float h, uint32_t colour) {
  DrawTextNow(text, x, y, w, h, colour, Page());
}

// Here x is the right edge. The width is measured with the same character width and code page as
// the drawing, otherwise the edge would drift with the length of the text.
void TextRight(const char* text, float x, float y, float w, float h, uint32_t colour) {
  Text(text, x - TextWidth(text, w, Page()), y, w, h, colour);
}

void TextCentre(const char* text, float x, float y, float w, float h, uint32_t colour, bool shadow = true) {
  const float left = x - TextWidth(text, w, Page()) / 2;
  if (shadow) {
    Text(text, left, y, w, h, colour);
  } else {
    DrawTextWithCursor(text, left, y, w, h, colour, CURSOR_NONE, Page());
  }
}

bool FourWheels(const Car& car) { return car.wheelCount == 4 && car.wheels.size() == 4; }

// Triple screen rules the bars out, even for an intro session; otherwise an intro session has them
// whatever the option bit says.
bool LetterboxOn(const GameSession& s) {
  return !GfxTripleScreen && (s.introSession || (ScreenOptions & 0x4));
}

// ---- Title line ----

void DrawTitle(const GameSession& s, bool letterbox) {
  TitleInputs in;
  GatherTitleInputs(s, in);
  TitleLine title;
  ChooseTitleLine(in, title);
  if (!title.text[0]) return;
  // The letterbox bar covers everything above -0.75, so the title moves towards the middle: -0.75
  // * 0.75 = -0.5625, with the second line at -0.4925.
  const float scale = letterbox ? 0.75f : 1.0f;
  const uint32_t colour = title.colour ? title.colour : SplitColour();
  TextCentre(title.text, 0.0f, -0.75f * scale, TITLE_W, TITLE_H, colour, title.shadow);
  if (title.second[0]) TextCentre(title.second, 0.0f, -0.75f * scale + 0.07f, 0.022f, 0.04f, colour);
}

// ---- Timing column ----

}  // namespace

float RaceOrderBottom(bool letterbox) {
  float bottom = DialsOnScreen() ? (DigitalSpeedo ? 0.75f : 0.5f) : 0.95f;
  // The bars are taken off before the Display page's limit is applied. Without dials that gives
  // 0.95 - 0.25 = 0.70, already above the buttons; limiting first would lift the list needlessly
  // to 0.54.
  if (letterbox) bottom -= 0.25f;
  // Above the Display page's buttons while it shows.
  if (OptionsOpenTab == TAB_DISPLAY) bottom = std::min(bottom, 0.79f);
  return bottom;
}

float LapCounterRight(const TimingLine* lines, int n) {
  float left = 0.97f;
  // The lines are right-aligned at 0.97, so the widest one reaches furthest left. A widest line of
  // 0.30 leaves 0.67 - 0.02 = 0.65, capped to 0.62; one of 0.40 moves the counter to 0.55. With no
  // lines the cap of 0.62 applies.
  for (int i = 0; i < n; ++i) left = std::min(left, 0.97f - TextWidth(lines[i].text, TIMING_W, Page()));
  return std::min(0.62f, left - 0.02f);
}

namespace {

void DrawTiming(const GameSession& s) {
  TimingLine lines[8];
  const int n = TimingLines(s, lines, 8);
  // The lap counter and the place stand left of the column, however wide
  // its lines.
  const float counterRight = LapCounterRight(lines, n);
  float y = -0.95f;
  for (int i = 0; i < n; ++i) {
    TextRight(lines[i].text, 0.97f, y, TIMING_W, TIMING_H, lines[i].colour ? lines[i].colour : SplitColour());
    y += 0.05f;
  }
  const Car* car = s.viewedCar;
  const Race* race = CurrentRace;
  if (!car || !race) return;
  char counter[24];
  const int laps = race->NumLaps();
  // A lesson of a single lap shows no lap counter, but the place below is still worked out.
  const bool oneLapLesson = LessonPhase != 0 && laps == 1;
  if (!oneLapLesson) {
    // The race's own laps value picks the form. From 1 to 190 a car with two laps done in a
    // ten-lap race shows "3/10"; at 0 or above 190 it shows just "3".
    if (race->laps != 0 && race->laps <= 190) {
      snprintf(counter, sizeof counter, "%d/%d", car->lapsDone + 1, laps);
    } else {
      snprintf(counter, sizeof counter, "%d", car->lapsDone + 1);
    }
    TextRight(counter, counterRight, -0.95f, 0.045f, 0.08f, SplitColour());
  }
  const char* place = nullptr;
  // A finished car's result text wins over its position in the running order. Without one, the
  // place is searched by car pointer, and only when there is more than one player.
  if (car->finished && car->resultText[0]) {
    place = car->resultText;
  } else if (race->playerCount > 1) {
    for (int k = 0; k < race->orderCount; ++k) {
      const RacePlayer& p = race->players[race->runningOrder[k]];
      if (p.car.get() == car) place = FinishPositionName(k + 1);
    }
  }
  if (place) TextRight(place, counterRight, -0.85f, 0.03f, 0.055f, SplitColour());
}

// ---- Race order and results ----

bool IsLayoutRace() { return LayoutStartSet != 0; }

void DrawResultsTable(const GameSession& s, const Race& race) {
  const int count = race.resultsCount;
  // Beyond 16 results the rows shrink to keep the table 0.64 high: 32 results get 0.02 each. The
  // text height follows the row, while the character width stays the same.
  const float row = count > 16 ? 0.64f / static_cast<float>(count) : ROW;
  const bool qualifying = RaceKind == RACE_KIND_QUALIFYING, layout = IsLayoutRace();
  const float w = 0.016f, h = row * 0.85f;
  const float xPlace = -0.6f, xName = -0.55f, xCar = -0.15f, xBest = 0.05f, xTime = 0.3f, xPit = 0.5f, xPty = 0.6f;
  float y = -0.5f;
  const uint32_t header = SplitColour(), normal = Named(COLOUR_LIGHT_GREY), highlight = Named(COLOUR_PASTEL_YELLOW);
  Text(TX_3a_capsdrvr, xName, y, w, h, header);
  Text(TX_3g_caps_car, xCar, y, w, h, header);
  Text(TX_3a_capsbstl, xBest, y, w, h, header);
  char text[48];
  if (!qualifying) {
    if (race.NumLaps() <= 1) {
      snprintf(text, sizeof text, "%s", TX_3a_capstotl);
    } else {
      snprintf(text, sizeof text, TX_3g_capsxlps, race.NumLaps());
    }
    Text(text, xTime, y, w, h, header);
  }
  if (!layout) {
    Text(TX_3g_pitstops, xPit, y, w, h, header);
    Text(TX_3g_spenalty, xPty, y, w, h, header);
  }
  y += row;
  int32_t bestOfAll = 0;
  for (int i = 0; i < count; ++i) {
    const int32_t b = race.results[i].bestLap;
    // A best lap of 0 means none was set, so it must not count as the fastest. The minimum is
    // found before any row is drawn because each row compares its own lap with it for the
    // highlight.
    if (b > 0 && (bestOfAll == 0 || b < bestOfAll)) bestOfAll = b;
  }
  const RacePlayer* viewed = s.viewedCar ? FindPlayerOfCar(*s.viewedCar) : nullptr;
  for (int i = 0; i < count && i < RACE_MAX_PLAYERS; ++i) {
    const RaceResult& r = race.results[i];
    const bool disqualified = (r.resultFlags & RF_DISQUALIFIED) != 0;
    if (disqualified) {
      const char glyph[2] = {static_cast<char>(0x95), 0};
      Text(glyph, xPlace, y, w, h, normal);
    } else if (!(r.resultFlags & RF_FINAL) && !qualifying && !layout) {
      Text("?", xPlace, y, w, h, normal);
    } else {
      snprintf(text, sizeof text, "%d", i + 1);
      Text(text, xPlace, y, w, h, normal);
    }
    char name[PLAYER_NAME_SIZE + 1] = {};
    // The buffer is zeroed and one byte longer than a name, so a name that fills its field without
    // a terminator still ends properly. The engine name below is copied the same way.
    memcpy(name, r.name, std::min<size_t>(sizeof r.name, PLAYER_NAME_SIZE));
    const bool isViewed = viewed && strncmp(viewed->info.name, r.name, PLAYER_NAME_SIZE) == 0;
    Text(name, xName, y, w, h, isViewed ? highlight : normal);
    char car[5] = {};
    memcpy(car, r.engineName, 4);
    Text(car, xCar, y, w, h, normal);
    if (r.bestLap > 0) {
      FormatLapTime(text, sizeof text, "", 0, r.bestLap);
      Text(text, xBest, y, w, h, r.bestLap == bestOfAll ? highlight : normal);
    }
    if (!qualifying) {
      const RaceResult& first = race.results[0];
      text[0] = 0;
      if (disqualified) {
        snprintf(text, sizeof text, "%s", TX_3a_dsqulcap);
      } else if (r.laps == first.laps) {
        // Cars on the winner's lap show their gap to the first row, so totals of 600000 and 601500
        // give "+" and 1500. The first row, option bit 0x2000 and layout races show the full time
        // instead.
        if (i == 0 || (ScreenOptions & 0x2000) || layout) {
          FormatLapTime(text, sizeof text, "", 0, r.totalTime);
        } else {
          FormatLapTime(text, sizeof text, "+", 0, r.totalTime - first.totalTime);
        }
      } else if (first.laps - r.laps == 1) {
        snprintf(text, sizeof text, "%s", TX_3g_plus1lap);
      } else {
        // Reached for cars two or more laps down: 10 laps against 7 prints 3 in the text's format.
        // One lap down has its own wording above.
        snprintf(text, sizeof text, TX_3g_plusxlps, first.laps - r.laps);
      }
      Text(text, xTime, y, w, h, normal);
    }
    if (!layout) {
      snprintf(text, sizeof text, "%d", r.pitStops);
      Text(text, xPit, y, w, h, normal);
      // The first matching flag wins, so a result with both added time and a missed pit stop shows
      // only the added time. A result with none of these flags gets an empty mark.
      const char* mark = (r.resultFlags & RF_ADDED_30)      ? "[30]"
                         : (r.resultFlags & RF_ADDED_45)    ? "[45]"
                         : (r.resultFlags & RF_PENALTY_DRIVE) ? "[DT]"
                         : (r.resultFlags & RF_PENALTY_STOP)  ? "[SG]"
                         : (r.resultFlags & RF_NO_PIT_STOP)   ? "[PIT]"
                                                              : "";
      Text(mark, xPty, y, w, h, normal);
    }
    y += row;
  }
}

void DrawRaceOrder(const GameSession& s, const Race& race, float bottom) {
  const int count = race.orderCount;
  const float row = count > 16 ? 0.64f / static_cast<float>(count) : ROW;
  const float w = 0.016f, h = row * 0.85f;
  // The list is anchored at its bottom edge and grows upwards: ten cars above a bottom of 0.5
  // start at 0.5 - 10 * 0.04 = 0.1.
  float y = bottom - row * static_cast<float>(count);
  const Car* viewed = s.viewedCar;
  // Holding Ctrl and Shift swaps the player names for the user names of their connections.
  const bool users = CtrlHeld && ShiftHeld;
  for (int k = 0; k < count; ++k, y += row) {
    const RacePlayer& p = race.players[race.runningOrder[k]];
    const Car* car = p.car.get();
    const bool isViewed = car && car == viewed;
    char name[PLAYER_NAME_SIZE + 1] = {};
    if (users) {
      snprintf(name, sizeof name, "%s", UserName(p.info.connection));
    } else {
      memcpy(name, p.info.name, PLAYER_NAME_SIZE);
    }
    Text(name, 0.8f, y, w, h, isViewed ? Named(COLOUR_PASTEL_YELLOW) : Named(COLOUR_LIGHT_GREY));
    if (isViewed) {
      const char mark[2] = {static_cast<char>(0x9b), 0};
      Text(mark, 0.775f, y, w, h, Named(COLOUR_PASTEL_YELLOW));
      continue;
    }
    // The gap to the viewed car at the last split both passed.
    if (!car || !viewed || car->lapsDone != viewed->lapsDone || car->nextCheckPoint != viewed->nextCheckPoint) continue;
    // A gap shows only while at least one of the two cars has a recent split. Together with the
    // equal lap and checkpoint tests above, this keeps times from different points of the race
    // from being subtracted.
    if (!car->HasRecentSplit() && !viewed->HasRecentSplit()) continue;
    if (car->raceTimeAtLine <= 0 || viewed->raceTimeAtLine <= 0) continue;
    // Positive means this car passed the line later than the viewed one: 62000 against 61500 gives
    // "+" and 500 in the BEHIND colour. The sign is written as a prefix, so the formatter gets the
    // absolute value.
    const int32_t gap = car->raceTimeAtLine - viewed->raceTimeAtLine;
    char text[32];
    FormatLapTime(text, sizeof text, gap > 0 ? "+" : "-", 0, gap > 0 ? gap : -gap);
    TextRight(text, 0.79f, y, w, h, gap > 0 ? BEHIND : AHEAD);
  }
}

// ---- Start lights ----

bool StartLightsShown(const TrackWorld& world) {
  for (const StartLight& light : world.startLights) {
    if (light.targets[0]) return true;
  }
  return false;
}

void DrawStartLights(const TrackWorld& world, bool lesson) {
  int shown = 0;
  // Only lights with a target take up a row, so the panel's height must be counted before its
  // background is drawn.
  for (const StartLight& light : world.startLights) shown += light.targets[0] ? 1 : 0;
  const float box = 0.05f, gap = 0.06f;
  const float aspect = ScreenAspectFactor();
  const float height = static_cast<float>(shown) * gap * aspect + 0.02f;
  // In a lesson the panel's bottom edge is held at 0.73 and it grows upwards; otherwise its top is
  // held at -0.95.
  const float left = -0.95f, top = lesson ? 0.73f - height : -0.95f;
  AddFilledRect(left, top, left + 3 * gap + 0.02f, top + height, 0x60000000u);
  int row = 0;
  for (int n = 0; n < 4; ++n) {
    const StartLight& light = world.startLights[n];
    if (!light.targets[0]) continue;
    // The light's state is read from the value its first target points to, so the panel follows
    // what the track's own light shows. The fourth light is drawn green and the others red, dimmed
    // to 60 when off.
    const bool lit = *light.targets[0] == light.onColour;
    const int level = lit ? 240 : 60;
    const uint32_t colour = n == 3 ? PackColourXRGB(0, level, 0) : PackColourXRGB(level, 0, 0);
    for (int c = 0; c < 3; ++c) {
      const float x = left + 0.01f + gap * static_cast<float>(c) + (gap - box) / 2;
      const float y = top + 0.01f + gap * aspect * static_cast<float>(row);
      AddFilledRect(x, y, x + box, y + box * aspect, colour);
    }
    // Rows are counted apart from n, so a light without a target is skipped without leaving a hole
    // in the panel.
    ++row;
  }
  // The rectangles above are only batched, so the blend mode must be set before the flush and put
  // back after it. Restoring it first would draw the dark background without its 0x60
  // transparency.
  GfxSetBlendMode(1, 1, 1, 0);
  FlushQuadBatch();
  GfxSetBlendMode(0, 1, 1, 0);
}

// ---- Dials ----

// The six dials on screen: the big two at the lower corners, the boost
// gauge and the clock between them, the two small gauges at the bottom.
void DrawDials(GameSession& s, const Car& car) {
  const float aspect = ScreenAspectFactor();
  const float r = 0.1f;
  DialLayout layout;
  layout.aspect = aspect;
  const float low = 0.97f - 1.45f * r * aspect, middle = 0.97f - 0.9f * 0.6f * r * aspect;
  // Each entry is x, y and radius. The order must match the dials DrawDialSet picks: speed, revs,
  // boost, clock, then the two small gauges.
  const float places[6][3] = {{-0.82f, low, r},          {0.82f, low, r},           {0.52f, middle, 0.6f * r},
                              {-0.52f, middle, 0.6f * r}, {-0.32f, 0.95f, 0.5f * r}, {-0.18f, 0.95f, 0.5f * r}};
  for (int i = 0; i < 6; ++i) {
    layout.x[i] = places[i][0];
    layout.y[i] = places[i][1];
    layout.radius[i] = places[i][2];
  }
  // Three boxes 0.025 wide in steps of 0.035 run from 0.77 to 0.865, so they stand roughly centred
  // on the rev counter at 0.82.
  layout.lightsX = 0.82f - 0.05f;
  layout.lightsY = low - r * aspect * 1.5f;
  layout.lightSize = 0.025f;
  DrawDialSet(s, car, layout, false);
}

// ---- Small map ----

void DrawSmallMap(const GameSession& s) {
  const TrackWorld* world = CurrentWorld;
  const TrackPath* path = world ? world->drivingPath : nullptr;
  // The scale below divides by the radius, and a line needs two nodes, so such paths draw no map
  // at all.
  if (!path || path->nodeCount < 2 || path->radius <= 0) return;
  const bool inCar = ViewMode >= 3;
  const float aspect = ScreenAspectFactor();
  const float half = 0.2f, cx = -0.75f, cy = 0.0f;
  // World positions are fixed point with 65536 to the unit. A path radius of 200 units gives a
  // scale of 0.001, so a point 100 units along x from the centre lands 0.1 right of the map's
  // middle.
  const float scale = half / (static_cast<float>(path->radius) / 65536.0f);
  auto X = [&](int32_t x) { return cx + static_cast<float>(x - path->centre.x) / 65536.0f * scale; };
  auto Y = [&](int32_t y) { return cy - static_cast<float>(y - path->centre.y) / 65536.0f * scale * aspect; };
  const uint32_t line = inCar ? 0xFFE0E0E0u : 0xFFA0A0A0u;
  // Thins long paths to keep the line count down: 1000 nodes are joined in steps of 5, giving 200
  // pieces, while fewer than 400 nodes are all used.
  const int stride = std::max(1, path->nodeCount / 200);
  const int last = path->IsClosed() ? path->nodeCount : path->nodeCount - 1;
  for (int i = 0; i < last; i += stride) {
    const PathNode& a = path->nodes[static_cast<size_t>(i)];
    const PathNode& b = path->nodes[static_cast<size_t>(std::min(i + stride, path->nodeCount) % path->nodeCount)];
    DrawThickLine(0.003f, aspect, X(a.position.x), Y(a.position.y), X(b.position.x), Y(b.position.y), line);
  }
  // The path goes out before the cars' discs are drawn, so the discs lie on top of it.
  FlushQuadBatch();
  if (const Race* race = CurrentRace) {
    for (int i = 0; i < race->playerCount; ++i) {
      const Car* car = race->players[i].car.get();
      if (!car) continue;
      const bool viewed = car == s.viewedCar;
      DrawDisc(8, X(car->position.x), Y(car->position.y), viewed ? 0.012f : 0.008f,
               viewed ? 0xFFFFFF60u : 0xFFFF6060u, 1);
    }
    FlushTextBatch();
  }
}

// ---- Connection list ----

// The race setup screen owns the panel's buttons: the session's mouse
// events go to its controls. Its kick and ban buttons show in a running
// game only, its take-over letters in a live one.
void DrawConnectionList(const GameSession& s) {
  if (!ScreensAbove.drawConnectionsPanel || !s.owner) return;
  const bool live = NetworkGame && !MultiplayerReplayPlaying;
  ScreensAbove.drawConnectionsPanel(s.owner, true, true, live);
}

// ---- Frame rate ----

void DrawFrameRate() {
  char text[16];
  // A frame time of 0 reads as 0.0 rather than dividing by zero.
  const float fps = FrameRealMs > 0 ? 1000.0f / static_cast<float>(FrameRealMs) : 0.0f;
  snprintf(text, sizeof text, "%.1f", fps);
  if (ShowFps == 2) {
    TextRight(text, 0.98f, 0.9f, 0.02f, 0.04f, SplitColour());
  } else {
    Text(text, -0.98f, 0.9f, 0.02f, 0.04f, SplitColour());
  }
}

void DrawWheelPanels(GameSession& s, Car& car) {
  if (!FourWheels(car)) return;
  // The views from 3 upwards use the compact form of the panels.
  const int compact = ViewMode >= 3 ? 1 : 0;
  for (Wheel& w : car.wheels) {
    const TyreSpec& spec = car.SpecOf(w);
    // The caller comes here only with InfoPanel 1 or 2, so the other branch stands for 2.
    if (InfoPanel == 1) {
      DrawTyreInfo(w, spec, compact, car.drivenElsewhere);
    } else {
      DrawSuspensionBars(w, spec, compact);
    }
  }
  (void)s;
}

}  // namespace

bool DialsOnScreen() {
  // This also decides how low the race order may reach and whether the steering gauge shows, so a
  // change here moves more than the dials. The external clocks option accepts any non-zero value,
  // the in-car ones only 2.
  switch (ViewMode) {
    case 0: return true;
    case 1:
    case 2: return ClocksExternal != 0;
    case 3: return ClocksInternal == 2;
    // The custom view keeps its own choice of clocks.
    case 4: return CustomView.clocksMode == 2;
    default: return false;
  }
}

// Writes the layout into the session's own dial objects, so each call replaces the places left by
// the last one and every caller must pass a full layout. The values shown are those
// UpdateSessionDials stored.
void DrawDialSet(GameSession& s, const Car& car, const DialLayout& layout, bool inCar) {
  DashboardDial* dials = s.dials;
  // In the car's dashboard a car without a turbo shows the frame rate in
  // the boost gauge's place.
  const bool turbo = (car.engine.flags & ENGINE_TURBO) != 0;
  DashboardDial* shown[6] = {&dials[0], &dials[1], turbo || !inCar ? &dials[2] : &dials[6], &dials[3], &dials[4],
                             &dials[5]};
  for (int i = 0; i < 6; ++i) {
    DashboardDial& d = *shown[i];
    d.centreX = layout.x[i];
    d.centreY = layout.y[i];
    d.radiusX = layout.radius[i];
    d.radiusY = layout.radius[i] * layout.aspect;
  }
  // The digital speed display is a box, not a circle, so it replaces the radii set in the loop and
  // leaves out the aspect: a radius of 0.1 gives 0.06 by 0.1.
  if (dials[0].kind == DIAL_DIGITAL_SPEED) {
    dials[0].radiusX = 0.6f * layout.radius[0];
    dials[0].radiusY = layout.radius[0];
  }
  // Text sizes for a big dial of radius 0.1: its numbers about 0.02 wide,
  // the small dials' less; larger dials take larger text.
  const float scale = layout.radius[0] / 0.1f;
  shown[0]->Draw(0.6f * scale, 1.0f, 0);
  shown[1]->Draw(0.6f * scale, 1.0f, 0);
  // On the screen a car without a turbo leaves this place empty. In the dashboard it is always
  // drawn, since the slot then holds the frame rate dial.
  if (turbo || inCar) shown[2]->Draw(0.38f * scale, 1.0f, 0);
  shown[3]->Draw(0.38f * scale, 2.0f, 0);
  shown[4]->Draw(0.6f * scale, 2.0f, 0);
  shown[5]->Draw(0.6f * scale, 2.0f, 0);
  // The shift lights beside the rev counter.
  const int lights = GameSession::DashboardLights(&s);
  const float x = layout.lightsX, y = layout.lightsY, w = layout.lightSize, h = layout.lightSize * layout.aspect;
  const float step = 1.4f * w;
  if (lights & 1) AddFilledRect(x, y, x + w, y + h, PackColourXRGB(255, 80, 80));
  // Bits 8 and 2 share the middle box and green wins when both are set. Bits 1 and 4 have the left
  // and right boxes to themselves.
  if (lights & 8) {
    AddFilledRect(x + step, y, x + step + w, y + h, PackColourXRGB(60, 240, 60));
  } else if (lights & 2) {
    AddFilledRect(x + step, y, x + step + w, y + h, PackColourXRGB(255, 200, 80));
  }
  if (lights & 4) AddFilledRect(x + 2 * step, y, x + 2 * step + w, y + h, PackColourXRGB(200, 50, 50));
  FlushQuadBatch();
}

float EstimatedTopSpeed(const Car& car) {
  if (!(car.dragTotal > 0.0f)) return 0.0f;
  // Drag power grows with the cube of speed, so the balance is the cube root of usable power over
  // drag. With efficiency 0.8, power 135000 and drag 0.5 that is the cube root of 216000, or 60
  // m/s. The result is capped at 200, and a non-finite one becomes 0.
  const float v = Cbrt(car.efficiency * car.engine.maxPower / car.dragTotal);
  return std::isfinite(v) ? std::min(v, 200.0f) : 0.0f;
}

void UpdateSessionDials(GameSession& s) {
  const Car* car = s.viewedCar;
  if (!car) return;
  DashboardDial* d = s.dials;
  const float unit = MilesKm ? KMH_PER_MS : MPH_PER_MS;
  d[0].kind = DigitalSpeedo ? DIAL_DIGITAL_SPEED : DIAL_NUMBERED;
  d[0].scaleMaximum = SpeedometerRange(EstimatedTopSpeed(*car), MilesKm);
  d[0].scaleStep = 5;
  // The digital display is handed the speed in m/s, while the needle dial needs it already in the
  // unit of its scale.
  d[0].value = DigitalSpeedo ? car->speed : car->speed * unit;
  // Revs in thousands, red from the rev limit on.
  const float rpm = car->engine.speed / RPM_TO_RAD;
  // Cut down to whole thousands: a limit of 7500 rpm gives 7, so the red begins at 7 and the scale
  // stays at its minimum of 10. A limit of 12300 gives 12 and a scale up to 13.
  const int limit = static_cast<int>(car->engine.revLimit / RPM_TO_RAD / 1000.0f);
  d[1].kind = DIAL_HALF_STEP;
  d[1].scaleMaximum = std::max(10, limit + 1);
  d[1].scaleStep = 1;
  d[1].warningMark = limit > 0 ? limit : -1;
  d[1].value = std::max(rpm / 1000.0f, 0.0f);
  snprintf(s.gearText, sizeof s.gearText, "%s", GearText(car->gear, car->targetGear));
  d[2].kind = PsiBar ? DIAL_DECIMAL : DIAL_NUMBERED;
  // Negative boost rests at zero. A ratio of 0.8 becomes 8 on the decimal dial or 11.76 on the
  // numbered one.
  d[2].value = std::max(car->engine.boostRatio, 0.0f) * (PsiBar ? 10.0f : 14.7f);
  d[3].kind = DIAL_CLOCK;
  // The car model keeps no engine temperature: the gauge shows no needle.
  d[4].kind = DIAL_GAUGE;
  d[4].value = -1.0f;
  d[5].kind = DIAL_GAUGE;
  const bool liveRemote = car->drivenElsewhere && NetworkGame && !MultiplayerReplayPlaying;
  // The fuel gauge gets -1, the same value as the needleless gauge above, for a car driven
  // elsewhere in a live network game and for a tank without capacity, which also avoids the
  // division. Otherwise 15 of 60 gives 0.25.
  d[5].value = liveRemote || !(car->tankCapacity > 0) ? -1.0f : std::clamp(car->fuel / car->tankCapacity, 0.0f, 1.0f);
  d[6].kind = DIAL_NUMBERED;
  d[6].value = FrameRealMs > 0 ? std::min(1000.0f / static_cast<float>(FrameRealMs), 100.0f) : 0.0f;
}

void UpdateFlagCountdowns(GameSession& s) {
  const Car* viewed = s.viewedCar;
  const Race* race = CurrentRace;
  const TrackWorld* world = CurrentWorld;
  if (!viewed || !race) return;
  // Set before the path checks, so the blue flag works on a track without a driving path. The
  // countdown is set again on each call while the flag lasts.
  if (viewed->blueFlags) s.messageCountdown2 = BLUE_FLAG_STEPS;
  const TrackPath* path = world ? world->drivingPath : nullptr;
  if (!path || !viewed->pathFollower || viewed->speed <= viewed->GetSlowSpeedThreshold()) return;
  const int at = viewed->pathFollower->currentNode;
  for (int i = 0; i < race->playerCount; ++i) {
    const Car* other = race->players[i].car.get();
    if (!other || other == viewed || !other->yellowFlags || !other->pathFollower) continue;
    if (IsYellowFlagAhead(at, other->pathFollower->currentNode, path->nodeCount)) s.messageCountdown1 = YELLOW_FLAG_STEPS;
  }
}

int TimingLines(const GameSession& s, TimingLine* lines, int count) {
  const Car* car = s.viewedCar;
  const Race* race = CurrentRace;
  if (!car || !race || count <= 0) return 0;
  int n = 0;
  // Hands out the next line, reset to empty, or null once the caller's array is full, which is why
  // each use tests the result. The order of the calls is the order on screen.
  auto add = [&](uint32_t colour) -> TimingLine* {
    if (n >= count) return nullptr;
    lines[n] = TimingLine{};
    lines[n].colour = colour;
    return &lines[n++];
  };
  if (race->znopOn) {
    if (TimingLine* l = add(0)) {
      size_t at = static_cast<size_t>(snprintf(l->text, sizeof l->text, "ZNOP :"));
      auto put = [&](const char* t) {
        // snprintf returns the length it wanted, not what fitted, so the position can pass the end
        // of the 64 bytes. With 60 used, adding 10 makes it 70, and the test then skips the later
        // pieces.
        if (at < sizeof l->text) at += static_cast<size_t>(snprintf(l->text + at, sizeof l->text - at, "%s", t));
      };
      if (race->znopLapState == 0 && race->znopNextState == 0) {
        put(TX_3a_znopstlp);
      } else {
        if (race->znopLapState) {
          put(TX_3a_znopthis);
          put(race->znopLapState == 1 ? TX_3a_capitlok : "invalid");
        }
        if (race->znopNextState) {
          put(TX_3a_znopnext);
          put(race->znopNextState == 1 ? TX_3a_capitlok : "invalid");
        }
      }
      const int splits = race->bestValidSplitCount;
      // The count is used as an index into the split times, so only 1 to 4 are accepted; the last
      // split holds the time shown.
      if (splits >= 1 && splits <= 4) {
        char time[24], lap[32];
        FormatLapTime(time, sizeof time, "", 0, race->bestValidTimes[splits - 1]);
        snprintf(lap, sizeof lap, " [%s %s %d]", time, TX_3a_smalllap, race->bestValidLap);
        put(lap);
      }
      if (race->znopOn == 2) put(TX_3a_znopmodi);
    }
  }
  const int32_t steps = static_cast<int32_t>(race->stepCounter);
  if (RaceKind == RACE_KIND_QUALIFYING && steps > 600) {
    // The clock starts after the first 600 steps. Ten minutes at step 3600 leave 60000 - 3600 +
    // 600 = 57000 steps, or 9:30. It stops at zero, where the line turns orange.
    int64_t left = int64_t{race->qualifyingMinutes} * 6000 - steps + 600;
    if (left < 0) left = 0;
    if (TimingLine* l = add(left == 0 ? ORANGE : 0)) {
      FormatLapTime(l->text, sizeof l->text, TX_3a_timequal, 1, static_cast<int>(left));
    }
  } else if (race->laps != 0 && !car->beforeFirstLine) {
    if (TimingLine* l = add(0)) FormatLapTime(l->text, sizeof l->text, TX_3a_timetotl, 1, car->stepCounter - car->raceStartStep);
  }
  if (car->bestLap > 0) {
    if (TimingLine* l = add(0)) FormatLapTime(l->text, sizeof l->text, TX_3a_timebest, 1, car->bestLap);
  }
  // The running lap is left out before the first line, while checkpoint 1 is next, and in lessons.
  if (!car->beforeFirstLine && car->nextCheckPoint != 1 && LessonPhase == 0) {
    if (TimingLine* l = add(0)) FormatLapTime(l->text, sizeof l->text, TX_3a_time_lap, 1, car->stepCounter - car->lapStartStep);
  }
  if (car->penaltyTime > 0) {
    if (TimingLine* l = add(PENALTY_RED)) FormatLapTime(l->text, sizeof l->text, TX_3a_timepnlt, 1, car->penaltyTime);
  }
  return n;
}


void DrawRaceOverlay(GameSession* s) {
  if (!s || RunMode != RUN_GAME || NoRender) return;
  const int top = TopBackgroundMode();
  if (top == 0 || top == 1 || top == 4) return;
  // Both updates come before the overlay is decided, so the dials and countdowns stay current even
  // while it is switched off.
  UpdateSessionDials(*s);
  UpdateFlagCountdowns(*s);
  bool overlay = ShowOverlay && LessonPhase < 2;
  const bool letterbox = LetterboxOn(*s);
  if (letterbox) {
    AddFilledRect(-1.0f, -1.0f, 1.0f, -0.75f, 0xFF000000u);
    AddFilledRect(-1.0f, 0.75f, 1.0f, 1.0f, 0xFF000000u);
    FlushQuadBatch();
    // An intro session gets the bars and nothing else, so they have to be flushed before leaving.
    if (s->introSession) return;
  }
  DrawMirrorOnScreen(*s, letterbox);
  Car* car = s->viewedCar;
  const bool child = s->owner && s->owner->child;
  if (s->forceDiagram && car && !car->drivenElsewhere && !child) {
    DrawCarForceDiagram(*car, 1, 0.05f, -0.95f, 0.9f, 0.68f);
    DrawCarForceDiagram(*car, 0, 0.05f, 0.27f, 0.9f, 0.68f);
    // The diagrams take the screen: title, dials, map and race order go, while a lesson's timing
    // column and the frame rate can still show.
    overlay = false;
  }
  // An options page opened over the race keeps what it shows: only the
  // Display page (9) keeps the timing and the order it styles, the View
  // page (3) the map besides, the Controls page (5) the input gauges.
  const int tab = OptionsOpenTab;
  const bool timingTab = tab == 0 || tab == TAB_DISPLAY;
  if (overlay && tab == 0) DrawTitle(*s, letterbox);
  if (car && (overlay || LessonPhase != 0) && timingTab) DrawTiming(*s);
  const Race* race = CurrentRace;
  const TrackWorld* world = CurrentWorld;
  // Settled before anything is drawn because it also keeps the wheel, settings and pit panels away
  // further down.
  const bool connectionList = overlay && !s->forceDiagram && !child && tab == 0 &&
                              (ShowNames == 1 || (NetworkGame && s->stepCount < CONNECTION_LIST_STEPS));
  bool startPanel = false;
  if (race && world && (overlay || LessonPhase >= 2) && RaceKind == RACE_KIND_RACE && race->laps != 0 &&
      race->stepCounter < START_PANEL_STEPS && ((EditorOptions & 0x10) || IsLayoutRace()) && StartLightsShown(*world)) {
    DrawStartLights(*world, LessonPhase >= 2);
    startPanel = true;
  }
  if (overlay && race && timingTab) {
    // Once there are results, their table replaces the running order if its option bit is set; the
    // two are never drawn together.
    if ((ScreenOptions & 0x800) && race->resultsCount > 0) {
      DrawResultsTable(*s, *race);
    } else if ((ScreenOptions & 0x1000) && race->orderCount >= 2 && !ShowForces) {
      DrawRaceOrder(*s, *race, RaceOrderBottom(letterbox));
    }
  }
  if (car && overlay) {
    if (DialsOnScreen()) DrawDials(*s, *car);
    if (SmallMap && !startPanel && (timingTab || tab == TAB_VIEW)) DrawSmallMap(*s);
    if ((VirtualPedals && !IsExternalView()) || tab == TAB_CONTROLS) {
      DrawPedalBars(s->pedalHandbrake, s->pedalClutch, s->pedalBrake, s->pedalThrottle, 0.95f, 0.95f);
    }
    if (tab == TAB_CONTROLS || (DialsOnScreen() && ShowNames != 1 && (ViewMode == 4 || ViewMode == 0))) {
      SteeringGaugeValues g;
      g.wheelAngle = car->steerAngle;
      g.inputAngle = car->inputAngle;
      // The setup's lock is in degrees and the gauge takes radians: 36 degrees become about 0.628.
      // A car without a setup uses the session's stored maximum.
      g.maximumAngle = car->setup ? car->setup->steerLock * PI / 180.0f : s->steerGauge[2];
      DrawSteeringGauge(g, 0.0f);
    }
    if (InfoPanel >= 1 && InfoPanel <= 4 && FourWheels(*car) && !connectionList) {
      if (InfoPanel <= 2) {
        DrawWheelPanels(*s, *car);
      } else if (InfoPanel == 3) {
        DrawLiveSettings(*car);
      } else {
        DrawPitInstructions(*car);
      }
    }
  }
  if (ShowFps) DrawFrameRate();
  if (connectionList) DrawConnectionList(*s);
  // Sends out whatever the helpers left batched; shapes go first so that text still waiting lands
  // on top.
  FlushQuadBatch();
  FlushTextBatch();
}

}  // namespace qov
