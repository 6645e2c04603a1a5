// The system clipboard's text, as Unicode code points: the clipboard holds
// UTF-8 here, and the text fields convert each character through its code
// page. Without a display there is no clipboard: both calls fail and the
// field stays as it is. Tests put an in-memory clipboard behind it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qov {

// False when the clipboard cannot take the text.
bool SetClipboardCodePoints(const std::vector<uint32_t>& text);
// False when the clipboard cannot be read or holds no text.
bool GetClipboardCodePoints(std::vector<uint32_t>* text);

// Stands for the system clipboard while set (null: the system's again).
struct FakeClipboard {
  bool available = true;  // false: every call fails
  bool holdsText = false;
  std::string utf8;
};
void SetFakeClipboard(FakeClipboard* fake);

}  // namespace qov
