// A small world that holds every object type, the files written from it,
// and the loop that loads them.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/byte_builder.h"
#include "tests/support/temp_dir.h"
#include "tools/content/world_writer.h"
#include "world/track_world.h"

namespace qov {
class AttachPointObject;
class CurveSurfaceObject;
}  // namespace qov

namespace qov::testing {

constexpr int32_t M = 65536;

// Every test of the world starts without a current world, in game mode,
// with the world's message lines collected.
class WorldTest : public InTempDir {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The texts of the lines shown so far.
  static std::vector<std::string> Messages();
  static bool Shown(const std::string& text);
  static void ClearMessages();
};

// The generator's world: two configurations (a closed, reversible loop of
// twelve nodes with node tables, visibility lists and two lightmaps; an
// open line of three nodes), three materials, an object model, a shape and
// an empty model, two light schemes and one object of every type.
void BuildTestWorld(TrackWorld& world);

// Links the surface pieces and spanning profiles to their profiles as the
// loader does, then builds every object with the world current (it stays
// current).
void LinkAndBuild(TrackWorld& world);

// A profile at (x, y) m whose lateral axis is (cos, sin) of `heading`,
// with points at (offset, height) m, added to the world.
AttachPointObject* AddProfile(TrackWorld& world, double x, double y, float heading,
                              const std::vector<std::pair<double, double>>& points, uint8_t id = 0);

// A surface piece from a to b (seen from behind, as the road builder joins
// them) with a strip between each pair of neighbouring curves, of the
// given materials, added to the world and built with its profiles.
CurveSurfaceObject* AddPiece(TrackWorld& world, AttachPointObject* a, AttachPointObject* b,
                             const std::vector<int>& materials, uint8_t kind = 0);

// Writes data\wld\DQ9.wld (and data\wld\DQ.lgh with separate lighting).
void WriteTestWorld(const TrackWorld& world, const content::WorldFileOptions& options = {});

// Opens and steps a world until it is done or failed; answers the last
// result of LoadStep, or 99 when Open failed. `calls` counts LoadStep calls.
int LoadWorld(TrackWorld& world, const char* config, const char* track, int configIndex = 1, int reversed = 0,
              int* calls = nullptr);

// The configuration and track codes of the test world.
extern const char* const TEST_CONFIG;  // "DQ9"
extern const char* const TEST_TRACK;   // "DQ"

// The node fields a file or a reversal keeps (the table when it is one).
void ExpectSameNode(const PathNode& a, const PathNode& b, bool withTable);

// Replaces `size` bytes at the first place where `pattern` occurs (exactly
// once) with `replacement`, starting `offset` bytes into the pattern.
void PatchOnce(std::vector<uint8_t>& bytes, const std::vector<uint8_t>& pattern, size_t offset,
               const std::vector<uint8_t>& replacement);
std::vector<uint8_t> Int32Bytes(int32_t v);
std::vector<uint8_t> FloatBytes(float f);

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts);

}  // namespace qov::testing
