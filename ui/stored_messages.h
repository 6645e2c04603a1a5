// The player's 20 stored chat messages: function keys send them as if they
// were typed into the chat line (so a message may be a slash command), and
// a text entry field inserts them. Kept in data\misc\fkeys.msg.
#pragma once

namespace qov {

struct Screen;

constexpr int STORED_MESSAGE_COUNT = 20;
constexpr int STORED_MESSAGE_BYTES = 64;  // 63 characters and the zero

// Slots 0-7 go with the plain function keys F1-F8, slots 8-19 with the
// modifier and F1-F12.
extern char StoredMessages[STORED_MESSAGE_COUNT][STORED_MESSAGE_BYTES];

// Magic "KWAINM" (shared with the AI names file), versions up to 249.
constexpr int STORED_MESSAGES_VERSION = 249;
// Version 248 kept only the first 16 slots.
constexpr int STORED_MESSAGES_SHORT_VERSION = 248;

// Without a file the defaults fill every slot. A file of version 249 fills
// all 20 slots, one of 248 slots 0-15 (the rest stay as they are); an older,
// newer or short file leaves every slot as it is.
void LoadQuickMessages(const char* path);
// The 20 slots, each ended within its field. False when the file could not
// be created or written (the data file layer names it over `screen`).
bool SaveQuickMessages(const char* path, Screen* screen = nullptr);
// The built-in messages.
void SetDefaultQuickMessages();

}  // namespace qov
