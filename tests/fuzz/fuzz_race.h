// The race targets' sample track: the sample data in the working folder,
// the tables a race needs, and configuration DQ1 loaded once.
#pragma once
#include "core/crc_tea.h"
#include "core/fixed.h"
#include "graphics/colours.h"
#include "tests/fuzz/fuzz_support.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov::fuzz {

inline void LoadSampleTrack() {
  WriteSampleData();
  BuildSineTables();
  Crc32MakeTable();
  InitTextColours();
  static TrackWorld world;
  QOV_FUZZ_CHECK(world.Open("DQ1", "DQ", 0, 0, 1, 0, 0));
  int result = WORLD_LOAD_MORE;
  while (result == WORLD_LOAD_MORE) result = world.LoadStep();
  QOV_FUZZ_CHECK(result == WORLD_LOAD_DONE);
}

}  // namespace qov::fuzz
