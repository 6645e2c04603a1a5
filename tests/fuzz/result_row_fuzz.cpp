// seeds: none
// A result row of 52 bytes as results packets and multiplayer replays
// carry it: any bytes read into a row whose name ends within its field and
// that packs back to the same bytes, but for the name's last byte and the
// two zero bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "session/race.h"
#include "tests/fuzz/fuzz_support.h"

using namespace qov;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size != RaceResult::SIZE) return 0;
  RaceResult row;
  row.Unpack(data);
  QOV_FUZZ_CHECK(memchr(row.name, 0, sizeof row.name));
  uint8_t back[RaceResult::SIZE];
  row.Pack(back);
  QOV_FUZZ_CHECK(memcmp(back, data, 31) == 0 && back[31] == 0);
  QOV_FUZZ_CHECK(memcmp(back + 32, data + 32, 10) == 0);
  QOV_FUZZ_CHECK(back[42] == 0 && back[43] == 0);
  QOV_FUZZ_CHECK(memcmp(back + 44, data + 44, 8) == 0);
  return 0;
}
