// The chat line: a line typed by the user (the chat box, a stored-message
// key), at the host console, or handed over by the outside program or the
// master server. A line beginning with "/" is a command: those of this
// file are handled here, every other one goes to the host's command
// interpreter; any other line goes out as chat, into the recordings and
// onto the message lines.
#pragma once
#include <cstddef>

#include "ui/chat_line.h"

namespace qov {

// The chat line handler the program installs (ui/chat_line.h).
void HandleChatLine(const char* line, int source, int authenticated);

// A copy of a command line with its secret arguments (the passwords of
// "/pass" and "/admin") replaced by "...", as it is logged and forwarded.
void MaskSecretArguments(const char* line, char* out, size_t size);

// The chat packets' texts of a line: one for a line shorter than 64
// characters, else two, the first its first 63 characters and the second
// the rest, cut to the packet's text field. Answers the count.
constexpr int CHAT_PART_SIZE = 64;
int SplitChatLine(const char* line, char parts[2][CHAT_PART_SIZE]);

// A local network address of the mp command: 127.0.0.1, 10.x.x.x,
// 172.16-31.x.x or 192.168.x.x, 7 to 15 characters.
bool IsLocalNetworkAddress(const char* address);

}  // namespace qov
