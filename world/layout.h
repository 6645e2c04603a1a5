// Layouts: the 8-byte record of a layout object shared by layout files,
// layout messages and replays, the layout body, and the .lyt files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/fixed.h"

namespace qov {

class DataFile;
class LayoutObject;
struct Screen;

constexpr int LAYOUT_FILE_VERSION = 250;
// Files older than this store records without markers and Z in 1/16 m.
constexpr int LAYOUT_MARKER_VERSION = 246;

constexpr uint8_t LAYOUT_RECORD_MARKER = 0x80;

struct LayoutRecord {
  int16_t x = 0;        // x >> 12 (1/16 m)
  int16_t y = 0;        // y >> 12
  int8_t z = 0;         // height in 1/4 m
  uint8_t flags = 0;    // 0 ordinary; markers: bit 7, width code in bits 2-5, index in bits 0-1
  uint8_t index = 0;    // model index of an ordinary object
  uint8_t heading = 0;  // (heading + pi) x 256 / 2 pi
  friend bool operator==(const LayoutRecord&, const LayoutRecord&) = default;
};

LayoutRecord PackLayoutObject(const LayoutObject& object);
// The record's position (16.16) and heading (rad).
void UnpackLayoutRecord(const LayoutRecord& record, FixedVector& position, float& heading);
// Places a record on the ground under it (from 6 m above to 4 m below its
// height); without graphics it stands at its own height. 0 when there is
// no ground.
int PlaceLayoutObject(const LayoutRecord& record, FixedVector& position, float& height, float& heading, float& pitch,
                      float& roll);
// Adds a layout object for the record at the end of the world's objects;
// 0 when it cannot be placed or is refused.
int AddLayoutObject(const LayoutRecord& record, bool testOverlap, bool applyMarkers, int* bodiesNeeded);

void ReadLayoutObject(DataFile& file, LayoutRecord& record, int version);
// The layout body: the race length is taken over when asked, and every
// record is added when asked (`records`, when given, receives them all).
// False when the body is bad.
bool ReadLayoutObjects(DataFile& file, int version, bool adoptRaceLength, bool addObjects,
                       std::vector<LayoutRecord>* records);
void WriteLayoutObject(DataFile& file, const LayoutRecord& record);
void WriteLayoutObjects(DataFile& file);

// "data\layout\<name>.lyt". False when it could not be written.
bool SaveLayout(const char* name, Screen* screen);
// "data\lesson\<name>.lyt", every object added.
int LoadLessonLayout(const char* name);

// The markers of the layout read again: its start and its timing lines,
// in force only when complete. With `report` the user is told what was
// found or what is missing.
void ApplyLayoutMarkers(bool report);
// The track's own start and timing lines again.
void ResetLayoutMarkers();
// "data\layout\<track>_*.lyt": the layouts of the current track.
void MakeLayoutPattern(char* out, size_t size);

// 0 ordinary, 1 start position, 2 finish, 3-5 split lines.
int GetLayoutMarkerKind(const LayoutObject& object);
bool LayoutHasMarkerKind(int kind);
bool LayoutHasStartPosition();

}  // namespace qov
