// seeds: none
// The layout messages a host sends: edits (45) and blocks of records (46),
// taken from any sender and cut to any length. Input byte 0 picks the
// sender (0 the host), the message kind and the reply flag; the rest is
// the packet, from its type byte on. Each input starts from an empty layout
// on a flat world whose cone model makes knockable bodies, so the edits run
// through placement, the overlap test, the markers and the layout bodies.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/fixed.h"
#include "tests/world/flat_world.h"
#include "tools/content/track_builder.h"
#include "world/layout.h"
#include "world/layout_messages.h"
#include "world/physics_world.h"
#include "world/track_queries.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace {

using namespace qov;

TrackWorld* MakeWorld() {
  BuildSineTables();
  SetWorldRunMode(0);
  UseWorldProbe(testing::FlatGround);
  auto* world = new TrackWorld;
  world->configs.resize(1);
  world->configCount = 1;
  world->configIndex = 1;
  world->models.resize(2);
  world->models[0] = testing::ConeModel();
  world->models[1].kind = WORLD_MODEL_SHAPE;  // not a layout model
  world->models[1].shape = content::MakeLatheShape("post", {{0.0f, 1.0f}, {0.1f, 0.0f}}, 0, 8);
  world->modelCount = 2;
  world->BuildObjectGrid();
  CurrentWorld = world;
  static PhysicsWorld physics;
  SetPhysicsWorld(&physics);
  physics.AddPlayerCars();
  return world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TrackWorld* world = MakeWorld();
  if (size < 1) return 0;
  const uint8_t control = data[0];
  const int user = control & 3;
  const bool block = (control & 4) != 0;
  const bool reply = (control & 8) != 0;
  // The packet in a buffer of its own length, so that a read past it is
  // seen by the sanitizer.
  std::vector<uint8_t> packet(data + 1, data + size);

  uint8_t clear[LAYOUT_EDIT_BYTES];
  MakeLayoutEdit(clear, LAYOUT_EDIT_CLEAR, LayoutRecord{});
  ApplyLayoutEdit(clear, sizeof clear, 0);
  if (block) {
    ReceiveLayoutObjects(packet.empty() ? nullptr : packet.data(), packet.size(), user, reply);
  } else {
    ApplyLayoutEdit(packet.empty() ? nullptr : packet.data(), packet.size(), user);
  }
  // Whatever was accepted stays within the world's limits.
  if (world->layoutObjectCount < 0 || world->layoutObjectCount > MAX_LAYOUT_OBJECTS ||
      world->objectCount > MAX_WORLD_OBJECTS) {
    abort();
  }
  ApplyLayoutMarkers(false);
  return 0;
}
