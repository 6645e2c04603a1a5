// seeds: none
// The position packet (68 bytes) as a remote car applies it. The first two
// input bytes give the packet's age in steps (signed), the third chooses
// the run mode and whether full physics is forced, the rest is the packet
// (cut or zero-filled to 68 bytes). The gear field's 16 values meet a car
// of at most eight gear positions, axes and speeds may be anything, and an
// old packet may ask for a hundred catch-up steps: the car keeps its gear
// in range, its motion finite, and the steps caught up within a frame stay
// within the frame's budget.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "car/car_packets.h"
#include "core/config.h"
#include "core/start_options.h"
#include "tests/fuzz/fuzz_car.h"

using namespace qov;
using namespace qov::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  Race& race = FreshRace();
  Car& remote = *race.players[0].car;
  const int age = static_cast<int16_t>(data[0] | data[1] << 8);
  RunMode = (data[2] & 1) ? RUN_GAME : RUN_INVISIBLE;
  MpSpeedupOpt = (data[2] >> 1) & 1;
  const int force = (data[2] >> 2) & 1;
  std::vector<uint8_t> packet(POSITION_PACKET_SIZE, 0);
  memcpy(packet.data(), data + 3, std::min(size - 3, POSITION_PACKET_SIZE));
  remote.stepCounter = 5000;
  ++FrameNumber;
  remote.ReadPositionPacket(packet.data(), remote.stepCounter - age, force);
  CheckCar(remote);
  // A second packet in the same frame, and the steps after it.
  remote.ReadPositionPacket(packet.data(), remote.stepCounter - age, force);
  for (int k = 0; k < 3; ++k) {
    ++remote.stepCounter;
    remote.ExtrapolateRemote();
  }
  CheckCar(remote);
  return 0;
}
