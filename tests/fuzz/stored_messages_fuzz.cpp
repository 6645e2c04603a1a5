// seeds: none
// The stored chat messages data\misc\fkeys.msg. An input without the
// file's magic is also tried behind a good header of each version. Whatever
// it holds, every slot ends within its field, and what was read is saved
// and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ui/stored_messages.h"
#include "tests/fuzz/behind_header.h"
#include "tests/fuzz/fuzz_support.h"

using namespace qov;

namespace {

const char PATH[] = "data\\misc\\fkeys.msg";

void LoadOnce(const std::vector<uint8_t>& file) {
  memset(StoredMessages, 0, sizeof StoredMessages);
  fuzz::WriteInput(PATH, file.data(), file.size());
  LoadQuickMessages(PATH);
  char read[STORED_MESSAGE_COUNT][STORED_MESSAGE_BYTES];
  for (int i = 0; i < STORED_MESSAGE_COUNT; ++i) {
    QOV_FUZZ_CHECK(memchr(StoredMessages[i], 0, STORED_MESSAGE_BYTES));
    memcpy(read[i], StoredMessages[i], STORED_MESSAGE_BYTES);
  }
  QOV_FUZZ_CHECK(SaveQuickMessages(PATH));
  memset(StoredMessages, 0, sizeof StoredMessages);
  LoadQuickMessages(PATH);
  for (int i = 0; i < STORED_MESSAGE_COUNT; ++i) QOV_FUZZ_CHECK(strcmp(read[i], StoredMessages[i]) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterWorkFolder();
  LoadOnce(std::vector<uint8_t>(data, data + size));
  if (!fuzz::HasMagic(data, size, "KWAINM")) {
    for (uint8_t version : {248, 249}) LoadOnce(fuzz::BehindHeader("KWAINM", version, data, size));
  }
  return 0;
}
