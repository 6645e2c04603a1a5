/*
 * Turns 8-byte layout records into objects of the current track world and back, and derives the
 * start position and check lines from marker objects. Loading passes each record to
 * AddLayoutObject, which places the object and either refuses it or appends it to the world;
 * saving packs the standing objects again. Layout objects form the tail of the world's object
 * list, and the indexing here depends on that. The start and check line globals are rebuilt from
 * the markers by ApplyLayoutMarkers, which reading a file does not call.
 */
#include "world/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/data_file.h"
#include "core/safe_round.h"
#include "platform/files.h"
#include "world/layout_object.h"
#include "world/physics_object.h"
#include "world/track_queries.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {

// 1 after a layout was saved, 2 after a lesson layout was loaded, 0 when a lesson layout could not
// be opened.
int LayoutSource = 0;
char LayoutName[32] = {};
int LayoutCheckpointCount = 0;
int LayoutStartSet = 0;
FixedVector LayoutStartPosition;
float LayoutStartHeading = 0;

namespace {

constexpr double PI = 3.14159265358979323846;

// A name that arrived from outside becomes a file of the layout folder and
// nothing else.
void LayoutPath(char* path, size_t size, const char* folder, const char* name, char* cleaned) {
  // The caller's cleaned buffer must be as large as LayoutName, so longer names are cut to 31
  // characters. The path is built from the cleaned name, never from the one passed in.
  snprintf(cleaned, sizeof LayoutName, "%s", name ? name : "");
  CleanOutsideName(cleaned);
  snprintf(path, size, "data\\%s\\%s.lyt", folder, cleaned);
}

bool IsMarker(const LayoutObject& object) {
  return (object.objectFlags & (LAYOUT_PLACE_MARK | LAYOUT_CHECK_LINE)) != 0;
}

// Object k of the layout, counted from the start of the tail: with 200 objects of which 50 are
// layout, k = 0 is object 150. The cast is unchecked, so no other kind of object may be appended
// behind them.
const LayoutObject& LayoutAt(const TrackWorld& world, int k) {
  return *static_cast<const LayoutObject*>(world.objects[world.objectCount - world.layoutObjectCount + k]);
}

}  // namespace

LayoutCheckLine LayoutCheckLines[LAYOUT_CHECK_LINES];

// Packs an object into steps a record can hold, so positions and headings come back slightly
// coarser. Pitch and roll are not stored; PlaceLayoutObject finds them again from the surface.
LayoutRecord PackLayoutObject(const LayoutObject& object) {
  LayoutRecord r;
  // 16.16 shifted by 12 leaves sixteenths: 10.3 becomes 164, which unpacks to 10.25. A signed
  // 16-bit value spans -2048 to just under 2048.
  r.x = static_cast<int16_t>(object.x >> 12);
  r.y = static_cast<int16_t>(object.y >> 12);
  // Heights go in quarters, rounded down by the shift: 1.6 becomes 6, which is 1.5. The signed
  // byte spans -32 to 31.75.
  r.z = static_cast<int8_t>(SafeRound(object.height * 65536.0) >> 14);
  if (IsMarker(object)) {
    // Width sits in bits 2 to 5 and the index in bits 0 and 1, so width 6 with index 1 adds 25.
    // The marker bit keeps the flags non-zero even for width 0 and index 0, which would otherwise
    // read back as an ordinary object.
    r.flags = static_cast<uint8_t>(LAYOUT_RECORD_MARKER | ((object.markerWidth << 2) & 0x3C) | (object.markerIndex & 3));
    r.index = 0;
  } else {
    r.flags = 0;
    r.index = static_cast<uint8_t>(object.modelIndex);
  }
  // The circle is cut into 256 steps starting at -PI, so heading 0 gives 128. +PI gives 256, which
  // the mask turns into 0, the same direction as -PI.
  r.heading = static_cast<uint8_t>(SafeRound((object.heading + PI) * 256.0 / (2 * PI)) & 255);
  return r;
}

void UnpackLayoutRecord(const LayoutRecord& record, FixedVector& position, float& heading) {
  position = {FixedShiftLeft(record.x, 12), FixedShiftLeft(record.y, 12), FixedShiftLeft(record.z, 14)};
  heading = static_cast<float>(record.heading * (2 * PI) / 256.0 - PI);
}

