#include "ui/stored_messages.h"

#include <cstring>

#include "core/data_file.h"

namespace qov {

char StoredMessages[STORED_MESSAGE_COUNT][STORED_MESSAGE_BYTES];

namespace {

const char MAGIC[] = "KWAINM";

const char* const DEFAULT_MESSAGES[STORED_MESSAGE_COUNT] = {
    ":)", ":-)", "good pass", "good race", "hi", "", "", "/w pb", ":(", ":-O",
    "",   "",    "bye",       "",          "",   "/w wr", "", "", "", "",
};

}  // namespace

void SetDefaultQuickMessages() {
  for (int i = 0; i < STORED_MESSAGE_COUNT; ++i) {
    memset(StoredMessages[i], 0, STORED_MESSAGE_BYTES);
    strncpy(StoredMessages[i], DEFAULT_MESSAGES[i], STORED_MESSAGE_BYTES - 1);
  }
}

void LoadQuickMessages(const char* path) {
  if (!FileExists(path)) {
    SetDefaultQuickMessages();
    return;
  }
  DataFile file;
  int version = 0;
  if (!file.Open(nullptr, path, MAGIC, nullptr, &version, STORED_MESSAGES_VERSION)) return;
  int slots = version == STORED_MESSAGES_VERSION ? STORED_MESSAGE_COUNT
              : version == STORED_MESSAGES_SHORT_VERSION ? 16
                                                         : 0;
  char read[STORED_MESSAGE_COUNT][STORED_MESSAGE_BYTES] = {};
  for (int i = 0; i < slots; ++i) file.ReadBlock(read[i], STORED_MESSAGE_BYTES);
  // A short file is refused whole rather than filling some slots with
  // the zeros of its missing bytes.
  if (file.Overrun()) return;
  for (int i = 0; i < slots; ++i) {
    // A slot is sent as a text and inserted as one: it must end in its field.
    read[i][STORED_MESSAGE_BYTES - 1] = 0;
    memcpy(StoredMessages[i], read[i], STORED_MESSAGE_BYTES);
  }
}

bool SaveQuickMessages(const char* path, Screen* screen) {
  DataFile file;
  if (!file.CreateReplacing(screen, path, MAGIC, 0, STORED_MESSAGES_VERSION)) return false;
  for (const char* slot : StoredMessages) {
    file.WriteString(slot, STORED_MESSAGE_BYTES - 1);
    file.WriteByte(0);
  }
  return file.Close();
}

}  // namespace qov
