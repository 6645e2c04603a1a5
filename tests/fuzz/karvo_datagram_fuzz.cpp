// seeds: none
// Any datagram at the link's socket: the first byte says who sends it (bit
// 0: a stranger's address rather than the registered client's) and whether
// a client registers first (bit 1), the rest is the datagram. A stranger's
// datagram, a registration aside, changes nothing: the client, its wishes
// and rights, the pause and the frame's time stay as they were. Whatever
// the client sends, it gains no rights and the link's and the game's
// values stay in their ranges; the link stays open unless the client's
// own text closes it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/config.h"
#include "core/frame_clock.h"
#include "karvo/karvo.h"
#include "tests/fuzz/karvo_fuzz.h"

using namespace qov;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Paused = 0;
  FrameGameMs = 0;
  if (data[0] & 2) {
    fuzz::RegisterClient(data[0] >> 2);
  } else if (Karvo::LinkState() == KS_CLOSED) {
    fuzz::RegisterClient(0);
  }
  const bool stranger = data[0] & 1;
  const int state = Karvo::LinkState(), flags = Karvo::ClientFlags();
  const uint32_t client = Karvo::ClientAddress();
  const int paused = Paused, frameMs = FrameGameMs;
  const uint8_t* datagram = data + 1;
  const int length = static_cast<int>(size - 1);
  Karvo::HandleDatagram(datagram, length, stranger ? fuzz::StrangerAddress() : fuzz::ClientAddress(),
                        fuzz::KARVO_CLIENT_PORT);
  const bool registration = length == KARVO_ISI_SIZE && datagram[0] == 'I' && datagram[1] == 'S' &&
                            datagram[2] == 'I' && datagram[3] == 0;
  if (stranger && !registration) {
    QOV_FUZZ_CHECK(Karvo::LinkState() == state);
    QOV_FUZZ_CHECK(Karvo::ClientFlags() == flags);
    QOV_FUZZ_CHECK(Karvo::ClientAddress() == client);
    QOV_FUZZ_CHECK(Paused == paused && FrameGameMs == frameMs);
  }
  // The client's own text may close the link (the karvo command, typed as
  // a user types it); the next input opens it again.
  const bool text = !stranger && length >= 4 && datagram[3] == 0 &&
                    (memcmp(datagram, "MST", 3) == 0 || memcmp(datagram, "MTC", 3) == 0);
  if (text && Karvo::LinkState() == KS_CLOSED) return 0;
  fuzz::CheckLinkInvariants();
  Karvo::Poll();
  fuzz::CheckLinkInvariants();
  return 0;
}