// Works out where a record's object stands. Normally the stored height only guides the search for
// a surface and is then replaced by the height found; 0 means that neither probe hit anything.
int PlaceLayoutObject(const LayoutRecord& record, FixedVector& position, float& height, float& heading, float& pitch,
                      float& roll) {
  UnpackLayoutRecord(record, position, heading);
  // In these run modes there is no probing: the stored height is used, the object stands level and
  // placing cannot fail.
  if (WorldRunMode() >= 2) {
    height = position.z / 65536.0f;
    pitch = roll = 0;
    return 1;
  }
  ContactTrace trace;
  FixedVector point = {position.x, position.y, Low32(int64_t{position.z} - 4 * 65536)};
  // The longer probe runs only when the shorter one finds nothing.
  if (!ProbeWorldObjects(point, {0, 0, -6 * 65536}, trace) && !ProbeWorldObjects(point, {0, 0, -10 * 65536}, trace)) {
    return 0;
  }
  position.z = trace.hit.z;
  height = position.z / 65536.0f;
  // The surface normal is turned into the object's own axes by undoing its heading: u is the part
  // across it, v the part along it. At heading 0 a normal of (0.1, 0, 0.995) gives a roll of about
  // 0.1 rad and no pitch.
  float h = -heading;
  float u = trace.normal[0] * std::cos(h) - trace.normal[1] * std::sin(h);
  float v = trace.normal[0] * std::sin(h) + trace.normal[1] * std::cos(h);
  // Rounding can push a component just past 1, where asin would return NaN; the clamp prevents
  // that.
  pitch = std::asin(std::clamp(-v, -1.0f, 1.0f));
  roll = std::asin(std::clamp(u, -1.0f, 1.0f));
  return 1;
}

// 0 is an ordinary object, 1 the start position, 2 the finish line and 3 to 5 the checkpoints.
int GetLayoutMarkerKind(const LayoutObject& object) {
  if (object.objectFlags & LAYOUT_PLACE_MARK) return 1;
  if (object.objectFlags & LAYOUT_CHECK_LINE) return object.markerIndex + 2;
  return 0;
}

bool LayoutHasMarkerKind(int kind) {
  const TrackWorld* world = CurrentWorld;
  if (!world) return false;
  for (int k = 0; k < world->layoutObjectCount; ++k) {
    if (GetLayoutMarkerKind(LayoutAt(*world, k)) == kind) return true;
  }
  return false;
}

bool LayoutHasStartPosition() { return LayoutHasMarkerKind(1); }

namespace {

// The layout objects of the selected configuration and direction whose
// layout model has a body, tested against a new object's body.
bool OverlapsLayoutBody(TrackWorld& world, LayoutObject& added) {
  // The body exists only for this test and is freed again below. An object that gets no body
  // cannot overlap. The new object is not yet in the world's list, so it is never tested against
  // itself.
  added.MakeBody();
  if (!added.body) return false;
  // A configuration index outside 0 to 15 gives an empty mask, which matches no object.
  const uint32_t configBit = world.configIndex >= 0 && world.configIndex < 16 ? 1u << world.configIndex : 0;
  const uint32_t directionBit = 1u << (world.reversed ? 1 : 0);
  bool touching = false;
  for (int i = 0; i < world.objectCount && !touching; ++i) {
    WorldObject* o = world.objects[i];
    if (o->GetType() != WOT_LAYOUT || !(o->configMask & configBit) || !(o->directionMask & directionBit)) continue;
    auto& other = *static_cast<LayoutObject*>(o);
    const WorldModel* model = other.modelIndex >= 0 && other.modelIndex < world.modelCount
                                  ? &world.models[static_cast<size_t>(other.modelIndex)]
                                  : nullptr;
    if (!model || model->flagBytes[MODEL_LAYOUT_BYTE] == 0 || !other.body) continue;
    const double reach = (static_cast<double>(other.sphereRadius) + added.sphereRadius) / 65536.0;
    // The bounding spheres rule out distant pairs before the bodies are compared: radii of 1.5 and
    // 1.0 skip centres 2.5 or more apart.
    if (!(FixedDistance(other.sphereCentre, added.sphereCentre) < reach)) continue;
    // A knocked object counts where it was placed, not where it lies.
    PhysicsObject* moving = nullptr;
    if (other.knocked) {
      // The moving body is set aside while a temporary one is made at the placed position. It must
      // be put back before the loop goes on, whether or not the two touch.
      moving = other.body;
      other.body = nullptr;
      other.MakeBody();
    }
    // Counts as touching only when the test holds from both sides.
    if (other.body) touching = other.body->MayTouchBody(*added.body) && added.body->MayTouchBody(*other.body);
    if (moving) {
      other.FreeBody();
      other.body = moving;
    }
  }
  added.FreeBody();
  return touching;
}

}  // namespace

