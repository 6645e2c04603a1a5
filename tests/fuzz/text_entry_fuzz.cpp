// seeds: none
// The text entry field over an initial coded text and a run of keys, with the
// clipboard holding outside text: the field never holds more than its
// maximum length allows and its coded text stays terminated inside it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/input_state.h"
#include "platform/clipboard.h"
#include "ui/text_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qov;
  if (size < 3) return 0;
  static FakeClipboard clipboard;
  SetFakeClipboard(&clipboard);
  int maxLength = data[0];
  int mode = data[1] % 3;
  bool withInitial = (data[1] & 0x80) != 0;
  int fixed = static_cast<int8_t>(data[2]);
  data += 3;
  size -= 3;
  // The initial text runs to the first zero byte, the clipboard's text to the
  // second; the rest are keys.
  const uint8_t* zero = static_cast<const uint8_t*>(memchr(data, 0, size));
  std::string initial(reinterpret_cast<const char*>(data), zero ? size_t(zero - data) : size);
  size_t used = zero ? initial.size() + 1 : size;
  const uint8_t* rest = data + used;
  size_t restSize = size - used;
  const uint8_t* second = static_cast<const uint8_t*>(memchr(rest, 0, restSize));
  size_t clipLength = second ? size_t(second - rest) : restSize;
  clipboard.holdsText = true;
  clipboard.utf8.assign(reinterpret_cast<const char*>(rest), clipLength);
  rest += second ? clipLength + 1 : clipLength;
  restSize -= second ? clipLength + 1 : clipLength;

  TextEntryField field;
  field.Init(maxLength, withInitial ? initial.c_str() : nullptr, fixed, mode);
  for (size_t i = 0; i + 1 < restSize; i += 2) {
    CtrlHeld = rest[i] & 1;
    int key = rest[i] & 2 ? 256 + rest[i + 1] % 16 : rest[i + 1];
    field.HandleKey(key);
    if (strlen(field.text) >= size_t(field.maxLength) || field.Length() >= field.maxLength ||
        field.cursor < 0 || field.cursor > field.Length()) {
      __builtin_trap();
    }
  }
  field.Trim();
  CtrlHeld = 0;

  char plain[ENTRY_CELLS + 1];
  EntryCell cells[ENTRY_CELLS + 1];
  DecodeCodedText(cells, plain, ENTRY_CELLS, initial.c_str(), 0);
  DecodeCodedText(nullptr, plain, ENTRY_CELLS, initial.c_str(), 0);
  return 0;
}
