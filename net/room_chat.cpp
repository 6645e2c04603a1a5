#include "net/room_chat.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/config.h"
#include "core/little_endian.h"
#include "core/user_list.h"
#include "graphics/colours.h"
#include "net/host_list.h"
#include "net/master_link.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"

namespace qov {

int RoomSoundsOff = 0;

namespace {

// A text of a fixed field, ended inside it.
void CopyField(char* out, size_t outSize, const uint8_t* field, size_t fieldSize) {
  const size_t n = strnlen(reinterpret_cast<const char*>(field), fieldSize);
  const size_t take = n < outSize - 1 ? n : outSize - 1;
  memcpy(out, field, take);
  out[take] = 0;
}

const char* KnownName(uint32_t id) {
  const KnownUser* u = FindUser(static_cast<int32_t>(id));
  return u ? u->name : nullptr;
}

void RoomSound(int sample) {
  if (!RoomSoundsOff) PlayMessageSample(sample);
}

void AskName(uint32_t id) {
  if (id == 0) return;
  const uint8_t ask[8] = {1, 0, 0, 0, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                          static_cast<uint8_t>(id >> 16), static_cast<uint8_t>(id >> 24)};
  SendToMaster(ask, sizeof ask);
}

}  // namespace

void RoomChat::Init() { *this = RoomChat(); }

const char* RoomChat::NameOf(uint32_t id) const {
  for (int i = 0; i < userCount; ++i) {
    if (users[i].id == id) return users[i].name;
  }
  return "";
}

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

void RoomChat::RemoveUser(uint32_t id) {
  int kept = 0;
  for (int i = 0; i < userCount; ++i) {
    if (users[i].id != id) users[kept++] = users[i];
  }
  for (int i = kept; i < userCount; ++i) users[i] = RoomUser();
  userCount = kept;
}

void RoomChat::AddLine(uint32_t id, int kind, const char* text) {
  for (int i = 1; i < ROOM_HISTORY; ++i) history[i - 1] = history[i];
  RoomLine& line = history[ROOM_HISTORY - 1];
  line = RoomLine();
  line.id = id;
  if (kind == ROOM_CHAT_LINE && strncmp(text, "/me ", 4) == 0) {
    text += 4;
    kind = ROOM_ACTION_LINE;
  }
  line.kind = static_cast<uint8_t>(kind);
  snprintf(line.text, sizeof line.text, "%s", text);
  snprintf(line.name, sizeof line.name, "%s", NameOf(id));
  if (kind != ROOM_SERVER_LINE) {
    char shown[160];
    snprintf(shown, sizeof shown, "%s : %s", line.name, line.text);
    ShowMessage(shown, &NamedColours[COLOUR_WHITE], -1);
    ClearMessageLines();
    if (strcasecmp(line.name, MasterAccount.userName) != 0) RoomSound(12);
  }
}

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
    if (line.id == id && line.id != 0) snprintf(line.name, sizeof line.name, "%s", name);
  }
  for (int i = 0; i < entryCount; ++i) {
    if (entries[i].id == id) snprintf(entries[i].name, sizeof entries[i].name, "%s", name);
  }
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

bool HandleRoomChatPacket(RoomChat& chat, const uint8_t* p, int length) {
  switch (length) {
    case 8: {
      const uint32_t id = GetU32(p + 4);
      if (p[0] == 2) {
        RoomSound(11);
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
      AskName(chat.MissingNameId());
      return true;
    }
    case 132: {
      for (int i = 0; i < ROOM_USERS; ++i) {
        const uint32_t id = GetU32(p + 4 + 4 * i);
        if (id) chat.AddUser(id, KnownName(id));
      }
      AskName(chat.MissingNameId());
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
      AskName(chat.MissingNameId());
      return true;
    default: return false;
  }
}

int BuildRoomChatLine(const char* text, uint8_t out[100]) {
  while (*text == ' ') ++text;
  size_t n = strlen(text);
  while (n > 0 && text[n - 1] == ' ') --n;
  if (n == 0) return 0;
  if (n > ROOM_TEXT - 1) n = ROOM_TEXT - 1;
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
  rows = (entries - 1) / 8 + 1;
  perRow = (entries - 1) / rows + 1;
}

}  // namespace qov
