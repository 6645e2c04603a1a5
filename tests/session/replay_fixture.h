// Race setup files and replays are read over a world and into a race: the
// fixture makes both current (a bare world of three configurations and two
// light schemes named "DQ1", unless a test loads the sample track), in a
// working folder of its own with the data sub-folders, and catches the
// message boxes over its owner screen.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "session/race.h"
#include "tests/support/byte_builder.h"
#include "tests/support/temp_dir.h"
#include "ui/screen.h"
#include "world/track_world.h"

namespace qov::testing {

class ReplayTest : public InTempDir {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The text of the message box open over the owner ("" when none), and
  // the box closed again.
  std::string TakeBox();
  // The live message lines, oldest first.
  static std::vector<std::string> Lines();
  // A player in the next slot of the race (trusted, as this program's own).
  RacePlayer& Add(const char* name, int kind, int id);

  Screen owner{};
  std::unique_ptr<TrackWorld> world;
  std::unique_ptr<Race> race;
};

// The 260 bytes of a player block written out by hand from its layout:
// `name` in the 24-byte name field, plate "PLATE123", connection 0, `kind`,
// flags 0x0203, driver model 4, `id`, grid place 7, helmet skin "HELMSKIN",
// pit strategy 50, 40, 30, 2, car name `car`, the set-up bytes (at most
// 120; zeros after) and the colours named `colours` with colour k of
// (20 + k, 30 + k, 40 + k, flags k).
Bytes PlayerBlockBytes(const char* name, int kind, int id, const char* car, const std::vector<uint8_t>& setup,
                       const char* colours);
// A set-up that is within every range: the 120 bytes of a default record.
std::vector<uint8_t> PlainSetupBytes();

}  // namespace qov::testing
