// What a line typed into the chat box, or sent by a stored-message key,
// does: chat commands and messages to the other players belong to the
// multiplayer code above the interface, which installs the handler. Until a
// handler is installed a line does nothing.
#pragma once

namespace qov {

using ChatLineHandler = void (*)(const char* line);
void SetChatLineHandler(ChatLineHandler handler);
void ProcessChatLine(const char* line);

}  // namespace qov