// Adds one record's object to the world and returns 1, or returns 0 and leaves the world's list as
// it was. bodiesNeeded may be null; it is only ever set to 1, so a caller can gather it over many
// records.
int AddLayoutObject(const LayoutRecord& record, bool testOverlap, bool applyMarkers, int* bodiesNeeded) {
  TrackWorld* world = CurrentWorld;
  if (!world || world->layoutObjectCount >= MAX_LAYOUT_OBJECTS || world->objectCount >= MAX_WORLD_OBJECTS) return 0;
  FixedVector position;
  float height = 0, heading = 0, pitch = 0, roll = 0;
  if (!PlaceLayoutObject(record, position, height, heading, pitch, roll)) return 0;
  // Markers pass through this test too; they are packed with index 0, so they need a world with at
  // least one model.
  if (record.index >= world->modelCount) return 0;
  if (record.flags == 0) {
    const WorldModel& model = world->models[record.index];
    if (model.flagBytes[MODEL_LAYOUT_BYTE] == 0) return 0;
    if (model.flagBytes[MODEL_PHYSICS_MODE_BYTE] != 0 && bodiesNeeded) *bodiesNeeded = 1;
  }
  LayoutObject* object = new LayoutObject(position.x, position.y);
  object->heading = heading;
  object->pitch = pitch;
  object->roll = roll;
  object->height = height;
  // Until it is appended the object belongs to this function, so each refusal after this point
  // must go through here to free it.
  auto refuse = [object] {
    object->Destroy();
    delete object;
    return 0;
  };
  if (record.flags != 0) {
    // The reverse of the packing: low bits of 25 give width 6 and index 1, the first checkpoint.
    // Width 0 marks the start position instead of a line.
    object->markerWidth = static_cast<uint8_t>((record.flags >> 2) & 15);
    object->markerIndex = static_cast<uint8_t>(record.flags & 3);
    object->objectFlags |= object->markerWidth != 0 ? LAYOUT_CHECK_LINE : LAYOUT_PLACE_MARK;
    object->modelIndex = -1;
    // A layout holds one marker of each kind, and the one already there stays. The search must
    // come before the append, or the new marker would find itself.
    if (LayoutHasMarkerKind(GetLayoutMarkerKind(*object))) return refuse();
  } else {
    object->AttachModel(record.index);
  }
  object->Build();
  if (testOverlap && OverlapsLayoutBody(*world, *object)) {
    WorldShowMessage("Can't add... intersecting object", WORLD_MSG_PASTEL_BLUE);
    return refuse();
  }
  // Ownership passes to the world. Appending at the end and raising both counts together keeps the
  // layout objects as the tail that LayoutAt expects.
  world->objects[world->objectCount++] = object;
  world->layoutObjectCount++;
  if (record.flags != 0) {
    if (applyMarkers) {
      WorldClearQualifying();
      ApplyLayoutMarkers(!WorldIsMultiplayerGuest());
    }
  } else {
    // Objects with a model are entered in the path lists; markers are not.
    world->AddObjectToPaths(world->objectCount - 1);
  }
  return 1;
}

void ResetLayoutMarkers() {
  LayoutStartPosition = {0, 0, 0};
  LayoutStartHeading = 0;
  LayoutStartSet = 0;
  for (LayoutCheckLine& line : LayoutCheckLines) line = LayoutCheckLine{};
  LayoutCheckpointCount = 0;
}

