#include "ui/chat_line.h"

namespace qov {

namespace {
ChatLineHandler chatLineHandler = nullptr;
}  // namespace

void SetChatLineHandler(ChatLineHandler handler) { chatLineHandler = handler; }

void ProcessChatLine(const char* line) {
  if (chatLineHandler) chatLineHandler(line);
}

}  // namespace qov
