/*
 * Passes each line to the one installed handler, with the caller's source and rights unless a
 * living override replaces both.
 */
#include "ui/chat_line.h"

namespace qov {

namespace {
ChatLineHandler chatLineHandler = nullptr;
int overrideSource = -1;
int overrideAuthenticated = 0;
}  // namespace

void SetChatLineHandler(ChatLineHandler handler) { chatLineHandler = handler; }

void ProcessChatLine(const char* line, int source, int authenticated) {
  // -1 stands for no override, so CHAT_FROM_USER, which is 0, can itself be forced.
  if (overrideSource >= 0) {
    source = overrideSource;
    authenticated = overrideAuthenticated;
  }
  if (chatLineHandler && line) chatLineHandler(line, source, authenticated);
}

ChatLineSourceOverride::ChatLineSourceOverride(int source, int authenticated)
    : savedSource(overrideSource), savedAuthenticated(overrideAuthenticated) {
  overrideSource = source;
  overrideAuthenticated = authenticated;
}

// Puts back what the constructor found, so nested overrides must end in reverse order.
ChatLineSourceOverride::~ChatLineSourceOverride() {
  overrideSource = savedSource;
  overrideAuthenticated = savedAuthenticated;
}

}  // namespace qov
