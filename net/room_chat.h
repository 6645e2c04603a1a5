// The master's rooms seen from the host list: who is in the room, the
// room's chat history, and the last answer about who races on a host.
// Every text from the master is ended within its field before use.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qov {

constexpr int ROOM_USERS = 32;
constexpr int ROOM_HISTORY = 60;
constexpr int ROOM_SHOWN_LINES = 15;
constexpr int ROOM_SCROLL_END = ROOM_HISTORY - ROOM_SHOWN_LINES;
constexpr int ROOM_TEXT = 96;

// The "Sound" button of the room: no room sounds while set.
extern int RoomSoundsOff;

enum RoomLineKind : uint8_t { ROOM_SERVER_LINE = 0, ROOM_CHAT_LINE = 1, ROOM_ACTION_LINE = 2 };

struct RoomUser {
  uint32_t id = 0;
  char name[24] = {};
};

struct RoomLine {
  uint32_t id = 0;
  uint8_t kind = ROOM_SERVER_LINE;
  char name[24] = {};
  char text[ROOM_TEXT + 1] = {};
};

struct RoomHostEntry {
  uint32_t id = 0;
  uint8_t car = 0;
  uint8_t lap = 0;
  char name[24] = {};
};

struct RoomChat {
  int scroll = ROOM_SCROLL_END;
  RoomUser users[ROOM_USERS];
  int userCount = 0;
  RoomLine history[ROOM_HISTORY];
  bool answerReceived = false;
  char answerHost[32] = {};
  int answerLaps = 0;
  int answerMinutes = 0;
  RoomHostEntry entries[24];
  int entryCount = 0;

  void Init();
  void AddUser(uint32_t id, const char* name);
  void RemoveUser(uint32_t id);
  void AddLine(uint32_t id, int kind, const char* text);
  // The 196-byte answer about a host.
  void SetHostAnswer(const uint8_t* packet);
  void Rename(uint32_t id, const char* name);
  // The id of the first user (or host-answer entry) without a name, 0 when
  // every name is known.
  uint32_t MissingNameId() const;
  const char* NameOf(uint32_t id) const;
};

// Takes one packet of the room by its length; false for a length that is
// no room packet.
bool HandleRoomChatPacket(RoomChat& chat, const uint8_t* payload, int length);

// The chat line as the master takes it: [0 u32][text] padded to 28 bytes
// (text under 24 characters), 68 (under 64) or 100; the length, 0 for an
// empty line.
int BuildRoomChatLine(const char* text, uint8_t out[100]);
// The rows of a host answer of n entries and the entries per row.
void HostAnswerRows(int entries, int& rows, int& perRow);

}  // namespace qov
