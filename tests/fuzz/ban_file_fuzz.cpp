// seeds: data/misc/bans.ban
// The host's ban list file. What the reader accepts fits the lists (at
// most 44 address bans and 88 name bans, every name ended within its
// field), and written out and read again it is the same list.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "net/ban_list.h"
#include "tests/fuzz/fuzz_support.h"

using namespace qov;

namespace {
uint64_t FixedTime() { return 133000000000000000ull; }

bool SameLists(const BanList& a, const BanList& b) {
  if (a.addressCount != b.addressCount || a.nameCount != b.nameCount) return false;
  for (int i = 0; i < a.addressCount; ++i) {
    if (a.addresses[i].address != b.addresses[i].address || a.addresses[i].stamp != b.addresses[i].stamp) return false;
  }
  for (int i = 0; i < a.nameCount; ++i) {
    if (strcmp(a.names[i].name, b.names[i].name) != 0 || a.names[i].stamp != b.names[i].stamp ||
        a.names[i].hours != b.names[i].hours) {
      return false;
    }
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterWorkFolder();
  SetBanClock(FixedTime);
  BanList list;
  if (!ReadBanImage(data, size, list)) return 0;
  QOV_FUZZ_CHECK(list.addressCount >= 0 && list.addressCount <= MAX_ADDRESS_BANS);
  QOV_FUZZ_CHECK(list.nameCount >= 0 && list.nameCount <= MAX_NAME_BANS);
  for (int i = 0; i < list.nameCount; ++i) QOV_FUZZ_CHECK(memchr(list.names[i].name, 0, sizeof list.names[i].name));
  // The same list through the program's own writer and reader.
  Bans = list;
  SaveBans();
  Bans.Clear();
  const std::vector<uint8_t> file = [] {
    std::vector<uint8_t> bytes;
    FILE* f = OpenFile("data\\misc\\bans.ban", "rb");
    if (!f) return bytes;
    uint8_t buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    return bytes;
  }();
  BanList again;
  QOV_FUZZ_CHECK(ReadBanImage(file.data(), file.size(), again));
  QOV_FUZZ_CHECK(SameLists(list, again));
  return 0;
}
