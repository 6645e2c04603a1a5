/*
 * Carries the layout between the host, its guests and the world as packets. Sending from a file
 * takes two steps: LoadLayout opens it, queues a clear and the race length, and leaves it open in
 * `transfer`; SendLayoutChunk then queues one block per call until no record is left.
 * MakeLayoutBlock fills the same kind of block from the world's objects instead. On the receiving
 * side ApplyLayoutEdit makes single changes and ReceiveLayoutObjects adds whole blocks, with
 * `bodiesPending` carrying the need for a body rebuild from one block to the next.
 */
#include "world/layout_messages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/data_file.h"
#include "platform/files.h"
#include "sound/sound_services.h"
#include "world/layout_object.h"
#include "world/physics_world.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {

namespace {

// The layout file being sent to the guests.
struct LayoutTransfer {
  // Stays open from LoadLayout until the chunk that brings `left` to 0; `version` is kept because
  // ReadLayoutObject needs it for each record.
  DataFile file;
  int version = 0;
  int left = 0;  // records still to send
};
LayoutTransfer transfer;

// Bodies were asked for by a block of the layout being received: the last
// block builds them, whichever block asked.
bool bodiesPending = false;

// The host is user 0.
constexpr int HOST_USER = 0;

// Low byte first. Negative values keep their two's complement bits: -2 is written as 254, 255.
void PutShort(uint8_t* out, int v) {
  out[0] = static_cast<uint8_t>(v & 255);
  out[1] = static_cast<uint8_t>((v >> 8) & 255);
}

// The cast to int16_t brings the sign back: 254, 255 gives 0xFFFE, which is -2.
int GetShort(const uint8_t* in) { return static_cast<int16_t>(static_cast<uint16_t>(in[0] | in[1] << 8)); }

// The layout object whose packed record is the same, byte for byte.
int FindLayoutObject(const TrackWorld& world, const LayoutRecord& record) {
  // The user's layout fills the last slots of the object list: with 100 objects, 8 of them in the
  // layout, the search starts at 92 and leaves the world file's own objects alone.
  const int first = world.objectCount - world.layoutObjectCount;
  for (int i = first; i < world.objectCount; ++i) {
    if (world.objects[i]->GetType() != WOT_LAYOUT) continue;
    // Positions match in packed steps, not in full precision; among equal records the first one
    // found is taken.
    if (PackLayoutObject(*static_cast<const LayoutObject*>(world.objects[i])) == record) return i;
  }
  return -1;
}

void PutPlayerCarsBack() {
  if (CurrentPhysicsWorld) CurrentPhysicsWorld->AddPlayerCars();
}

// Unlike the records of a block, a single edit is tested for overlap and has its markers applied
// at once.
void AddEditedObject(TrackWorld& world, const LayoutRecord& record) {
  int bodies = 0;
  if (AddLayoutObject(record, true, true, &bodies)) {
    if (bodies) world.RebuildLayoutBodies();
    return;
  }
  // A guest's refusals are the host's business.
  if (!WorldIsMultiplayerGuest()) WorldPlaySample(SAMPLE_INVALID_KEY, 0.5f, 0.5f);
}

void RemoveEditedObject(TrackWorld& world, const LayoutRecord& record) {
  const int index = FindLayoutObject(world, record);
  if (index < 0) return;
  // Bodies go before the object does, since the body grid points at layout objects; both are built
  // again from the shortened list.
  world.ReleaseLayoutBodies();
  if (CurrentPhysicsWorld) CurrentPhysicsWorld->Clear();
  world.RemoveObject(index);
  // RemoveObject lowers only objectCount. Without this step 100 objects with 8 in the layout would
  // become 99 with 8, and the layout would seem to start at 91, one slot too early.
  world.layoutObjectCount--;
  world.BuildLayoutBodies();
  PutPlayerCarsBack();
}

void ClearEditedLayout(TrackWorld& world) {
  // A host starts every layout it sends with a clear.
  bodiesPending = false;
  world.ClearLayout();
  ApplyLayoutMarkers(false);
  WorldClearRaceResults();
  // ClearLayout has released every body, but the world file's own layout objects remain and need
  // theirs again.
  world.BuildLayoutBodies();
  PutPlayerCarsBack();
}

}  // namespace

