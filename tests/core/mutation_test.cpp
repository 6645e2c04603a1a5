/*
 * Feeds mutated copies of a small counted-array image to the reader and checks that an accepted
 * count never claims more four-byte elements than the image has bytes.
 */
#include <gtest/gtest.h>

#include "core/counted_array.h"
#include "core/data_file.h"
#include "tests/support/mutate.h"
#include "tests/support/temp_dir.h"

namespace qov {
namespace {

TEST(MutationTest, CountedArrayReaderStaysInBounds) {
  std::vector<uint8_t> seed = testing::HeaderBytes("KWTEST", 227, {3, 0, 0, 0, 1, 0, 255, 0, 2, 0, 255, 0, 3, 0, 1, 2, 9, 9});
  int accepted = 0;
  testing::RunMutations(
      seed, 3000,
      [&](const std::vector<uint8_t>& data) {
        DataFile f;
        int version = 0;
        if (!f.OpenImage(data.data(), data.size(), "KWTEST", nullptr, &version, 255)) return;
        CountedArray a;
        if (a.Read(f, version)) {
          ++accepted;
          EXPECT_LE(static_cast<size_t>(a.Count()) * 4, data.size());
        }
      },
      0);
  // With no image accepted, the bound above would never be checked and the test would pass
  // emptily.
  EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace qov
