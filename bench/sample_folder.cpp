/*
 * Gives the benchmarks one shared temporary folder of generated sample data and loads the sample
 * track from it. Both track functions enter the folder themselves, so their callers need no set-up
 * call. The first entry also builds the lookup tables, before the data is generated; a
 * function-local static remembers the folder and removes it at normal exit.
 */
#include "bench/sample_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "car/tyre_slip_curve.h"
#include "core/crc_tea.h"
#include "core/fixed.h"
#include "graphics/colours.h"
#include "tools/content/content.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov::bench {

namespace {

struct Folder {
  std::string path;
  ~Folder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

void EnterSampleFolder() {
  static Folder folder;
  if (!folder.path.empty()) {
    // Later calls still change directory, in case other code has moved elsewhere since.
    if (chdir(folder.path.c_str()) != 0) abort();
    return;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "qov-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) abort();
  folder.path = pattern;
  BuildSineTables();
  Crc32MakeTable();
  InitTextColours();
  BuildTyreSlipCurves();
  std::string error;
  if (!content::BuildSampleData(".", error)) abort();
}

bool LoadSampleTrack(TrackWorld& world, int wantGraphics) {
  EnterSampleFolder();
  if (!world.Open("DQ1", "DQ", wantGraphics, 0, 1, 0, 0)) return false;
  int result = WORLD_LOAD_MORE;
  // The cap turns a load that never finishes into a false result instead of a hang.
  for (int n = 0; n < 100000 && result == WORLD_LOAD_MORE; ++n) result = world.LoadStep();
  return result == WORLD_LOAD_DONE;
}

TrackWorld& SampleTrackWorld() {
  EnterSampleFolder();
  static TrackWorld* world = [] {
    SetWorldRunMode(0);
    auto* w = new TrackWorld;
    if (!LoadSampleTrack(*w, 0)) abort();
    return w;
  }();
  // Set on every call, since other code may have pointed the global elsewhere or cleared it.
  CurrentWorld = world;
  return *world;
}

}  // namespace qov::bench
