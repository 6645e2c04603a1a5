/*
 * Builds the sample data in the test's working folder and hands out cars loaded from it by code. A
 * changed definition goes the same way: it is written over that car's file and then loaded like
 * the others, so SetUp has to have built the data first.
 */
#include "tests/car/car_fixture.h"

#include <string>

#include "core/car_tables.h"
#include "graphics/colours.h"
#include "graphics/material_registry.h"
#include "graphics/texture_registry.h"
#include "tools/content/content.h"
#include "tools/content/sample_cars.h"
#include "ui/message_lines.h"

namespace qov::testing {

void SampleCarTest::SetUp() {
  BuildSineTables();
  InitTextColours();
  ResetMessageLines();
  std::string error;
  // A failure here is fatal to the set-up, so gtest skips the test body.
  ASSERT_TRUE(content::BuildSampleData(".", error)) << error;
}

void SampleCarTest::TearDown() {
  ReleaseAllMaterials(false);
  ReleaseAllTextures(false);
}

std::unique_ptr<Car> SampleCarTest::Load(const char* code, int setupIndex) {
  auto car = std::make_unique<Car>();
  CarLoadRequest r;
  r.car = code;
  r.setupIndex = setupIndex;
  r.colourIndex = 0;
  if (!CarDefinition::Load(*car, r)) return nullptr;
  return car;
}

std::unique_ptr<Car> SampleCarTest::LoadChanged(int index,
                                                const std::function<void(content::CarDefinitionData&)>& change) {
  content::CarDefinitionData data = content::SampleCarDefinition(index);
  change(data);
  // The path is the sample car's own file, so a later Load of this code in the same test also gets
  // the changed car.
  std::string path = std::string("data/veh/") + CarCodes[index] + ".veh";
  if (!content::WriteCarDefinition(path, data)) return nullptr;
  return Load(CarCodes[index]);
}

}  // namespace qov::testing
