/*
 * Builds a straight pad in a temporary world, writes it out as a world file and a lighting file,
 * then reads it back through the loader that also serves the sample tracks. The pad thus takes the
 * same path from disk as any other track, and a failed write or load comes back as false.
 */
#include "tests/car/test_ground.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "tools/content/track_builder.h"
#include "tools/content/world_writer.h"

namespace qov::testing {

namespace {

void SetName(char* field, size_t size, const char* text) {
  // Text longer than the field is cut to size - 1 characters and still ends in a zero; the bytes
  // behind shorter text are zero too.
  memset(field, 0, size);
  snprintf(field, size, "%s", text);
}

}  // namespace

bool LoadTestGround(TrackWorld& world, const GroundShape& shape) {
  {
    // This world lives only inside the block: it is gone before LoadTrack fills the caller's.
    TrackWorld pad;
    LightScheme day;
    SetName(day.name, sizeof day.name, "Day");
    SetName(day.skyName, sizeof day.skyName, "sky_day");
    day.sunColour = {255, 245, 225, 0};
    day.ambientColour = {120, 130, 150, 0};
    day.ambientLevel = 0.45f;
    day.sunLevel = 0.9f;
    day.lightValue = 1.0f;
    pad.lightSchemes = {day};
    pad.lightSchemeCount = 1;
    const int road = content::AddMaterial(pad, "asphalt", "asphalt", shape.surfaceKind, {80, 80, 84, 0});
    std::vector<content::CentrePoint> line =
        content::TraceCentreLine(0, 0, 0, {content::Straight(shape.length)}, 6.0, false);
    for (content::CentrePoint& p : line) {
      // With baseHeight -20 and grade 0.5, the point 100 m along stands at -20 + 50 = 30 m.
      p.z = shape.baseHeight + p.along * shape.grade;
      p.grade = shape.grade;
    }
    const content::RoadShape widths{shape.halfWidth, 1.0f, 10.0f};
    pad.configs.resize(1);
    pad.configCount = 1;
    SetName(pad.configs[0].name, sizeof pad.configs[0].name, "Pad");
    content::FillPath(pad.configs[0].path, line, PATH_DRIVING, widths, 1, 4);
    content::RoadSurface surface;
    surface.road = widths;
    surface.materials = content::SurfaceMaterials{road, road, road};
    content::AddRoadSurface(pad, line, false, surface);
    const double radii[3] = {300.0, 400.0, 600.0};
    content::BuildVisibility(pad, pad.configs[0].path, radii);
    content::AddSchemeLighting(pad);
    MakeDirectories("data/wld");
    std::string error;
    if (!content::WriteWorldFiles(pad, "data\\wld\\CV1.wld", "data\\wld\\CV.lgh", content::WorldFileOptions{}, error)) {
      return false;
    }
  }
  return LoadTrack(world, "CV1", "CV", 1);
}

bool LoadTrack(TrackWorld& world, const char* config, const char* track, int configIndex) {
  if (!world.Open(config, track, 0, 0, configIndex, 0, 0)) return false;
  int result = WORLD_LOAD_MORE;
  // The cap ends a load that never finishes: result is then still WORLD_LOAD_MORE, which counts as
  // failure.
  for (int n = 0; result == WORLD_LOAD_MORE && n < 100000; ++n) result = world.LoadStep();
  return result == WORLD_LOAD_DONE;
}

}  // namespace qov::testing
