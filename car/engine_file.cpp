// The engine block of car definitions and engine files, and the engine's
// lines on the set-up screen.
#include <cstdio>
#include <memory>

#include "car/engine.h"
#include "core/data_file.h"
#include "ui/text_table.h"

namespace qov {

bool Engine::Read(DataFile& file) {
  // Read into a copy so that a short or refused block leaves the engine as
  // it was.
  auto e = std::make_unique<Engine>(*this);
  e->flags = file.ReadInt();
  int optionalCount = 0;
  if (e->flags & ENGINE_SOUND_BYTES) {
    uint8_t bytes[4];
    file.ReadBytes(bytes, 4);
    optionalCount = bytes[0];
  } else {
    e->flags |= ENGINE_SOUND_BYTES;
  }
  e->capacity = file.ReadFloat();
  e->cylinders = file.ReadByte();
  e->layout = file.ReadByte();
  file.ReadShort();
  e->maxBoost = file.ReadFloat();
  e->torqueFactor = file.ReadFloat();
  if (e->flags & ENGINE_SHAPE_FACTORS) {
    e->widthFactor = file.ReadFloat();
    e->revLimitFactor = file.ReadFloat();
  } else {
    e->flags |= ENGINE_SHAPE_FACTORS;
  }
  e->peakSpeedFactor = file.ReadFloat();
  e->inertiaFactor = file.ReadFloat();
  e->ReadSound(file, optionalCount);
  if (file.Overrun()) return false;
  e->BuildSoundTables();
  *this = *e;
  return true;
}

void Engine::ReadSound(DataFile& file, int optionalCount) {
  soundBase = file.ReadFloat();
  for (EngineSoundCurve& c : curves) c.Read(file);
  for (uint16_t& seed : soundSeeds) seed = static_cast<uint16_t>(file.ReadShort() & 0xFFFF);
  for (float& v : soundValues) v = file.ReadFloat();
  soundValue = file.ReadFloat();
  for (float& m : soundMix) m = file.ReadFloat();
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
  if (!file.Open(nullptr, path, "KWENGI", nullptr, &version, ENGINE_FILE_VERSION)) return 0;
  auto scratch = std::make_unique<Engine>();
  scratch->SetDefaults();
  if (!scratch->Read(file)) return 0;
  target.TakeSound(*scratch);
  return 1;
}

void Engine::FormatInfo(char line1[64], char line2[64], char line3[64]) const {
  const char* const* cylinderWords[13] = {&TX_3a_etn_qcyl, &TX_3a_etn_1cyl, &TX_3a_etn_2cyl, &TX_3a_etn_3cyl,
                                          &TX_3a_etn_4cyl, &TX_3a_etn_5cyl, &TX_3a_etn_6cyl, &TX_3a_etn_qcyl,
                                          &TX_3a_etn_8cyl, &TX_3a_etn_qcyl, &TX_3a_etn10cyl, &TX_3a_etn_qcyl,
                                          &TX_3a_etn12cyl};
  const char* turbo = (flags & ENGINE_TURBO) ? TX_3a_trbochrg : "";
  const char* arrangement = "";
  if (cylinders != 1) {
    arrangement = layout == ENGINE_FLAT ? TX_3a_etl_flat : layout == ENGINE_V ? TX_3a_etl_veng : TX_3a_etl_inli;
  }
  const char* count = *cylinderWords[cylinders >= 0 && cylinders <= 12 ? cylinders : 0];
  if (capacity >= 1000.0f) {
    snprintf(line1, 64, TX_3a_engltfmt, static_cast<double>(capacity) * 0.001, turbo, arrangement, count);
  } else {
    snprintf(line1, 64, TX_3a_engccfmt, static_cast<double>(capacity), turbo, arrangement, count);
  }
  const double toRpm = 60.0 / 6.283185307179586;
  snprintf(line2, 64, TX_3a_trqnmlbr, static_cast<double>(maxNetTorque), maxNetTorque / 1.35582,
           maxNetTorqueSpeed * toRpm);
  snprintf(line3, 64, TX_3a_pwrkwbhr, maxPower * 0.001, maxPower * 0.0013413, maxPowerSpeed * toRpm);
}

}  // namespace qov
