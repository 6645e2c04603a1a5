// The engine block of car definitions and engine files, and the engine's
// lines on the set-up screen.
#include <cstdio>
#include <memory>
#include <string>

#include "car/car_file_report.h"
#include "car/car_limits.h"
#include "car/engine.h"
#include "core/data_file.h"
#include "ui/text_table.h"

namespace qov {

namespace {

// The sound part's values within their ranges, its shapes' points and
// the shapes as sampled.
bool SoundUsable(const Engine& e, LimitCheck& check) {
  using namespace car_limits;
  // The Holds results are not looked at one by one: `check` gathers them, and Ok at the end gives
  // the verdict for the whole sound part.
  check.Holds(e.soundBase, SOUND_LEVEL, "engine sound level");
  for (const EngineSoundCurve& c : e.curves) {
    // Only the points in use are checked, so a curve without points passes.
    for (int i = 0; i < c.pointCount; ++i) {
      check.Holds(c.time[i], SOUND_POINT_TIME, "sound shape time");
      check.Holds(c.value[i], SOUND_POINT_VALUE, "sound shape value");
      check.Holds(c.startSlope[i], SOUND_POINT_SLOPE, "sound shape slope");
      check.Holds(c.endSlope[i], SOUND_POINT_SLOPE, "sound shape slope");
    }
  }
  check.Holds(e.soundValues[0], SOUND_PULSE_SCALE, "sound pulse scale");
  check.Holds(e.soundValues[1], SOUND_PULSE_DIVISOR, "sound pulse divisor");
  check.Holds(e.soundValues[2], SOUND_NOISE_SMOOTHING, "sound noise smoothing");
  check.Holds(e.soundValues[3], SOUND_SPARE_VALUE, "sound value");
  check.Holds(e.soundValue, SOUND_SPARE_VALUE, "sound value");
  for (float m : e.soundMix) check.Holds(m, SOUND_LEVEL, "sound noise level");
  check.Holds(e.optionalSound[0], SOUND_RESONATOR_STIFFNESS, "sound resonator stiffness");
  check.Holds(e.optionalSound[1], SOUND_RESONATOR_MASS, "sound resonator mass");
  check.Holds(e.optionalSound[2], SOUND_RESONATOR_DAMPING, "sound resonator damping");
  check.Holds(e.optionalSound[3], SOUND_OUTPUT_SCALE, "sound output scale");
  return check.Ok();
}

// Needs the samples that BuildSoundTables makes. Points and slopes that are each within range can
// still swing far out between the points, which only the sampled shape shows.
bool SamplesUsable(const Engine& e, LimitCheck& check) {
  for (const EngineSoundCurve& c : e.curves) {
    for (int k = 0; k < c.sampleLength; ++k) {
      if (c.samples[k] > car_limits::SOUND_SAMPLE_LIMIT || c.samples[k] < -car_limits::SOUND_SAMPLE_LIMIT) {
        return check.Fail("a sound shape swings far past full scale");
      }
    }
  }
  return check.Ok();
}

}  // namespace

bool Engine::Read(DataFile& file, std::string* fault) {
  // Read into a copy so that a short or refused block leaves the engine as
  // it was.
  auto e = std::make_unique<Engine>(*this);
  e->flags = file.ReadInt();
  int optionalCount = 0;
  // The first of the four bytes tells whether optional sound values follow; the other three are
  // dropped. Without the flag the count stays 0 and the engine keeps the optional values it had.
  if (e->flags & ENGINE_SOUND_BYTES) {
    uint8_t bytes[4];
    file.ReadBytes(bytes, 4);
    optionalCount = bytes[0];
  } else {
    // Set in either case, so after Read the flag no longer tells what the block carried.
    e->flags |= ENGINE_SOUND_BYTES;
  }
  e->capacity = file.ReadFloat();
  e->cylinders = file.ReadByte();
  e->layout = file.ReadByte();
  // Read and dropped, to bring the file position to the boost.
  file.ReadShort();
  e->maxBoost = file.ReadFloat();
  e->torqueFactor = file.ReadFloat();
  // Without the flag both factors keep the values copied from this engine, 1.0 after SetDefaults.
  if (e->flags & ENGINE_SHAPE_FACTORS) {
    e->widthFactor = file.ReadFloat();
    e->revLimitFactor = file.ReadFloat();
  } else {
    e->flags |= ENGINE_SHAPE_FACTORS;
  }
  e->peakSpeedFactor = file.ReadFloat();
  e->inertiaFactor = file.ReadFloat();
  e->ReadSound(file, optionalCount);
  LimitCheck check(fault);
  // One test after the last read covers the whole block. It comes before the range checks so that
  // a short block is reported as short and not as a bad value.
  if (file.Overrun()) return check.Fail("the engine block is cut short");
  using namespace car_limits;
  // Cylinders and layout are not checked here: ApplyClassLimits clamps the cylinder count to the
  // class, and FormatInfo and GetBlockSize take an unknown layout as inline.
  check.Holds(e->capacity, ENGINE_CAPACITY, "engine capacity");
  check.Holds(e->maxBoost, ENGINE_BOOST, "engine boost");
  check.Holds(e->torqueFactor, ENGINE_TORQUE_FACTOR, "engine torque factor");
  check.Holds(e->widthFactor, ENGINE_WIDTH_FACTOR, "engine width factor");
  check.Holds(e->revLimitFactor, ENGINE_REV_LIMIT_FACTOR, "engine rev limit factor");
  check.Holds(e->peakSpeedFactor, ENGINE_PEAK_SPEED_FACTOR, "engine peak speed factor");
  check.Holds(e->inertiaFactor, ENGINE_INERTIA_FACTOR, "engine inertia factor");
  // The points must pass before the curves are sampled from them.
  if (!SoundUsable(*e, check)) return false;
  e->BuildSoundTables();
  if (!SamplesUsable(*e, check)) return false;
  *this = *e;
  return true;
}

void Engine::ReadSound(DataFile& file, int optionalCount) {
  soundBase = file.ReadFloat();
  for (EngineSoundCurve& c : curves) c.Read(file);
  // The mask keeps the low 16 bits, so a short read as -1 becomes seed 65535.
  for (uint16_t& seed : soundSeeds) seed = static_cast<uint16_t>(file.ReadShort() & 0xFFFF);
  for (float& v : soundValues) v = file.ReadFloat();
  soundValue = file.ReadFloat();
  for (float& m : soundMix) m = file.ReadFloat();
  // A positive count of whatever size reads all four values.
  if (optionalCount > 0) {
    for (float& v : optionalSound) v = file.ReadFloat();
  }
}

void Engine::BuildSoundTables() {
  for (EngineSoundCurve& c : curves) {
    c.SortPoints();
    c.Sample();
  }
}

// Leaves the sound counters, the definition and the running state of this engine alone.
void Engine::TakeSound(const Engine& from) {
  soundBase = from.soundBase;
  for (int i = 0; i < ENGINE_SOUND_CURVES; ++i) curves[i] = from.curves[i];
  for (int i = 0; i < ENGINE_SOUND_SEEDS; ++i) soundSeeds[i] = from.soundSeeds[i];
  for (int i = 0; i < 4; ++i) soundValues[i] = from.soundValues[i];
  soundValue = from.soundValue;
  for (int i = 0; i < 3; ++i) soundMix[i] = from.soundMix[i];
  for (int i = 0; i < 4; ++i) optionalSound[i] = from.optionalSound[i];
}

int Engine::Load(const char* path, Engine& target) {
  DataFile file;
  int version = 0;
  if (!file.Open(nullptr, path, "KWENGI", nullptr, &version, ENGINE_FILE_VERSION)) {
    ReportCarFileFault(file.FailureText(), path);
    return 0;
  }
  auto scratch = std::make_unique<Engine>();
  // Values the file leaves out come from these defaults, not from `target`: without optional sound
  // values the target gets 150, 0.00005, 0.02 and 1.5. The call also draws twelve numbers from the
  // shared generator, even though Read then replaces the seeds.
  scratch->SetDefaults();
  std::string fault;
  if (!scratch->Read(file, &fault)) {
    ReportCarFileFault(TX_3a_corruptf, path, fault.c_str());
    return 0;
  }
  target.TakeSound(*scratch);
  return 1;
}

// The torque and power figures come from the scan in ApplyClassLimits and are 0 before it has run.
// Each line is cut to 63 characters and a terminator.
void Engine::FormatInfo(char line1[64], char line2[64], char line3[64]) const {
  // Indexed by cylinder count; 0, 7, 9 and 11 share one entry. The table holds the addresses of
  // the text pointers, so the text is looked up at each use.
  const char* const* cylinderWords[13] = {&TX_3a_etn_qcyl, &TX_3a_etn_1cyl, &TX_3a_etn_2cyl, &TX_3a_etn_3cyl,
                                          &TX_3a_etn_4cyl, &TX_3a_etn_5cyl, &TX_3a_etn_6cyl, &TX_3a_etn_qcyl,
                                          &TX_3a_etn_8cyl, &TX_3a_etn_qcyl, &TX_3a_etn10cyl, &TX_3a_etn_qcyl,
                                          &TX_3a_etn12cyl};
  const char* turbo = (flags & ENGINE_TURBO) ? TX_3a_trbochrg : "";
  const char* arrangement = "";
  if (cylinders != 1) {
    arrangement = layout == ENGINE_FLAT ? TX_3a_etl_flat : layout == ENGINE_V ? TX_3a_etl_veng : TX_3a_etl_inli;
  }
  // A count outside the table, such as 16, takes entry 0.
  const char* count = *cylinderWords[cylinders >= 0 && cylinders <= 12 ? cylinders : 0];
  // From 1000 cm3 up the size is given in litres: 2800 shows as 2.8, while 999 stays in cm3.
  if (capacity >= 1000.0f) {
    snprintf(line1, 64, TX_3a_engltfmt, static_cast<double>(capacity) * 0.001, turbo, arrangement, count);
  } else {
    snprintf(line1, 64, TX_3a_engccfmt, static_cast<double>(capacity), turbo, arrangement, count);
  }
  const double toRpm = 60.0 / 6.283185307179586;
  // Torque in N m and lb ft: 200 N m is about 147.5 lb ft. The speed goes from rad/s to rpm,
  // 104.72 giving 1000.
  snprintf(line2, 64, TX_3a_trqnmlbr, static_cast<double>(maxNetTorque), maxNetTorque / 1.35582,
           maxNetTorqueSpeed * toRpm);
  // Watts to kW and horsepower: 100000 W gives 100 kW and about 134 hp.
  snprintf(line3, 64, TX_3a_pwrkwbhr, maxPower * 0.001, maxPower * 0.0013413, maxPowerSpeed * toRpm);
}

}  // namespace qov
