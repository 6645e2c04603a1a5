/*
 * Carries text between code points and the clipboard as UTF-8. While a fake is set, both calls use
 * it alone and never reach SDL; otherwise they fail unless VideoStarted() holds.
 */
#include "platform/clipboard.h"

#include <SDL.h>

#include "platform/utf8.h"
#include "platform/window.h"

namespace qov {

namespace {

FakeClipboard* fakeClipboard = nullptr;

}  // namespace

void SetFakeClipboard(FakeClipboard* fake) { fakeClipboard = fake; }

bool SetClipboardCodePoints(const std::vector<uint32_t>& text) {
  std::string utf8 = EncodeUtf8(text);
  if (fakeClipboard) {
    if (!fakeClipboard->available) return false;
    fakeClipboard->utf8 = utf8;
    fakeClipboard->holdsText = true;
    return true;
  }
  if (!VideoStarted()) return false;
  return SDL_SetClipboardText(utf8.c_str()) == 0;
}

bool GetClipboardCodePoints(std::vector<uint32_t>* text) {
  if (fakeClipboard) {
    if (!fakeClipboard->available || !fakeClipboard->holdsText) return false;
    *text = DecodeUtf8(fakeClipboard->utf8.c_str());
    return true;
  }
  if (!VideoStarted() || !SDL_HasClipboardText()) return false;
  char* utf8 = SDL_GetClipboardText();
  if (!utf8) return false;
  *text = DecodeUtf8(utf8);
  // SDL allocated this string for the caller, so it goes back through SDL_free once decoded.
  SDL_free(utf8);
  return true;
}

}  // namespace qov
