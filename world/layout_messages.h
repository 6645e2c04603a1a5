// The layout's game packets: the host's edits (45), the layout sent in
// blocks of 16 records (46), the race length that goes with it (28) and a
// guest's answer to each block (23). Every computer applies the edits and
// blocks when the frame's packets are played, the host's own included.
#pragma once
#include <cstddef>
#include <cstdint>

#include "net/game_packets.h"
#include "world/layout.h"

namespace qov {


constexpr size_t LAYOUT_EDIT_BYTES = 12;
constexpr size_t LAYOUT_BLOCK_BYTES = 132;
constexpr size_t LAYOUT_HEADER_BYTES = 4;
constexpr size_t LAYOUT_RECEIVED_BYTES = 4;
constexpr int LAYOUT_BLOCK_RECORDS = 16;
constexpr size_t LAYOUT_RECORD_BYTES = 8;

// Layout edit actions.
enum { LAYOUT_EDIT_ADD = 0, LAYOUT_EDIT_REMOVE = 1, LAYOUT_EDIT_CLEAR = 2 };

// The 8 bytes of a record, little-endian, as files and packets hold it.
void PutLayoutRecord(const LayoutRecord& record, uint8_t* out);
LayoutRecord GetLayoutRecord(const uint8_t* in);

// Message 45 with an action and its record (zero for a clear).
void MakeLayoutEdit(uint8_t out[LAYOUT_EDIT_BYTES], int action, const LayoutRecord& record);

// Applies message 45. Only the host (user 0) edits the layout; a packet of
// another length or user, or an unknown action, changes nothing. Answers 1
// when the layout changed.
int ApplyLayoutEdit(const uint8_t* packet, size_t length, int fromUser);
// Adds the records of message 46 from the host; the record count is held
// to 16 and to the records the packet holds. With `reply` the guest
// answers with message 23. Answers the number of objects added.
int ReceiveLayoutObjects(const uint8_t* packet, size_t length, int fromUser, bool reply);
// Message 46 of the world's layout objects from the `first` (0 the oldest,
// in the order they were added): up to 16 records, unused ones zero, byte 2
// set on the block that holds the last. Answers the records put in.
int MakeLayoutBlock(int first, uint8_t out[LAYOUT_BLOCK_BYTES]);

// The host starts sending "data\layout\<name>.lyt": message 45 clearing
// the layout and message 28 with its race length are queued at once, the
// records then go out one block per SendLayoutChunk. Mode 0 marks the
// layout as a lesson's. False when the file cannot be opened.
bool LoadLayout(const char* name, int mode);
// Queues the next block of the layout being sent and sends the frame at
// once; false when nothing is left to send.
bool SendLayoutChunk();
// Queues message 45 clearing the layout.
void SendLayoutClear();
// Records of the layout being sent that are still to go.
int LayoutRecordsToSend();

}  // namespace qov
