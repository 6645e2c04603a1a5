// seeds: none
// ci-runs: 5000
// What the outside-program watcher makes of any datagram that reaches its
// port: one line, read within the datagram's bytes; it is taken as
// reliable (and its last two bytes acknowledged) only when its tag and
// size are those of a reliable packet of the link.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "tools/karvo_watch/karvo_watch.h"

namespace {

struct Reliable {
  const char* tag;
  size_t size;
};
// The link's reliable packets and their sizes.
const Reliable RELIABLE[] = {{"NCN", 60}, {"CNL", 56}, {"CPR", 88}, {"NPL", 100}, {"PLP", 60},
                             {"PLL", 60}, {"CLR", 8},  {"REO", 64}, {"RST", 20},  {"REN", 8},
                             {"LAP", 92}, {"SP1", 12}, {"SP2", 12}, {"SP3", 12},  {"RES", 108}};

bool IsReliable(const uint8_t* p, size_t size) {
  if (size < 4) return false;
  for (const Reliable& r : RELIABLE) {
    if (size == r.size && memcmp(p, r.tag, 4) == 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 512) return 0;
  // A buffer of exactly the datagram's size: a read past it is caught.
  std::vector<uint8_t> datagram(data, data + size);
  bool reliable = true;
  uint16_t sequence = 1;
  const std::string line =
      qov::watch::DescribePacket(datagram.data(), static_cast<int>(size), reliable, sequence);
  QOV_FUZZ_CHECK(!line.empty());
  QOV_FUZZ_CHECK(line.find('\n') == std::string::npos);
  QOV_FUZZ_CHECK(reliable == IsReliable(datagram.data(), size));
  if (reliable) {
    QOV_FUZZ_CHECK(sequence == static_cast<uint16_t>(datagram[size - 2] | datagram[size - 1] << 8));
  } else {
    QOV_FUZZ_CHECK(sequence == 0);
  }
  return 0;
}
