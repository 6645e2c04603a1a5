// seeds: data/misc/drv.nam
// The stored chat messages data\misc\fkeys.msg (its magic is the AI names
// file's): whatever it holds, every slot ends within its field, and what
// was read is saved and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "session/stored_messages.h"
#include "tests/fuzz/fuzz_support.h"

using namespace qov;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterWorkFolder();
  memset(StoredMessages, 0, sizeof StoredMessages);
  fuzz::WriteInput("data\\misc\\fkeys.msg", data, size);
  LoadQuickMessages("data\\misc\\fkeys.msg");
  char read[STORED_MESSAGE_COUNT][STORED_MESSAGE_BYTES];
  for (int i = 0; i < STORED_MESSAGE_COUNT; ++i) {
    QOV_FUZZ_CHECK(memchr(StoredMessages[i], 0, STORED_MESSAGE_BYTES));
    memcpy(read[i], StoredMessages[i], STORED_MESSAGE_BYTES);
  }
  QOV_FUZZ_CHECK(SaveQuickMessages("data\\misc\\fkeys.msg"));
  memset(StoredMessages, 0, sizeof StoredMessages);
  LoadQuickMessages("data\\misc\\fkeys.msg");
  for (int i = 0; i < STORED_MESSAGE_COUNT; ++i) QOV_FUZZ_CHECK(strcmp(read[i], StoredMessages[i]) == 0);
  return 0;
}
