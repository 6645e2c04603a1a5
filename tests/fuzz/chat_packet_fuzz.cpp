// seeds: none
// The chat packet (game packet 1) from any sender at any length: a packet
// that reads gives a text that ends within its 64 bytes and is the packet's
// text as it was sent.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "session/player_info.h"
#include "tests/fuzz/fuzz_support.h"

using namespace qov;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char text[CHAT_TEXT_SIZE];
  if (!ReadChatPacket(data, size, text)) {
    QOV_FUZZ_CHECK(text[0] == 0);
    return 0;
  }
  QOV_FUZZ_CHECK(size == CHAT_PACKET_SIZE && data[0] == MPT_CHAT);
  size_t length = strlen(text);
  QOV_FUZZ_CHECK(length < CHAT_TEXT_SIZE);
  QOV_FUZZ_CHECK(memcmp(text, data + 4, length) == 0);
  // Sent again, it reads back the same.
  uint8_t again[CHAT_PACKET_SIZE];
  BuildChatPacket(text, again);
  char back[CHAT_TEXT_SIZE];
  QOV_FUZZ_CHECK(ReadChatPacket(again, sizeof again, back) && strcmp(back, text) == 0);
  return 0;
}