namespace {

// The check lines of the layout's markers, and the highest line number
// in use plus one.
void CollectLayoutMarkers() {
  // Copies markers into the globals without clearing them, so ResetLayoutMarkers has to run first.
  const TrackWorld* world = CurrentWorld;
  if (!world) return;
  for (int k = 0; k < world->layoutObjectCount; ++k) {
    const LayoutObject& o = LayoutAt(*world, k);
    const int kind = GetLayoutMarkerKind(o);
    if (kind == 1) {
      LayoutStartPosition = {o.x, o.y, SafeRound(o.height * 65536.0)};
      LayoutStartHeading = o.heading;
      LayoutStartSet = 1;
      WorldClearAutoKick();
    } else if (kind >= 2 && kind <= 5) {
      const double s = std::sin(o.heading), c = std::cos(o.heading);
      LayoutCheckLine& line = LayoutCheckLines[kind - 2];
      // After the centre come the heading direction and the direction at right angles to it, in
      // 16.16. Heading 0 gives (0, 65536) and (65536, 0).
      line = {o.x, o.y, SafeRound(o.height * 65536.0), -SafeRound(s * 65536.0), SafeRound(c * 65536.0),
              SafeRound(c * 65536.0), SafeRound(s * 65536.0), FixedShiftLeft(o.markerWidth, 16)};
      LayoutCheckpointCount = std::max(LayoutCheckpointCount, kind - 1);
    }
  }
}

void ReportNotTimed(const char* why, bool report) {
  if (!report) return;
  char line[96];
  snprintf(line, sizeof line, "%s %s", why, "- laps will not be timed");
  WorldShowMessage(line, WORLD_MSG_PASTEL_RED);
}

// The layout's lines, when complete, replace the track's own timing.
void CheckLayoutLines(bool report) {
  // A width of 0 means that the line has no marker. Without a finish line the set is dropped,
  // except in a lesson that allows it.
  if (LayoutCheckLines[0].width == 0 && !(WorldLessonRunning() && WorldLessonAllowsNoFinish())) {
    ReportNotTimed(WorldText("3a_actnofin"), report);
    LayoutCheckpointCount = 0;
    return;
  }
  // A count of 1 is a finish line with no checkpoints, which is not enough to time a lap.
  if (LayoutCheckpointCount == 1) {
    if (report) WorldShowMessage(WorldText("3a_actfnnoc"), WORLD_MSG_PASTEL_RED);
    LayoutCheckpointCount = 0;
    return;
  }
  bool missing = false;
  for (int k = 1; k < LayoutCheckpointCount; ++k) {
    // The loop runs on after a gap so that each missing checkpoint is named; the count is cleared
    // only afterwards, as the loop depends on it. These messages appear even when report is false.
    if (LayoutCheckLines[k].width != 0) continue;
    char line[64];
    snprintf(line, sizeof line, WorldText("3a_accpxnof"), k);
    WorldShowMessage(line, WORLD_MSG_PASTEL_RED);
    missing = true;
  }
  if (missing) {
    LayoutCheckpointCount = 0;
    return;
  }
  if (WorldLessonRunning() || !report) return;
  char line[64];
  if (LayoutCheckpointCount == 2) {
    snprintf(line, sizeof line, "%s", WorldText("3a_aconechk"));
  } else {
    // The finish line is not counted: a count of 4 is announced as 3 checkpoints.
    snprintf(line, sizeof line, WorldText("3a_acxchckp"), LayoutCheckpointCount - 1);
  }
  WorldShowMessage(line, WORLD_MSG_LIGHT_GREY);
}

}  // namespace

void ApplyLayoutMarkers(bool report) {
  ResetLayoutMarkers();
  CollectLayoutMarkers();
  if (LayoutCheckpointCount != 0) CheckLayoutLines(report);
  // Tested again because CheckLayoutLines may just have cleared the count. Laps go untimed when
  // the track has no checkpoints of its own either.
  if (LayoutCheckpointCount == 0 && CurrentWorld && CurrentWorld->highestCheckpoint == 0) {
    ReportNotTimed(WorldText("3a_actnochk"), report);
  }
}

void MakeLayoutPattern(char* out, size_t size) {
  char track[16];
  WorldFormatCurrentTrack(track, sizeof track);
  snprintf(out, size, "data\\layout\\%s_*.lyt", track);
}

// Enters object n in the start lists of all configurations, not just the selected one. The lists
// hold 16-bit numbers, so n must fit in that.
void TrackWorld::AddObjectToPaths(int n) {
  WorldEndSessionDrivers();
  for (TrackConfiguration& config : configs) {
    for (CountedArray& list : config.path.startLists) list.Append(static_cast<uint16_t>(n));
  }
}

