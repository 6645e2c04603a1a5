// Readers of outside input against the files that once made them slow: a
// language file of 16 MB, a world file of materials with huge pattern rows,
// and one whose counts promise lighting lists it does not hold; and the
// sample track, for comparison.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/fixed.h"
#include "platform/files.h"
#include "tools/content/content.h"
#include "tools/content/track_builder.h"
#include "tools/content/world_writer.h"
#include "ui/language.h"
#include "ui/text_table.h"
#include "world/layout_object.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {
namespace {

// One working folder for the whole run, removed at exit.
void EnterBenchFolder() {
  // Each benchmark here calls this first; only the first call does the work, so they can run in
  // any order or alone.
  static bool entered = false;
  if (entered) return;
  entered = true;
  // Static, because the exit handler below reads it. It is constructed before atexit is called, so
  // the handler runs before the string is destroyed.
  static std::string folder = std::filesystem::temp_directory_path().string() + "/qov-bench-XXXXXX";
  // mkdtemp replaces the X's in place, so the string then holds the real folder name. The relative
  // paths used from here on depend on the chdir.
  if (!mkdtemp(folder.data()) || chdir(folder.c_str()) != 0) abort();
  atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  MakeDirectories("data/wld");
  MakeDirectories("data/language");
  BuildSineTables();
  SetWorldRunMode(2);
  WorldLoadBudget = 50;
}

void WriteText(const char* path, const std::string& text) {
  FILE* f = OpenFile(path, "wb");
  if (!f) abort();
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

// Returns 99 when Open fails, else the first LoadStep result that is not WORLD_LOAD_MORE. The
// benchmarks don't check it, so a load that stops with an error is timed too.
int LoadToTheEnd(TrackWorld& world, const char* config, const char* track) {
  if (!world.Open(config, track, 0, 0, 1, 0, 0)) return 99;
  int result = WORLD_LOAD_MORE;
  while (result == WORLD_LOAD_MORE) result = world.LoadStep();
  // The world is the caller's local and dies with the iteration, so the global must not keep
  // pointing at it.
  CurrentWorld = nullptr;
  return result;
}

void BM_LanguageFileOfUnknownKeys16MB(benchmark::State& state) {
  EnterBenchFolder();
  std::string text;
  text.reserve(16u << 20);
  // A line is 20 bytes, so the margin of 24 stops the loop just short of 16 MB: 838860 lines,
  // 16777200 bytes. The numbers stay within eight digits, which keeps the lines equally long and
  // the keys distinct.
  for (int n = 0; text.size() + 24 <= (16u << 20); ++n) {
    char line[32];
    snprintf(line, sizeof line, "zz_%08d unknown\n", n);
    text += line;
  }
  WriteText("data\\language\\Big.txt", text);
  for (auto _ : state) {
    LoadLanguage("Big");
    ResetTexts();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LanguageFileOfUnknownKeys16MB)->Unit(benchmark::kMillisecond);

void BM_WorldOfHugePatternRows(benchmark::State& state) {
  EnterBenchFolder();
  {
    // This world only serves to write the file; the block ends its life before the timing starts.
    TrackWorld world;
    for (int i = 0; i < 100; ++i) {
      WorldMaterial m;
      // The largest 32-bit signed value, so the 100 materials together claim about 2.1e11 rows.
      m.patternRows = 0x7FFFFFFF;
      world.materials.entries.push_back(m);
    }
    content::WorldFileOptions options;
    // With no separate lighting, the lighting path passed below can be empty.
    options.separateLighting = false;
    std::string error;
    if (!content::WriteWorldFiles(world, "data\\wld\\CV1.wld", "", options, error)) abort();
  }
  for (auto _ : state) {
    TrackWorld world;
    benchmark::DoNotOptimize(LoadToTheEnd(world, "CV1", "CV"));
  }
}
BENCHMARK(BM_WorldOfHugePatternRows)->Unit(benchmark::kMillisecond);

void BM_WorldPromisingLightingLists(benchmark::State& state) {
  EnterBenchFolder();
  {
    TrackWorld world;
    // 256 schemes and 16015 objects make 4099840 pairs of scheme and object.
    world.lightSchemes.resize(256);
    world.lightSchemeCount = 256;
    for (int i = 0; i < 16015; ++i) {
      // Lays the objects out in rows of 128, 65536 apart: object 130 goes to column 2 of row 1.
      content::AddObject(world, new LayoutObject((i % 128) * 65536, (i / 128) * 65536));
    }
    content::WorldFileOptions options;
    std::string error;
    if (!content::WriteWorldFiles(world, "data\\wld\\PL1.wld", "data\\wld\\PL.lgh", options, error)) abort();
    // The lighting file of a world without configurations holds only the
    // lighting lists: here none.
    DataFile empty;
    // Has to come after WriteWorldFiles, which writes its own lighting file to this same path.
    if (!empty.Create(nullptr, "data\\wld\\PL.lgh", "KWLGHT", 0, WORLD_FILE_VERSION)) abort();
  }
  for (auto _ : state) {
    TrackWorld world;
    benchmark::DoNotOptimize(LoadToTheEnd(world, "PL1", "PL"));
  }
}
BENCHMARK(BM_WorldPromisingLightingLists)->Unit(benchmark::kMillisecond);

void BM_SampleTrackLoad(benchmark::State& state) {
  EnterBenchFolder();
  // The library may call this function several times while it settles the iteration count; the
  // static builds the sample data only once.
  static bool written = [] {
    std::string error;
    return content::BuildSampleData(".", error);
  }();
  if (!written) abort();
  for (auto _ : state) {
    // Made inside the loop so that every load starts from an empty world; its construction and
    // destruction are timed as well.
    TrackWorld world;
    benchmark::DoNotOptimize(LoadToTheEnd(world, "DQ1", "DQ"));
  }
}
BENCHMARK(BM_SampleTrackLoad)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qov