void PutLayoutRecord(const LayoutRecord& r, uint8_t* out) {
  PutShort(out, r.x);
  PutShort(out + 2, r.y);
  // A negative height survives the unsigned byte: -4 (1 m below zero) travels as 252 and
  // GetLayoutRecord casts it back.
  out[4] = static_cast<uint8_t>(r.z);
  out[5] = r.flags;
  out[6] = r.index;
  out[7] = r.heading;
}

LayoutRecord GetLayoutRecord(const uint8_t* in) {
  LayoutRecord r;
  r.x = static_cast<int16_t>(GetShort(in));
  r.y = static_cast<int16_t>(GetShort(in + 2));
  r.z = static_cast<int8_t>(in[4]);
  r.flags = in[5];
  r.index = in[6];
  r.heading = in[7];
  return r;
}

// Bytes 2 and 3 stay zero; the record starts at byte 4, where ApplyLayoutEdit reads it.
void MakeLayoutEdit(uint8_t out[LAYOUT_EDIT_BYTES], int action, const LayoutRecord& record) {
  memset(out, 0, LAYOUT_EDIT_BYTES);
  out[0] = MPT_LAYOUT_EDIT;
  out[1] = static_cast<uint8_t>(action);
  PutLayoutRecord(record, out + 4);
}

int ApplyLayoutEdit(const uint8_t* packet, size_t length, int fromUser) {
  TrackWorld* world = CurrentWorld;
  if (!world || !packet || length != LAYOUT_EDIT_BYTES || packet[0] != MPT_LAYOUT_EDIT || fromUser != HOST_USER) {
    return 0;
  }
  const LayoutRecord record = GetLayoutRecord(packet + 4);
  // Comparing counts tells whether the edit took effect: a refused add or a remove without a match
  // answers 0. A clear answers 1 even when the layout was already empty.
  const int before = world->layoutObjectCount;
  switch (packet[1]) {
    case LAYOUT_EDIT_ADD:
      AddEditedObject(*world, record);
      return world->layoutObjectCount != before;
    case LAYOUT_EDIT_REMOVE:
      RemoveEditedObject(*world, record);
      return world->layoutObjectCount != before;
    case LAYOUT_EDIT_CLEAR:
      ClearEditedLayout(*world);
      return 1;
    default:
      return 0;
  }
}

int ReceiveLayoutObjects(const uint8_t* packet, size_t length, int fromUser, bool reply) {
  if (!packet || length < 4 || packet[0] != MPT_LAYOUT_BLOCK || fromUser != HOST_USER) return 0;
  // The count comes from another computer: no more records than the
  // message has room for, and than it carries.
  const size_t carried = (length - 4) / LAYOUT_RECORD_BYTES;
  // The smallest of three limits holds: a 44-byte message that claims 20 records carries (44 - 4)
  // / 8 = 5, so 5 are read.
  const int count = static_cast<int>(std::min<size_t>({packet[1], LAYOUT_BLOCK_RECORDS, carried}));
  const bool last = packet[2] != 0;
  int added = 0, bodies = 0;
  for (int k = 0; k < count; ++k) {
    added += AddLayoutObject(GetLayoutRecord(packet + 4 + LAYOUT_RECORD_BYTES * static_cast<size_t>(k)), false, false,
                             &bodies);
  }
  bodiesPending = bodiesPending || bodies != 0;
  if (last) {
    // One rebuild serves the whole layout, however many blocks it came in; the flag is dropped
    // afterwards even when there is no physics world to rebuild for.
    if (bodiesPending && CurrentPhysicsWorld && CurrentWorld) CurrentWorld->RebuildLayoutBodies();
    bodiesPending = false;
  }
  if (reply) {
    const uint8_t answer[LAYOUT_RECEIVED_BYTES] = {MPT_TRACK_LOADED, 0, 0, 0};
    WorldSendToHost(answer, sizeof answer);
  }
  return added;
}

