// The master's rooms seen from the host list: who is in the room, the
// room's chat history, and the last answer about who races on a host.
// Every text from the master is ended within its field before use, and its
// control characters become blanks: they would break the message lines,
// the history and the outside programs' lines.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qov {

struct Screen;

constexpr int ROOM_USERS = 32;
constexpr int ROOM_HISTORY = 60;
constexpr int ROOM_SHOWN_LINES = 15;
constexpr int ROOM_SCROLL_END = ROOM_HISTORY - ROOM_SHOWN_LINES;
constexpr int ROOM_TEXT = 96;
// A host's room shows fewer lines: its host list takes more of the screen.
constexpr int HOST_ROOM_SHOWN_LINES = 7;
constexpr int HOST_ANSWER_ENTRIES = 24;
constexpr int HOST_ANSWER_ROWS = 3;
// A row of up to 8 entries of a 24-character name and its car note.
constexpr int HOST_ANSWER_ROW_TEXT = 8 * 48;
// Car indexes above this are "no car".
constexpr int HOST_ANSWER_LAST_CAR = 17;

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
  RoomHostEntry entries[HOST_ANSWER_ENTRIES];
  int entryCount = 0;
  // The texts of the last Draw: the controls point into them until the
  // frame is drawn.
  char drawnHeader[96] = {};
  char drawnRows[HOST_ANSWER_ROWS][HOST_ANSWER_ROW_TEXT] = {};
  char drawnLines[ROOM_SHOWN_LINES][160] = {};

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
  // Asks the master for the name of MissingNameId(); nothing when every
  // name is known.
  void RequestMissingName() const;
  const char* NameOf(uint32_t id) const;
  // The chat lines shown: 15 (7 in a host's room) less the rows of a host
  // answer (its header line comes on top of the area).
  int ShownLines(bool hostRoom) const;
  // The room's area: the host answer, then the chat history with its
  // scroll bar, from (x0, y0) to x1 in lines `lineHeight` high.
  void Draw(Screen* screen, float x0, float y0, float x1, float lineHeight, bool hostRoom);
};

// The host answer as drawn: its header "%s^8 : %s" and its rows of names
// with their cars and laps; the number of rows (0 without an answer).
int HostAnswerTexts(const RoomChat& chat, char header[96], char rows[HOST_ANSWER_ROWS][HOST_ANSWER_ROW_TEXT]);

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
