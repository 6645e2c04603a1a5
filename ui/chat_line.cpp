#include "ui/chat_line.h"

namespace qov {

namespace {
ChatLineHandler chatLineHandler = nullptr;
}  // namespace

void SetChatLineHandler(ChatLineHandler handler) { chatLineHandler = handler; }

void ProcessChatLine(const char* line, int source, int authenticated) {
  if (chatLineHandler && line) chatLineHandler(line, source, authenticated);
}

}  // namespace qov
