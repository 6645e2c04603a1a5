/*
 * Turns the master's room packets into a user list and a fixed-length chat history, and lays both
 * out as screen controls. HandleRoomChatPacket picks the packet by its length and changes the
 * RoomChat through its methods; Draw later reads that state and formats it into buffers inside the
 * same object. A name comes from the known-user list or is asked of the master, one id at a time:
 * each name reply renames the matching entries and asks for the next missing one. A line takes its
 * name from the user list when it is added, so a user must be in the list at that moment.
 */
#include "net/room_chat.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/car_tables.h"
#include "core/config.h"
#include "core/little_endian.h"
#include "core/user_list.h"
#include "graphics/colours.h"
#include "net/host_list.h"
#include "net/master_link.h"
#include "ui/controls.h"
#include "ui/message_lines.h"
#include "ui/option_rows.h"
#include "ui/text_table.h"

namespace qov {

int RoomSoundsOff = 0;

namespace {

// A text of a fixed field, ended inside it, its control characters
// blanks.
void CopyField(char* out, size_t outSize, const uint8_t* field, size_t fieldSize) {
  // The field may be full, with no zero at its end, so its length is bounded by fieldSize. A
  // 24-byte name copied into char[24] keeps at most 23 characters, while a 96-byte text fits whole
  // into ROOM_TEXT + 1.
  const size_t n = strnlen(reinterpret_cast<const char*>(field), fieldSize);
  const size_t take = n < outSize - 1 ? n : outSize - 1;
  for (size_t i = 0; i < take; ++i) out[i] = field[i] < 32 || field[i] == 127 ? ' ' : static_cast<char>(field[i]);
  out[take] = 0;
}

// Gives nullptr for an id that is not in the user list; callers take that as the sign to ask the
// master.
const char* KnownName(uint32_t id) {
  const KnownUser* u = FindUser(static_cast<int32_t>(id));
  return u ? u->name : nullptr;
}

void RoomSound(int sample) {
  if (!RoomSoundsOff) PlayMessageSample(sample);
}

// The request is type 1 with the id at offset 4, low byte first: 0x01020304 goes out as 04 03 02
// 01. Id 0 sends nothing, which lets RequestMissingName pass on MissingNameId's "none" unchecked.
void AskName(uint32_t id) {
  if (id == 0) return;
  const uint8_t ask[8] = {1, 0, 0, 0, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                          static_cast<uint8_t>(id >> 16), static_cast<uint8_t>(id >> 24)};
  SendToMaster(ask, sizeof ask);
}

}  // namespace

// Assigning a fresh object restores the member defaults, so the scroll goes back to its end and
// not to 0.
void RoomChat::Init() { *this = RoomChat(); }

const char* RoomChat::NameOf(uint32_t id) const {
  for (int i = 0; i < userCount; ++i) {
    if (users[i].id == id) return users[i].name;
  }
  return "";
}

// A full list drops its first entry to make room. The "left" line is added before the removal
// because AddLine looks the name up in the list. A null name leaves the field empty, which is what
// MissingNameId searches for.
void RoomChat::AddUser(uint32_t id, const char* name) {
  if (userCount >= ROOM_USERS) {
    AddLine(users[0].id, ROOM_SERVER_LINE, "left the room");
    RemoveUser(users[0].id);
    // Another entry of that id may have held a later place.
    if (userCount >= ROOM_USERS) {
      for (int i = 1; i < userCount; ++i) users[i - 1] = users[i];
      --userCount;
    }
  }
  RoomUser& u = users[userCount++];
  u = RoomUser();
  u.id = id;
  if (name) snprintf(u.name, sizeof u.name, "%s", name);
}

// Packs the kept users to the front in their order, dropping every entry of the id: ids 5, 7, 5, 9
// without 5 become 7, 9. The freed places are reset.
void RoomChat::RemoveUser(uint32_t id) {
  int kept = 0;
  for (int i = 0; i < userCount; ++i) {
    if (users[i].id != id) users[kept++] = users[i];
  }
  for (int i = kept; i < userCount; ++i) users[i] = RoomUser();
  userCount = kept;
}

// The history is always ROOM_HISTORY long with the newest line last; lines not yet used are empty
// ones at the front.
void RoomChat::AddLine(uint32_t id, int kind, const char* text) {
  for (int i = 1; i < ROOM_HISTORY; ++i) history[i - 1] = history[i];
  RoomLine& line = history[ROOM_HISTORY - 1];
  line = RoomLine();
  line.id = id;
  // Only a chat line can become an action: "/me waves" is stored as "waves" of kind
  // ROOM_ACTION_LINE.
  if (kind == ROOM_CHAT_LINE && strncmp(text, "/me ", 4) == 0) {
    text += 4;
    kind = ROOM_ACTION_LINE;
  }
  line.kind = static_cast<uint8_t>(kind);
  snprintf(line.text, sizeof line.text, "%s", text);
  // The name is copied, so the line keeps it after the user has left. It is empty while the name
  // is unknown, and Rename fills it in later.
  snprintf(line.name, sizeof line.name, "%s", NameOf(id));
  if (kind != ROOM_SERVER_LINE) {
    char shown[160];
    snprintf(shown, sizeof shown, "%s : %s", line.name, line.text);
    ShowMessage(shown, &NamedColours[COLOUR_WHITE], -1);
    ClearMessageLines();
    // No sound for a line under this computer's own account name, compared without regard to case.
    if (strcasecmp(line.name, MasterAccount.userName) != 0) RoomSound(12);
  }
}

// Reads 24 records of 8 bytes from offset 4, up to byte 195, so the packet must be the full 196
// bytes. Records with id 0 are empty and skipped, which packs the used ones at the front of
// entries. answerHost is not in the packet and stays as it was.
void RoomChat::SetHostAnswer(const uint8_t* packet) {
  answerReceived = true;
  answerLaps = packet[1];
  answerMinutes = packet[2];
  entryCount = 0;
  for (int i = 0; i < 24; ++i) {
    const uint8_t* e = packet + 4 + 8 * i;
    const uint32_t id = GetU32(e);
    if (id == 0) continue;
    RoomHostEntry& entry = entries[entryCount++];
    entry = RoomHostEntry();
    entry.id = id;
    entry.car = e[4];
    entry.lap = e[5];
    if (const char* name = KnownName(id)) snprintf(entry.name, sizeof entry.name, "%s", name);
  }
}

void RoomChat::Rename(uint32_t id, const char* name) {
  for (int i = 0; i < userCount; ++i) {
    if (users[i].id == id) snprintf(users[i].name, sizeof users[i].name, "%s", name);
  }
  for (RoomLine& line : history) {
    // Lines with id 0 are the server's own and never get a name.
    if (line.id == id && line.id != 0) snprintf(line.name, sizeof line.name, "%s", name);
  }
  for (int i = 0; i < entryCount; ++i) {
    if (entries[i].id == id) snprintf(entries[i].name, sizeof entries[i].name, "%s", name);
  }
}

void RoomChat::RequestMissingName() const { AskName(MissingNameId()); }

// With 17 entries the answer takes 3 rows, leaving 12 chat lines, or 4 in a host's room.
int RoomChat::ShownLines(bool hostRoom) const {
  int rows = 0, perRow = 0;
  HostAnswerRows(answerReceived ? entryCount : 0, rows, perRow);
  const int lines = (hostRoom ? HOST_ROOM_SHOWN_LINES : ROOM_SHOWN_LINES) - rows;
  return lines > 1 ? lines : 1;
}

uint32_t RoomChat::MissingNameId() const {
  for (int i = 0; i < userCount; ++i) {
    if (!users[i].name[0]) return users[i].id;
  }
  for (int i = 0; i < entryCount; ++i) {
    if (!entries[i].name[0]) return entries[i].id;
  }
  return 0;
}

// Lengths 8, 12 and 32 also need the right type byte in p[0], and give false without it. The
// caller must supply `length` readable bytes.
bool HandleRoomChatPacket(RoomChat& chat, const uint8_t* p, int length) {
  switch (length) {
    case 8: {
      const uint32_t id = GetU32(p + 4);
      if (p[0] == 2) {
        RoomSound(11);
        // The line comes before the removal, while the list still holds the name.
        chat.AddLine(id, ROOM_SERVER_LINE, "left the room");
        chat.RemoveUser(id);
      } else if (p[0] == 3) {
        const char* name = KnownName(id);
        chat.AddUser(id, name);
        if (!name) AskName(id);
        chat.AddLine(id, ROOM_SERVER_LINE, "entered the room");
        RoomSound(13);
      } else {
        return false;
      }
      return true;
    }
    case 12: {
      if (p[0] != 6) return false;
      uint32_t address;
      // The address is copied byte for byte to compare with the host record's, but the port is
      // built low byte first: bytes 39 30 (hex) give 12345.
      memcpy(&address, p + 4, 4);
      const uint16_t port = static_cast<uint16_t>(p[2] | p[3] << 8);
      const char* game = "?";
      for (const HostRecord& h : HostList.all) {
        if (h.address == address && h.port == port && h.name[0]) game = h.name;
      }
      RoomSound(11);
      char line[ROOM_TEXT + 1];
      snprintf(line, sizeof line, p[1] ? "is making her way to %s" : "is making his way to %s", game);
      const uint32_t id = GetU32(p + 8);
      chat.AddLine(id, ROOM_SERVER_LINE, line);
      chat.RemoveUser(id);
      return true;
    }
    case 28:
    case 68:
    case 100: {
      const uint32_t id = GetU32(p);
      char text[ROOM_TEXT + 1];
      CopyField(text, sizeof text, p + 4, static_cast<size_t>(length - 4));
      if (id != 0) {
        chat.AddLine(id, ROOM_CHAT_LINE, text);
      } else {
        // Id 0 marks a message of the server itself, which is translated and shown without a name.
        chat.AddLine(0, ROOM_SERVER_LINE, TranslateMessageText(text));
      }
      return true;
    }
    case 32: {
      if (p[0] != 7) return false;
      const uint32_t id = GetU32(p + 4);
      char name[24];
      CopyField(name, sizeof name, p + 8, 24);
      if (name[0]) {
        if (!FindUser(static_cast<int32_t>(id))) qov::AddUser(static_cast<int32_t>(id), name);
        chat.Rename(id, name);
      }
      // Asks for the next name still missing, so a list of unknown users is filled in reply by
      // reply.
      chat.RequestMissingName();
      return true;
    }
    case 132: {
      // 132 bytes are a 4-byte head and 32 ids; a zero id is an empty place.
      for (int i = 0; i < ROOM_USERS; ++i) {
        const uint32_t id = GetU32(p + 4 + 4 * i);
        if (id) chat.AddUser(id, KnownName(id));
      }
      chat.RequestMissingName();
      char line[64];
      if (chat.userCount < 2) {
        snprintf(line, sizeof line, "Welcome!  You are the first racer in the room");
      } else {
        snprintf(line, sizeof line, "Welcome!  There are %d racers in the room", chat.userCount);
      }
      chat.AddLine(0, ROOM_SERVER_LINE, line);
      return true;
    }
    case 196:
      chat.SetHostAnswer(p);
      chat.RequestMissingName();
      return true;
    default: return false;
  }
}

int BuildRoomChatLine(const char* text, uint8_t out[100]) {
  while (*text == ' ') ++text;
  size_t n = strlen(text);
  while (n > 0 && text[n - 1] == ' ') --n;
  if (n == 0) return 0;
  // One character less than the largest field, so that a zero always follows the text.
  if (n > ROOM_TEXT - 1) n = ROOM_TEXT - 1;
  // Each limit leaves room for the ending zero: 23 characters go in 28 bytes, 24 already need 68,
  // and 64 need 100.
  const int length = n < 24 ? 28 : n < 64 ? 68 : 100;
  memset(out, 0, 100);
  memcpy(out + 4, text, n);
  return length;
}

void HostAnswerRows(int entries, int& rows, int& perRow) {
  if (entries <= 0) {
    rows = perRow = 0;
    return;
  }
  // Both divisions round up, which evens out the rows: 9 entries give 2 rows of 5 and 4, not 8 and
  // 1; 17 give 3 rows of 6, 6 and 5.
  rows = (entries - 1) / 8 + 1;
  perRow = (entries - 1) / rows + 1;
}

namespace {

void Append(char* out, size_t size, const char* text) {
  const size_t used = strnlen(out, size);
  if (used + 1 < size) snprintf(out + used, size - used, "%s", text);
}

// Minutes go before laps. Fixed phrases are returned as literals without touching out, so the
// caller must use the returned pointer.
const char* SessionText(int laps, int minutes, char* out, size_t size) {
  if (minutes == 1) return "qual 1 min";
  if (minutes > 1) {
    snprintf(out, size, "qual %d mins", minutes);
    return out;
  }
  if (laps == 0) return "practice";
  if (laps == 1) return "race 1 lap";
  snprintf(out, size, "race %d laps", laps);
  return out;
}

}  // namespace

int HostAnswerTexts(const RoomChat& chat, char header[96], char rows[HOST_ANSWER_ROWS][HOST_ANSWER_ROW_TEXT]) {
  header[0] = 0;
  for (int r = 0; r < HOST_ANSWER_ROWS; ++r) rows[r][0] = 0;
  if (!chat.answerReceived) return 0;
  char session[24];
  snprintf(header, 96, "%s^8 : %s", chat.answerHost,
           SessionText(chat.answerLaps, chat.answerMinutes, session, sizeof session));
  int rowCount = 0, perRow = 0;
  HostAnswerRows(chat.entryCount, rowCount, perRow);
  for (int i = 0; i < chat.entryCount; ++i) {
    const RoomHostEntry& e = chat.entries[i];
    char* row = rows[i / perRow];
    Append(row, HOST_ANSWER_ROW_TEXT, e.name[0] ? e.name : "?");
    // The car index comes from the master: only the car table's indexes
    // name a car.
    const bool hasCar = e.car <= HOST_ANSWER_LAST_CAR && e.car < CAR_MODEL_COUNT;
    if (hasCar) {
      // Only a race can be finished: in one of 5 laps, an entry on lap 6 gets the ^6 colour.
      // Practice and qualifying keep ^3.
      const bool finished = chat.answerLaps > 0 && chat.answerMinutes == 0 && e.lap > chat.answerLaps;
      char car[32];
      snprintf(car, sizeof car, " ^%c(%s-%c%d)", finished ? '6' : '3', CarCodes[e.car], 'L', e.lap);
      Append(row, HOST_ANSWER_ROW_TEXT, car);
    }
    const bool lastOfRow = (i + 1) % perRow == 0 || i + 1 == chat.entryCount;
    // A car note sets its own colour, so ^8 follows it; a bare name is parted by a comma.
    if (!lastOfRow) Append(row, HOST_ANSWER_ROW_TEXT, hasCar ? "^8 " : ", ");
  }
  return rowCount;
}

void RoomChat::Draw(Screen* screen, float x0, float y0, float x1, float lineHeight, bool hostRoom) {
  float y = y0;
  const int rows = HostAnswerTexts(*this, drawnHeader, drawnRows);
  if (answerReceived) {
    AddControlRaw(nullptr, x0, y, x1, y + lineHeight, 0, drawnHeader, 0, 0, ControlStyle::Label,
                  &NamedColours[COLOUR_PASTEL_YELLOW], nullptr);
    y += lineHeight;
    for (int r = 0; r < rows; ++r, y += lineHeight) {
      AddControlRaw(nullptr, x0 + 0.02f, y, x1, y + lineHeight, 0, drawnRows[r], 0, 0, ControlStyle::Label,
                    &NamedColours[COLOUR_WHITE], nullptr);
    }
  }
  const int shown = ShownLines(hostRoom);
  if (scroll < 0) scroll = 0;
  if (scroll > ROOM_SCROLL_END) scroll = ROOM_SCROLL_END;
  // The window ends where the full 15 lines would end: the newest line
  // stays at the bottom at the end of the scroll.
  const int first = scroll + ROOM_SHOWN_LINES - shown;
  const float textRight = x1 - 0.05f;
  for (int i = 0; i < shown; ++i) {
    const RoomLine& line = history[first + i];
    char* text = drawnLines[i];
    text[0] = 0;
    Colour* colour = &NamedColours[COLOUR_LIGHT_GREY];
    if (line.kind == ROOM_CHAT_LINE) {
      snprintf(text, sizeof drawnLines[i], "^3%s^8 : %s", line.name[0] ? line.name : "?", line.text);
      colour = &NamedColours[COLOUR_WHITE];
    } else if (line.kind == ROOM_ACTION_LINE) {
      snprintf(text, sizeof drawnLines[i], "%s %s", line.name[0] ? line.name : "?", line.text);
      colour = &NamedColours[COLOUR_PASTEL_MAGENTA];
    } else if (line.text[0]) {
      // Without an id the name part is empty and the format has no blank, so the text starts at
      // the left edge.
      snprintf(text, sizeof drawnLines[i], line.id ? "%s %s" : "%s%s", line.id ? (line.name[0] ? line.name : "?") : "",
               line.text);
    }
    if (text[0]) {
      AddControlRaw(nullptr, x0, y, textRight, y + lineHeight, 0, text, 0, 0, ControlStyle::Label, colour, nullptr);
    }
    y += lineHeight;
  }
  // y is now below the last line, so the bar's top is found by going back over the lines shown.
  // The bar gets the full 15 lines, not `shown`, to match the range the scroll is clamped to.
  AddScrollBar(screen, x0, x1 - 0.04f, y - lineHeight * static_cast<float>(shown), x1, y, &scroll, ROOM_SHOWN_LINES,
               ROOM_HISTORY);
}

}  // namespace qov
