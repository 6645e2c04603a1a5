// seeds: none
// The condition packet (game packet 2) as a race takes it: the first input
// byte names the connection it arrived on, the rest is the packet at any
// length. Only a car driven elsewhere takes it, and only from its own
// computer or the host; whatever it takes stays within the ranges of the
// car's wheels (a car with fewer than four wheels reads only its own), and
// the packet the car then sends reads back into the same bytes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "car/car_packets.h"
#include "tests/fuzz/fuzz_car.h"

using namespace qov;
using namespace qov::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Race& race = FreshRace();
  const int sender = data[0] % 4;
  Car& remote = *race.players[0].car;
  uint8_t before[CONDITION_PACKET_SIZE];
  remote.WriteConditionPacket(before, 1);
  const bool taken = ReceiveConditionPacket(data + 1, size - 1, sender);
  if (taken) QOV_FUZZ_CHECK(sender == 0 || sender == 1);
  if (!taken) {
    uint8_t after[CONDITION_PACKET_SIZE];
    remote.WriteConditionPacket(after, 1);
    QOV_FUZZ_CHECK(memcmp(before, after, sizeof after) == 0);
  }
  CheckCar(remote);
  CheckCar(*race.players[1].car);
  // Any 52 bytes straight into a two-wheeled car.
  std::vector<uint8_t> packet(CONDITION_PACKET_SIZE, 0);
  memcpy(packet.data(), data + 1, std::min(size - 1, CONDITION_PACKET_SIZE));
  Car& small = *race.players[1].car;
  small.wheels.resize(2);
  small.wheelCount = 2;
  small.ReadConditionPacket(packet.data());
  CheckCar(small);
  uint8_t once[CONDITION_PACKET_SIZE], twice[CONDITION_PACKET_SIZE];
  small.WriteConditionPacket(once, 2);
  small.ReadConditionPacket(once);
  small.WriteConditionPacket(twice, 2);
  QOV_FUZZ_CHECK(memcmp(once, twice, sizeof once) == 0);
  return 0;
}
