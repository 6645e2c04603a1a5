// The outside-program link of the Karvo targets: the link opened on a free
// loopback port, a client registered from 127.0.0.1 without an admin
// password (so without the host's rights), and the chat lines it ends up
// typing watched: every one must come as the outside program's, without
// rights, and end within the packet's text field.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/config.h"
#include "core/frame_clock.h"
#include "core/little_endian.h"
#include "core/start_options.h"
#include "karvo/karvo.h"
#include "platform/net_socket.h"
#include "session/chat_commands.h"
#include "net/frame_stream.h"
#include "tests/fuzz/fuzz_race.h"
#include "tests/fuzz/fuzz_support.h"
#include "core/car_tables.h"
#include "ui/chat_line.h"

namespace qov::fuzz {

constexpr uint16_t KARVO_CLIENT_PORT = 5000;

inline uint32_t ClientAddress() { return LoopbackAddress(); }

// A stranger: an address other than the registered one.
inline uint32_t StrangerAddress() {
  uint32_t a = 0;
  ParseIPv4("10.0.0.9", a);
  return a;
}

inline int linesSeen = 0;

inline void CheckOutsideLine(const char* line, int source, int authenticated) {
  QOV_FUZZ_CHECK(source == CHAT_FROM_OUTSIDE);
  QOV_FUZZ_CHECK(authenticated == 0);
  QOV_FUZZ_CHECK(memchr(line, 0, 64));
  ++linesSeen;
  // The line goes on as the program handles it.
  HandleChatLine(line, source, authenticated);
}

// The link open and a client registered with `flags` (no password).
inline void RegisterClient(int flags) {
  GameAdmin[0] = 0;
  // The settings' defaults where the target loads no cfg.txt.
  static const bool defaults = (DrumelDelay = 1, EditorFov = 60.0f, true);
  (void)defaults;
  if (Karvo::LinkState() == KS_CLOSED) {
    // Any free port: the targets run side by side.
    snprintf(KarvoPort, sizeof KarvoPort, "0");
    QOV_FUZZ_CHECK(Karvo::Initialise() == 1);
  }
  uint8_t isi[KARVO_ISI_SIZE] = {'I', 'S', 'I', 0};
  isi[6] = static_cast<uint8_t>(flags);
  Karvo::HandleDatagram(isi, sizeof isi, ClientAddress(), KARVO_CLIENT_PORT);
  QOV_FUZZ_CHECK(Karvo::LinkState() == KS_CONNECTED);
  QOV_FUZZ_CHECK(!Karvo::IsAuthenticated());
  SetChatLineHandler(CheckOutsideLine);
}

// A race of two players in sample cars running on the sample track, and a
// client registered for race events.
inline void StartRaceWithClient(Screen& owner) {
  static const bool ready = (LoadSampleTrack(), true);
  (void)ready;
  StartSampleRace(owner, 2, CarCodes[0], [] { UserTableCount = 2; });
  RegisterClient(ISF_EVENTS);
}

// The first byte picks one of two packets (even: the first), the rest
// fills it after its tag; its size.
inline int PickPacket(const uint8_t* data, size_t size, const char* even, int evenSize, const char* odd, int oddSize,
                      uint8_t* out) {
  const bool second = data[0] & 1;
  const int packetSize = second ? oddSize : evenSize;
  memset(out, 0, static_cast<size_t>(packetSize));
  memcpy(out, second ? odd : even, 3);
  const size_t body = size - 1 < static_cast<size_t>(packetSize - 4) ? size - 1 : static_cast<size_t>(packetSize - 4);
  memcpy(out + 4, data + 1, body);
  return packetSize;
}

// What no packet may leave behind, whatever it asked for.
inline void CheckLinkInvariants() {
  QOV_FUZZ_CHECK(Karvo::LinkState() == KS_LISTENING || Karvo::LinkState() == KS_CONNECTED);
  QOV_FUZZ_CHECK(!Karvo::IsAuthenticated());
  QOV_FUZZ_CHECK(Paused == 0 || Paused == 1);
  QOV_FUZZ_CHECK(FrameGameMs >= 0 && FrameGameMs <= 10000);
  QOV_FUZZ_CHECK(DrumelDelay >= 1 && DrumelDelay <= 100);
  QOV_FUZZ_CHECK(DrumelMode >= 0 && DrumelMode <= 3);
}

}  // namespace qov::fuzz
