// seeds: data/layout/*.lyt
// A layout file on the sample track: the objects it adds stay within the
// layout's limit, each at the end of the object list on a model the editor
// may place (or as a marker); the track is put back as it was afterwards.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/fixed.h"
#include "tests/fuzz/fuzz_support.h"
#include "world/layout.h"
#include "world/layout_object.h"
#include "world/track_world.h"
#include "world/world.h"

using namespace qov;

namespace {

TrackWorld* LoadSampleTrack() {
  fuzz::WriteSampleData();
  BuildSineTables();
  static TrackWorld world;
  QOV_FUZZ_CHECK(world.Open("DQ1", "DQ", 0, 0, 1, 0, 0));
  int result = WORLD_LOAD_MORE;
  while (result == WORLD_LOAD_MORE) result = world.LoadStep();
  QOV_FUZZ_CHECK(result == WORLD_LOAD_DONE);
  return &world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TrackWorld* world = LoadSampleTrack();
  const int objectsBefore = world->objectCount;
  std::vector<CountedArray> startLists;
  for (const TrackConfiguration& c : world->configs) {
    for (const CountedArray& list : c.path.startLists) startLists.push_back(list);
  }
  fuzz::WriteInput("data\\lesson\\FZ.lyt", data, size);
  LoadLessonLayout("FZ");
  QOV_FUZZ_CHECK(world->layoutObjectCount >= 0 && world->layoutObjectCount <= MAX_LAYOUT_OBJECTS);
  QOV_FUZZ_CHECK(world->objectCount == objectsBefore + world->layoutObjectCount);
  for (int i = objectsBefore; i < world->objectCount; ++i) {
    const LayoutObject* object = static_cast<const LayoutObject*>(world->objects[i]);
    QOV_FUZZ_CHECK(object->GetType() == WOT_LAYOUT);
    if (object->modelIndex >= 0) {
      QOV_FUZZ_CHECK(object->modelIndex < world->modelCount);
      QOV_FUZZ_CHECK(world->models[static_cast<size_t>(object->modelIndex)].flagBytes[MODEL_LAYOUT_BYTE] != 0);
    }
  }
  while (world->objectCount > objectsBefore) {
    WorldObject* object = world->objects[--world->objectCount];
    object->Destroy();
    delete object;
    world->objects[world->objectCount] = nullptr;
  }
  world->layoutObjectCount = 0;
  size_t k = 0;
  for (TrackConfiguration& c : world->configs) {
    for (CountedArray& list : c.path.startLists) list.Assign(startLists[k++]);
  }
  LayoutSource = 0;
  LayoutName[0] = 0;
  return 0;
}