// With 20 objects, `first` 0 gives 16 records and `first` 16 gives 4 with byte 2 set. No world, or
// a `first` past the end, gives an empty block that is also marked as the last.
int MakeLayoutBlock(int first, uint8_t out[LAYOUT_BLOCK_BYTES]) {
  memset(out, 0, LAYOUT_BLOCK_BYTES);
  out[0] = MPT_LAYOUT_BLOCK;
  const TrackWorld* world = CurrentWorld;
  const int count = world ? world->layoutObjectCount : 0;
  if (first < 0) first = 0;
  const int n = std::max(0, std::min(LAYOUT_BLOCK_RECORDS, count - first));
  const int base = world ? world->objectCount - world->layoutObjectCount : 0;
  for (int k = 0; k < n; ++k) {
    const WorldObject* object = world->objects[base + first + k];
    LayoutRecord record;
    // Another type of object leaves a zero record in its slot, so the later records keep their
    // places.
    if (object->GetType() == WOT_LAYOUT) record = PackLayoutObject(*static_cast<const LayoutObject*>(object));
    PutLayoutRecord(record, out + 4 + LAYOUT_RECORD_BYTES * static_cast<size_t>(k));
  }
  out[1] = static_cast<uint8_t>(n);
  if (first + n >= count) out[2] = 1;
  return n;
}

void SendLayoutClear() {
  uint8_t edit[LAYOUT_EDIT_BYTES];
  MakeLayoutEdit(edit, LAYOUT_EDIT_CLEAR, LayoutRecord{});
  WorldQueueGamePacket(edit, sizeof edit);
}

bool LoadLayout(const char* name, int mode) {
  char cleaned[sizeof LayoutName], path[64];
  snprintf(cleaned, sizeof cleaned, "%s", name ? name : "");
  CleanOutsideName(cleaned);
  snprintf(path, sizeof path, "data\\layout\\%s.lyt", cleaned);
  // An earlier transfer is dropped before the open, so a failed open leaves SendLayoutChunk
  // nothing to send. The current layout's name and source change only after the open succeeds.
  transfer.file.Close();
  transfer.left = 0;
  int headerByte = 0;
  if (!transfer.file.Open(nullptr, path, "QOVLYT", &headerByte, &transfer.version, LAYOUT_FILE_VERSION)) return false;
  LayoutSource = mode != 0 ? 1 : 2;
  snprintf(LayoutName, sizeof LayoutName, "%s", cleaned);
  // The clear must be queued ahead of the blocks, because receiving a block only adds objects.
  SendLayoutClear();
  const int count = transfer.file.ReadShort();
  const int raceLength = transfer.file.ReadByte();
  // Read only to step over the byte between the race length and the first record.
  transfer.file.ReadByte();
  uint8_t header[LAYOUT_HEADER_BYTES] = {MPT_LAPS, 0, 0, 0};
  PutShort(header + 2, std::max(raceLength, 1));
  WorldQueueGamePacket(header, sizeof header);
  // A count the file cannot hold sends nothing: the guests keep the empty
  // layout the clear left them.
  if (transfer.file.Overrun() || count <= 0 || static_cast<uint64_t>(count) * LAYOUT_RECORD_BYTES > transfer.file.Remaining()) {
    transfer.file.Close();
    return true;
  }
  transfer.left = count;
  return true;
}

// A file of 40 records goes out as 16, 16 and 8. The call that sends the final 8 still answers
// true; the next one answers false.
bool SendLayoutChunk() {
  if (transfer.left <= 0 || !transfer.file.IsOpen()) return false;
  uint8_t block[LAYOUT_BLOCK_BYTES] = {};
  const int n = std::min(LAYOUT_BLOCK_RECORDS, transfer.left);
  for (int k = 0; k < n; ++k) {
    LayoutRecord record;
    ReadLayoutObject(transfer.file, record, transfer.version);
    PutLayoutRecord(record, block + 4 + LAYOUT_RECORD_BYTES * static_cast<size_t>(k));
  }
  transfer.left -= n;
  block[0] = MPT_LAYOUT_BLOCK;
  block[1] = static_cast<uint8_t>(n);
  if (transfer.left == 0) {
    // Byte 2 tells the receivers to build the bodies that earlier blocks asked for, so it must be
    // set on the final block.
    block[2] = 1;
    transfer.file.Close();
  }
  WorldQueueGamePacket(block, sizeof block);
  WorldUpdateNetwork();
  return true;
}

int LayoutRecordsToSend() { return transfer.left; }

}  // namespace qov
