/*
 * Turns code points into UTF-8 bytes and back; the two directions share no state, and each drops
 * what it cannot convert.
 */
#include "platform/utf8.h"

namespace qov {

std::string EncodeUtf8(const std::vector<uint32_t>& text) {
  std::string out;
  for (uint32_t cp : text) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x110000) {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::vector<uint32_t> DecodeUtf8(const char* utf8) {
  std::vector<uint32_t> out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8 ? utf8 : "");
  while (*p) {
    int extra = *p < 0x80 ? 0 : (*p & 0xE0) == 0xC0 ? 1 : (*p & 0xF0) == 0xE0 ? 2 : (*p & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) {
      ++p;  // a stray continuation byte
      continue;
    }
    // The mask keeps 5, 4 or 3 payload bits for 1, 2 or 3 extra bytes: E2 82 AC gives 2, then
    // 0x82, then 0x20AC.
    uint32_t cp = extra == 0 ? *p : *p & (0x3F >> extra);
    ++p;
    bool ok = true;
    for (int i = 0; i < extra; ++i, ++p) {
      // The terminating zero fails this test too, so a cut-off sequence stops there. The byte that
      // breaks a sequence is not consumed but looked at again: C3 41 yields 'A'.
      if ((*p & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (*p & 0x3F);
    }
    if (ok) out.push_back(cp);
  }
  return out;
}

}  // namespace qov
