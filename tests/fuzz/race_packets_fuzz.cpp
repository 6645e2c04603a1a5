// seeds: none
// The packets about a car that a race takes from other computers: the pit
// stop (60), the penalty (66), the set-up change (67), the wrong-way
// warning (68), a remote car's body damage (57) and the distance report
// (48). The first input byte names the
// connection the packet came from, the rest is the packet at any length;
// its first byte chooses the receiver as the network's dispatcher would. A
// packet from neither the host nor the player's own computer changes
// nothing; a wrong-way warning comes from the host alone; what is taken
// leaves the cars within their ranges and a set-up as its reader clamps it.
#include <cstring>

#include "car/car_packets.h"
#include "tests/fuzz/fuzz_car.h"

using namespace qov;
using namespace qov::fuzz;

namespace {

// Everything about a car that these packets may change.
struct CarState {
  uint8_t condition[CONDITION_PACKET_SIZE];
  uint8_t race[RACE_STATE_SIZE];
  uint8_t setup[CAR_SETUP_SIZE];
  uint8_t wrongWay[4];
  int impacts;
  void Take(const Car& car) {
    car.WriteConditionPacket(condition, 0);
    car.WriteRaceState(race);
    car.setup->Pack(setup);
    memcpy(wrongWay, car.wrongWay, 4);
    impacts = car.impactCount;
  }
  bool operator==(const CarState& o) const { return memcmp(this, &o, sizeof *this) == 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  Race& race = FreshRace();
  const int sender = data[0] % 4;
  const uint8_t* packet = data + 1;
  const size_t length = size - 1;
  CarState before[2];
  for (int i = 0; i < 2; ++i) {
    race.players[i].car->impactCount = 5;
    race.players[i].car->penaltyState = static_cast<uint8_t>(i * 2);
    memset(&before[i], 0, sizeof before[i]);
    before[i].Take(*race.players[i].car);
  }
  bool taken = false;
  switch (packet[0]) {
    case MPT_PIT_STOP:
      taken = ReceivePitStopPacket(packet, length, sender);
      break;
    case MPT_PENALTY:
      taken = ReceivePenaltyPacket(packet, length, sender);
      break;
    case MPT_CAR_SETTINGS:
      taken = ReceiveCarSettingsPacket(packet, length, sender);
      break;
    case MPT_WRONG_WAY:
      taken = ReceiveWrongWayPacket(packet, length, sender);
      if (taken) QOV_FUZZ_CHECK(sender == 0);
      break;
    case MPT_CAR_EVENTS:
      taken = ReceiveCarEventsPacket(packet, length, sender);
      // The dent is made at the car's next step, from any impact listed.
      for (int i = 0; i < 2; ++i) race.players[i].car->CollideFixed(0.01f);
      break;
    case MPT_STATS_REQUEST: {
      int metres = -1, fuel = -1;
      if (ReadDistanceReport(packet, length, metres, fuel)) {
        QOV_FUZZ_CHECK(metres >= 0 && metres <= MAX_REPORT_METRES && fuel >= 0 && fuel <= MAX_REPORT_FUEL);
      }
      break;
    }
    default:
      return 0;
  }
  for (int i = 0; i < 2; ++i) {
    Car& car = *race.players[i].car;
    CheckCar(car);
    CarSetup held = *car.setup;
    held.Validate();
    QOV_FUZZ_CHECK(!CarSetup::Differs(held, *car.setup));
    CarState after;
    memset(&after, 0, sizeof after);
    after.Take(car);
    // The packet named another player, or came from someone who may not
    // speak for this one.
    const bool mayChange = taken && length >= 2 && packet[1] == i + 1;
    if (!mayChange) QOV_FUZZ_CHECK(after == before[i]);
    if (mayChange && packet[0] != MPT_WRONG_WAY) QOV_FUZZ_CHECK(sender == 0 || sender == i + 1);
  }
  return 0;
}
