// A working folder with the sample data (bodies, cars, engines, set-ups)
// and a car of it built as a race would build it.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "car/car.h"
#include "car/car_definition.h"
#include "tests/support/temp_dir.h"
#include "tools/content/car_writer.h"

namespace qov::testing {

class SampleCarTest : public InTempDir {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Car code, built-in set-up 0 and colours 0; null when it does not load.
  std::unique_ptr<Car> Load(const char* code, int setupIndex = 0);
  // A sample car's definition changed before it is written and loaded.
  std::unique_ptr<Car> LoadChanged(int index, const std::function<void(content::CarDefinitionData&)>& change);
};

}  // namespace qov::testing
