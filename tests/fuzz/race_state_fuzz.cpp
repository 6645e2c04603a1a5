// seeds: none
// The race state record (16 bytes) of a car in the initial state of a race
// joined in progress: any bytes give a penalty state the pit rules have a
// row for, and the record the car writes back reads into the same car.
#include <algorithm>
#include <cstring>
#include <vector>

#include "car/car.h"
#include "car/car_packets.h"
#include "tests/fuzz/fuzz_support.h"

using namespace qov;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> record(RACE_STATE_SIZE, 0);
  memcpy(record.data(), data, std::min(size, RACE_STATE_SIZE));
  static Car car;
  car.ReadRaceState(record.data());
  QOV_FUZZ_CHECK(car.penaltyState <= 6);
  uint8_t back[RACE_STATE_SIZE];
  car.WriteRaceState(back);
  Car again;
  again.ReadRaceState(back);
  uint8_t twice[RACE_STATE_SIZE];
  again.WriteRaceState(twice);
  QOV_FUZZ_CHECK(memcmp(back, twice, sizeof back) == 0);
  return 0;
}
