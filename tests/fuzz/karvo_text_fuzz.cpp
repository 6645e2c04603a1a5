// seeds: none
// ci-runs: 500
// The client's text packets in a running race: the first byte picks MST
// (even) or MTC (odd), the rest fills the packet after its tag. A text
// that does not end within its field is refused; one that does reaches the
// chat line only as the outside program's, without the host's rights, and
// a message to a user goes to a user that exists as the 68-byte system
// message with its text ending within it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <algorithm>

#include "core/car_tables.h"
#include "net/net_services.h"
#include "platform/clock.h"
#include "session/race.h"
#include "net/frame_stream.h"
#include "tests/fuzz/fuzz_race.h"
#include "tests/fuzz/karvo_fuzz.h"
#include "tests/support/net_watch.h"

using namespace qov;

namespace {

Screen owner;

// The system messages of MTC (the chat line's commands send packets of
// their own).
void CheckControlPacket(int connection, const uint8_t* data, size_t length) {
  if (length < 1 || data[0] != 43) return;
  QOV_FUZZ_CHECK(connection >= 1 && connection < UserCount());
  QOV_FUZZ_CHECK(length == 68);
  QOV_FUZZ_CHECK(memchr(data + 4, 0, 64));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz::StartRaceWithClient(owner);
  testing::WatchControlPackets(CheckControlPacket);
  uint8_t p[KARVO_MTC_SIZE];
  const int packetSize = fuzz::PickPacket(data, size, "MST", KARVO_MST_SIZE, "MTC", KARVO_MTC_SIZE, p);
  const bool mtc = packetSize == KARVO_MTC_SIZE;
  const int before = fuzz::linesSeen;
  // The repeat guard's half second has passed.
  Sleep(1000);
  Karvo::HandleDatagram(p, packetSize, fuzz::ClientAddress(), fuzz::KARVO_CLIENT_PORT);
  if (p[packetSize - 1] != 0 || mtc) QOV_FUZZ_CHECK(fuzz::linesSeen == before);
  // A line may close the link itself (the karvo command); it opens again.
  if (Karvo::LinkState() != KS_CLOSED) fuzz::CheckLinkInvariants();
  testing::WatchControlPackets(nullptr);
  return 0;
}
