// The race view as the layout editor: the placement records, the edit keys
// (move, add, delete, the markers), the laps arrows and the layout files.
// Every edit goes out as a game packet and takes effect, here too, when
// the frame's packets are played.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/game_mode.h"
#include "core/input_state.h"
#include "core/safe_round.h"
#include "core/text_fields.h"
#include "graphics/camera.h"
#include "graphics/gfx_device.h"
#include "graphics/model_node.h"
#include "net/net_services.h"
#include "platform/events.h"
#include "platform/files.h"
#include "screens/race_view.h"
#include "screens/race_view_internal.h"
#include "session/game_session.h"
#include "session/race.h"
#include "ui/controls.h"
#include "ui/message_lines.h"
#include "ui/popups.h"
#include "ui/text_table.h"
#include "world/layout.h"
#include "world/layout_messages.h"
#include "world/layout_object.h"
#include "world/point_set_shape.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_model.h"
#include "world/world_links.h"

namespace qov {

// Turns keys, buttons and the ground point under the mouse into layout edits that are queued as
// game packets. HandleEditKeys picks the action, PlacementRecord finds and packs the place, and
// QueueEdit sends it; the world's object list isn't changed here. A new object is therefore
// selected by the index it will have once the packets are played. LayoutEditState is shared with
// the view's close: edits set it to 3, while a load or a save that worked sets it to 1. The file
// dialogs finish in callbacks, which find their names in choiceNames and pendingName.
int LayoutEditState = 0;

namespace {

constexpr float PI = 3.14159265f;
constexpr int MAX_RACE_LENGTH = 190;
constexpr int LAYOUT_NAME_LENGTH = 32;
constexpr int MAX_CHOICES = 64;

// The record's ranges: 1/16 m in 16 bits across, 1/4 m in 8 bits up.
constexpr int64_t ACROSS_LIMIT = int64_t{32768} << 12;
constexpr int64_t HEIGHT_LOW = int64_t{-128} << 14, HEIGHT_HIGH = int64_t{128} << 14;

const char* MarkerName(int kind) {
  // The table holds the addresses of the text pointers and not the texts, so a text table changed
  // later is picked up at the next call.
  static const char* const* const names[6] = {&TX_3a_hli_obje, &TX_3a_actstart, &TX_3a_actfinsh,
                                               &TX_3a_actchck1, &TX_3a_actchck2, &TX_3a_actchck3};
  return kind >= 0 && kind < 6 ? *names[kind] : "";
}

// The layout's objects take the last places of the object list: with 500 objects of which 20 are
// layout, they start at 480.
int FirstLayoutObject(const TrackWorld& w) { return w.objectCount - w.layoutObjectCount; }

LayoutObject* SelectedLayoutObject(const RaceView& v) {
  const TrackWorld* w = CurrentWorld;
  // The selection is only an index and can outlive its object, so it is tested on every use. An
  // index of -1, or one of the track's own objects, gives null.
  if (!w || v.selectedObject < FirstLayoutObject(*w) || v.selectedObject >= w->objectCount) return nullptr;
  WorldObject* o = w->objects[v.selectedObject];
  return o && o->GetType() == WOT_LAYOUT ? static_cast<LayoutObject*>(o) : nullptr;
}

bool Full(const TrackWorld& w) { return w.layoutObjectCount >= MAX_LAYOUT_OBJECTS || w.objectCount >= MAX_WORLD_OBJECTS; }

void QueueEdit(int action, const LayoutRecord& record) {
  uint8_t edit[LAYOUT_EDIT_BYTES];
  MakeLayoutEdit(edit, action, record);
  QueueGamePacket(edit, sizeof edit);
}

// The record of a placement under the mouse; false without ground or for
// a point the record cannot hold.
bool PlacementRecord(const RaceView& v, int markerKind, int model, LayoutRecord* record) {
  FixedVector point;
  if (!MouseGroundPoint(v, &point)) return false;
  return MakeLayoutRecord(point, v.heading, markerKind, v.checkpointWidth, model, record);
}

// A key acts once per press.
bool Pressed(RaceView& v, int latch, int key) {
  // The latch stays set while the key is held and is cleared when it is let go. UpdateRaceView
  // sets them all while a child screen is open.
  if (!KeyDown[key]) {
    v.latches[latch] = 0;
    return false;
  }
  if (v.latches[latch]) return false;
  v.latches[latch] = 1;
  return true;
}

void MoveObject(RaceView& v) {
  LayoutObject* object = SelectedLayoutObject(v);
  if (!object) {
    ShowInfoMessage(TX_3a_noobselm);
    v.selectedObject = -1;
    return;
  }
  const int kind = GetLayoutMarkerKind(*object);
  LayoutRecord moved;
  // Without ground under the mouse nothing is moved: the object stays
  // where it is rather than being taken away.
  if (!PlacementRecord(v, kind, object->modelIndex, &moved)) {
    v.selectedObject = -1;
    return;
  }
  QueueEdit(LAYOUT_EDIT_REMOVE, PackLayoutObject(*object));
  QueueEdit(LAYOUT_EDIT_ADD, moved);
  MarkLayoutEdited();
  // The packets haven't been played, so the count is still the old one. One object goes and one is
  // added at the end, so with 500 objects the moved one will be 499.
  v.selectedObject = CurrentWorld->objectCount - 1;
}

void AddObject(RaceView& v) {
  TrackWorld& w = *CurrentWorld;
  if (v.selectedModel < 0) return ShowInfoMessage(TX_3a_noobtype);
  if (Full(w)) return ShowInfoMessage(TX_3a_noaddmor);
  LayoutRecord record;
  if (!PlacementRecord(v, 0, v.selectedModel, &record)) {
    v.selectedObject = -1;
    return;
  }
  QueueEdit(LAYOUT_EDIT_ADD, record);
  MarkLayoutEdited();
  // The added object will come last, so its index is the count as it stands now.
  v.selectedObject = w.objectCount;
}

void DeleteObject(RaceView& v) {
  LayoutObject* object = SelectedLayoutObject(v);
  if (!object) {
    ShowInfoMessage(TX_3a_noobseld);
  } else {
    QueueEdit(LAYOUT_EDIT_REMOVE, PackLayoutObject(*object));
    MarkLayoutEdited();
  }
  v.selectedObject = -1;
}

// ---- Layout files ----

// The layout files of the track for the choice box: names kept here, the
// box holds pointers to pointers to them.
std::vector<std::string> choiceNames;
const char* choicePointers[MAX_CHOICES];
const char** choiceVariables[MAX_CHOICES];

void LayoutChosen(Screen* parent, int, int index) {
  // The names may have been listed for an earlier choice box, so the index is tested against the
  // present list.
  if (index < 0 || index >= static_cast<int>(choiceNames.size())) return;
  if (SessionState == SESSION_NONE) return ShowInfoMessage(TX_3a_nolodent);
  StopSpRecording();
  if (LoadLayout(choiceNames[static_cast<size_t>(index)].c_str(), index == 0 ? 1 : 0)) {
    LayoutEditState = 1;
    // The first chunk goes out at once; UpdateRaceView sends the rest, one a frame.
    SendLayoutChunk();
  }
  (void)parent;
}

void OpenLayoutChooser(RaceView& v) {
  char pattern[64];
  MakeLayoutPattern(pattern, sizeof pattern);
  choiceNames.clear();
  for (const FoundFile& f : FindFiles(pattern)) {
    if (choiceNames.size() >= MAX_CHOICES) break;
    std::string name = f.name;
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    choiceNames.push_back(name);
  }
  if (choiceNames.empty()) return ShowInfoMessage(TX_3a_notfound);
  // Pointers to the names are taken only after the list is full, because a growing vector may move
  // its strings. They hold until the next call clears the list.
  for (size_t i = 0; i < choiceNames.size(); ++i) {
    choicePointers[i] = choiceNames[i].c_str();
    choiceVariables[i] = &choicePointers[i];
  }
  OpenChoiceBox(&v.screen, LayoutChosen, TX_3a_tit_ldly, choiceVariables, static_cast<int>(choiceNames.size()), 0, 0);
}

void SaveNamed(Screen* parent, const char* name) {
  if (SessionState == SESSION_NONE) return ShowInfoMessage(TX_3a_nosavent);
  // Only a save that worked resets the state. After a failed one the edits still count as unsaved,
  // and leaving the view still asks.
  if (SaveLayout(name, parent)) LayoutEditState = 1;
}

void OverwriteAnswered(Screen* parent, int, int) {
  // The answer brings no name with it, so it is read from the view, where LayoutNameEntered put it
  // before asking.
  if (TheRaceView) SaveNamed(parent, TheRaceView->pendingName);
}

void LayoutNameEntered(Screen* parent, const char* name, int changes) {
  if (!name || !name[0] || !TheRaceView) return;
  // The name becomes the layout file's name.
  if (IsRefusedFileName(name)) return ShowMessageBox(parent, TX_3a_invalchr);
  if (SessionState == SESSION_NONE) return ShowInfoMessage(TX_3a_nosavent);
  RaceView& v = *TheRaceView;
  snprintf(v.pendingName, sizeof v.pendingName, "%s", name);
  // A nonzero `changes` skips the question about overwriting; the button that saves under the
  // current name passes 1. The file is opened only to learn whether it exists.
  if (!changes) {
    char path[96];
    snprintf(path, sizeof path, "data\\layout\\%s.lyt", name);
    if (FILE* f = OpenFile(path, "rb")) {
      fclose(f);
      OpenYesNoBox(parent, OverwriteAnswered, TX_3a_overwrex, v.pendingName, 0, 0, 1);
      return;
    }
  }
  SaveNamed(parent, name);
}

void AskLayoutName(RaceView& v, bool asDefault) {
  char initial[LAYOUT_NAME_LENGTH + 1];
  // The box starts with the current layout's name if that is wanted and there is one, and
  // otherwise with the track's name and an underscore for the user to go on from.
  if (asDefault && LayoutName[0]) {
    snprintf(initial, sizeof initial, "%s", LayoutName);
  } else {
    char track[16];
    WorldFormatCurrentTrack(track, sizeof track);
    snprintf(initial, sizeof initial, "%s_", track);
  }
  OpenTextEntryBox(&v.screen, LayoutNameEntered, "Enter name of layout to SAVE", LAYOUT_NAME_LENGTH, 0, initial, 0, 0);
}

void ClearAnswered(Screen*, int, int) {
  SendLayoutClear();
  MarkLayoutEdited();
  // The objects the selection pointed to are going, so no index is kept.
  if (TheRaceView) TheRaceView->selectedModel = TheRaceView->selectedObject = -1;
}

}  // namespace

int ObjectKindOfName(const char* name) {
  if (!name) return 3;
  // Only the start of the name counts, in either case, so "Cone2" is kind 1.
  if (strncasecmp(name, "chalk", 5) == 0) return 0;
  if (strncasecmp(name, "cone", 4) == 0) return 1;
  if (strncasecmp(name, "tyre", 4) == 0) return 2;
  return 3;
}

uint8_t LayoutHeadingByte(float heading) {
  // Shifting by pi makes the range start at 0: heading 0 gives 128 and half pi gives 192. A
  // heading of pi gives 256, which the mask below turns into 0.
  const int64_t v = SafeRound((static_cast<double>(heading) + PI) * 256.0 / (2.0 * PI));
  return static_cast<uint8_t>(v & 255);
}

bool MakeLayoutRecord(const FixedVector& point, float heading, int markerKind, float width, int model,
                      LayoutRecord* record) {
  // The bounds are tested before the casts below, which would otherwise wrap a far point to a
  // wrong place. The upper bounds are excluded, since 2048 m would need 32768 in a signed 16-bit
  // field.
  if (point.x < -ACROSS_LIMIT || point.x >= ACROSS_LIMIT || point.y < -ACROSS_LIMIT || point.y >= ACROSS_LIMIT ||
      point.z < HEIGHT_LOW || point.z >= HEIGHT_HIGH) {
    return false;
  }
  LayoutRecord r;
  // The shifts drop what is finer than the record holds: 1.5 m across is 98304 and becomes 24
  // sixteenths, while a height of 2.6 m becomes 10 quarters, so 2.5 m.
  r.x = static_cast<int16_t>(point.x >> 12);
  r.y = static_cast<int16_t>(point.y >> 12);
  r.z = static_cast<int8_t>(point.z >> 14);
  if (markerKind == 0) {
    r.flags = 0;
    r.index = static_cast<uint8_t>(model & 255);
  } else if (markerKind == 1) {
    r.flags = LAYOUT_RECORD_MARKER;
    r.index = 0;
  } else {
    // The width is kept in units of 2 m, at most 15 for 30 m, above two bits for the kind. A first
    // checkpoint of 10 m gives code 5, which adds 4 * 5 + 1 = 21 to the marker flag.
    const int code = std::clamp(static_cast<int>(SafeRound(width / 2.0f)), 0, 15);
    r.flags = static_cast<uint8_t>(LAYOUT_RECORD_MARKER + 4 * code + (markerKind - 2));
    r.index = 0;
  }
  r.heading = LayoutHeadingByte(heading);
  *record = r;
  return true;
}

bool LapsStepPacket(int length, bool up, uint8_t packet[4]) {
  const int next = up ? length + 1 : length - 1;
  // At 190 laps up is refused, and down at 1 or 0. A length of 0, which CurrentRaceLength gives
  // without a race, can still go up to 1.
  if (up ? length >= MAX_RACE_LENGTH : length < 2) return false;
  packet[0] = MPT_LAPS_STEP;
  packet[1] = static_cast<uint8_t>(next);
  packet[2] = packet[3] = 0;
  return true;
}

const char* LayoutModelName(int index) {
  const TrackWorld* w = CurrentWorld;
  if (!w || index < 0 || index >= static_cast<int>(w->models.size())) return "";
  const WorldModel& m = w->models[static_cast<size_t>(index)];
  // Only the models the track lets the layout use: its own (the start
  // gantry, scenery) would be refused.
  if (m.flagBytes[MODEL_LAYOUT_BYTE] == 0) return "";
  if (m.kind == WORLD_MODEL_OBJECT && m.node) return m.node->name;
  if (m.kind == WORLD_MODEL_SHAPE && m.shape) return m.shape->name;
  return "";
}

void MarkLayoutEdited() {
  StopSpRecording();
  // LeaveRaceView asks before closing while the state is 3.
  LayoutEditState = 3;
}

bool MouseGroundPoint(const RaceView&, FixedVector* point) {
  const FixedCamera* camera = CurrentCamera;
  if (!camera) return false;
  FixedVector at, back;
  GetViewPlacement(&at, &back);
  // The point is sought on a level plane CameraHeight below the view as now placed, the same plane
  // that the mouse drags use, and not on the ground's real shape.
  const int32_t plane = FreeCameraMode == 2 ? 0 : at.z - static_cast<int32_t>(std::lround(CameraHeight * 65536.0f));
  return PickGroundPointAt(point, plane, ControlMouseX, ControlMouseY, GfxScreenWidth, GfxScreenHeight) != 0;
}

void PlaceMarker(RaceView& v, int kind) {
  v.selectedModel = -1;
  TrackWorld& w = *CurrentWorld;
  // A layout holds one marker of each kind, so a second is refused with a message naming it.
  if (LayoutHasMarkerKind(kind)) {
    char line[MESSAGE_TEXT_SIZE];
    snprintf(line, sizeof line, TX_3a_xalready, MarkerName(kind));
    return ShowInfoMessage(line);
  }
  if (Full(w)) return ShowInfoMessage(TX_3a_noaddmor);
  LayoutRecord record;
  if (PlacementRecord(v, kind, 0, &record)) {
    QueueEdit(LAYOUT_EDIT_ADD, record);
    MarkLayoutEdited();
    v.selectedObject = w.objectCount;
  } else {
    v.selectedObject = -1;
  }
  // A layout course is one lap long until its laps are set.
  const uint8_t laps[4] = {MPT_LAPS_STEP, 1, 0, 0};
  QueueGamePacket(laps, sizeof laps);
}

void HandleEditKeys(RaceView& v) {
  // The test covers all the actions below, of which AddObject and PlaceMarker use the world
  // without a test of their own.
  if (!CurrentWorld) return;
  if (Pressed(v, LATCH_M, 'M')) MoveObject(v);
  if (Pressed(v, LATCH_O, 'O')) AddObject(v);
  if (Pressed(v, LATCH_DELETE, VK_DELETE)) DeleteObject(v);
  if (Pressed(v, LATCH_S, 'S')) PlaceMarker(v, 1);
  if (Pressed(v, LATCH_F, 'F')) PlaceMarker(v, 2);
  if (Pressed(v, LATCH_1, '1')) PlaceMarker(v, 3);
  if (Pressed(v, LATCH_2, '2')) PlaceMarker(v, 4);
  if (Pressed(v, LATCH_3, '3')) PlaceMarker(v, 5);
}

// ---- The panel's buttons (race_view_panel.cpp adds them) ----

int CurrentRaceLength() { return CurrentRace ? CurrentRace->laps : 0; }

void OnLapsButton(bool up) {
  uint8_t packet[4];
  // At the end of the range nothing is sent and the layout doesn't count as edited.
  if (!LapsStepPacket(CurrentRaceLength(), up, packet)) return;
  QueueGamePacket(packet, sizeof packet);
  LayoutEditState = 3;
}

void OnLayoutButton(RaceView& v, int which) {
  // Button 0 loads, 1 saves under the current name without asking, 2 and 3 ask for a name starting
  // from the current one or the track's, and 4 clears the layout after a question.
  switch (which) {
    case 0: OpenLayoutChooser(v); break;
    case 1:
      if (LayoutName[0]) LayoutNameEntered(&v.screen, LayoutName, 1);
      break;
    case 2: AskLayoutName(v, true); break;
    case 3: AskLayoutName(v, false); break;
    case 4: OpenYesNoBox(&v.screen, ClearAnswered, TX_3a_clrall_q, nullptr, 0, 0, 0); break;
    default: break;
  }
}

}  // namespace qov
