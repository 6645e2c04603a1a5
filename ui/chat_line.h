// What a line typed into the chat box, or sent by a stored-message key,
// does: chat commands and messages to the other players belong to the
// session above the interface, which installs the handler. Until a
// handler is installed a line does nothing.
#pragma once

namespace qov {

// Where a line comes from. Lines of the outside program and of the master
// server run with limited rights: they write no files and reach the
// host's own commands only over an authenticated link.
enum ChatLineSource {
  CHAT_FROM_USER = 0,     // the chat box and the stored-message keys
  CHAT_FROM_CONSOLE = 1,  // the dedicated host's console
  CHAT_FROM_OUTSIDE = 2,  // the outside-program link
  CHAT_FROM_MASTER = 3,   // the master server
};

using ChatLineHandler = void (*)(const char* line, int source, int authenticated);
void SetChatLineHandler(ChatLineHandler handler);
void ProcessChatLine(const char* line, int source = CHAT_FROM_USER, int authenticated = 0);

// While one lives, every line processed runs as from `source` with its
// rights: a key the outside program sends may end a line typed into the
// chat box, which must not gain the user's rights by that.
class ChatLineSourceOverride {
 public:
  ChatLineSourceOverride(int source, int authenticated);
  ~ChatLineSourceOverride();
  ChatLineSourceOverride(const ChatLineSourceOverride&) = delete;
  ChatLineSourceOverride& operator=(const ChatLineSourceOverride&) = delete;

 private:
  int savedSource, savedAuthenticated;
};

}  // namespace qov