void ReadLayoutObject(DataFile& file, LayoutRecord& record, int version) {
  record = LayoutRecord{};
  record.x = static_cast<int16_t>(file.ReadShort());
  record.y = static_cast<int16_t>(file.ReadShort());
  if (version < LAYOUT_MARKER_VERSION) {
    // Older records use two bytes for a height in sixteenths and have no flags byte; the shift
    // makes quarters of it, so 20 becomes 5, or 1.25. Flags stay 0, so each is an ordinary object.
    record.z = static_cast<int8_t>(file.ReadShort() >> 2);
    record.index = static_cast<uint8_t>(file.ReadByte());
    record.heading = static_cast<uint8_t>(file.ReadByte());
    return;
  }
  record.z = static_cast<int8_t>(file.ReadByte());
  record.flags = static_cast<uint8_t>(file.ReadByte());
  record.index = static_cast<uint8_t>(file.ReadByte());
  record.heading = static_cast<uint8_t>(file.ReadByte());
}

bool ReadLayoutObjects(DataFile& file, int version, bool adoptRaceLength, bool addObjects,
                       std::vector<LayoutRecord>* records) {
  int count = file.ReadShort();
  int raceLength = file.ReadByte();
  file.ReadByte();
  // Records take 8 bytes in both formats, so one test serves all versions. It comes before the
  // race length is adopted, so a refused count changes nothing in the world.
  if (file.Overrun() || count < 0 || static_cast<uint64_t>(count) * 8 > file.Remaining()) {
    file.SetOverrun();
    return false;
  }
  if (adoptRaceLength) SetWorldRaceLength(raceLength);
  int bodies = 0;
  for (int i = 0; i < count; ++i) {
    LayoutRecord record;
    ReadLayoutObject(file, record, version);
    if (records) records->push_back(record);
    // A record that cannot be placed is skipped and reading goes on with the next, so fewer
    // objects may stand than the file lists.
    if (addObjects) AddLayoutObject(record, false, false, &bodies);
  }
  return !file.Overrun();
}

// Same order as the newer branch of ReadLayoutObject; the two must change together.
void WriteLayoutObject(DataFile& file, const LayoutRecord& record) {
  file.WriteShort(record.x);
  file.WriteShort(record.y);
  file.WriteByte(static_cast<uint8_t>(record.z));
  file.WriteByte(record.flags);
  file.WriteByte(record.index);
  file.WriteByte(record.heading);
}

// Without a world this still writes a valid layout, with a count of 0. The zero byte fills the
// place that ReadLayoutObjects reads and ignores.
void WriteLayoutObjects(DataFile& file) {
  const TrackWorld* world = CurrentWorld;
  int count = world ? world->layoutObjectCount : 0;
  file.WriteShort(count);
  file.WriteByte(WorldRaceLength());
  file.WriteByte(0);
  for (int k = 0; k < count; ++k) WriteLayoutObject(file, PackLayoutObject(LayoutAt(*world, k)));
}

bool SaveLayout(const char* name, Screen* screen) {
  char path[64], cleaned[sizeof LayoutName];
  LayoutPath(path, sizeof path, "layout", name, cleaned);
  DataFile file;
  bool ok = file.Create(screen, path, "QOVLYT", 0, LAYOUT_FILE_VERSION);
  if (ok) {
    WriteLayoutObjects(file);
    // The result of closing counts too, so the layout takes its new name only once the file is
    // complete.
    ok = file.Close();
  }
  if (!ok) {
    // The layout stays unsaved, and says so even without a screen.
    char line[96];
    snprintf(line, sizeof line, "%s %s", WorldText("3a_nocrtfil"), path);
    WorldShowMessage(line, WORLD_MSG_PASTEL_RED);
    return false;
  }
  LayoutSource = 1;
  snprintf(LayoutName, sizeof LayoutName, "%s", cleaned);
  return true;
}

// Adds the lesson's objects to those already standing and takes over its race length. When the
// file cannot be opened, the source and name are cleared but the objects stay.
int LoadLessonLayout(const char* name) {
  char path[64], cleaned[sizeof LayoutName];
  LayoutPath(path, sizeof path, "lesson", name, cleaned);
  DataFile file;
  int headerByte = 0, version = 0;
  if (!file.Open(nullptr, path, "QOVLYT", &headerByte, &version, LAYOUT_FILE_VERSION)) {
    LayoutSource = 0;
    LayoutName[0] = 0;
    return 0;
  }
  ReadLayoutObjects(file, version, true, true, nullptr);
  file.Close();
  LayoutSource = 2;
  snprintf(LayoutName, sizeof LayoutName, "%s", cleaned);
  return 1;
}

}  // namespace qov
