// seeds: data/settings/*.set
// A set-up file of any accepted format: the record read is validated, so
// every field lies in its range, and it survives being packed, unpacked
// and written again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "car/car_setup.h"
#include "core/data_file.h"

using namespace qov;

namespace {
void Check(bool ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "check failed: %s\n", what);
  abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DataFile file;
  int version = 0;
  if (!file.OpenImage(data, size, "KWSETT", nullptr, &version, CAR_SETUP_VERSION)) return 0;
  if (version < CAR_SETUP_OLDEST_VERSION) return 0;
  CarSetup s;
  if (!s.Read(file, version)) return 0;
  Check(s.steerLock >= 9 && s.steerLock <= 45, "steering lock");
  Check(s.brakeBalance >= 5 && s.brakeBalance <= 95, "brake balance");
  Check(s.bodyOption <= 16, "body option");
  Check(s.brakeTorque >= 0.0f, "brake torque");
  for (const AxleSetup& a : s.axles) {
    Check(a.compound <= 7 && a.toe <= 18 && a.caster <= 240, "axle bytes");
    Check(a.camber[0] <= 90 && a.camber[1] <= 90 && a.diffType <= 3, "camber and differential");
    Check(a.driveLock >= 10 && a.driveLock <= 80 && a.viscousStep >= 1, "locks");
  }
  uint8_t packed[CAR_SETUP_SIZE];
  s.Pack(packed);
  CarSetup back;
  back.Unpack(packed);
  Check(!CarSetup::Differs(s, back), "pack and unpack");
  CarSetup again = s;
  again.Validate();
  Check(!CarSetup::Differs(s, again), "validation is settled");
  return 0;
}
