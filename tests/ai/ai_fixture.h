// Routes drawn from straights and arcs for the racing line tests, a car to
// make lines for, and the message lines the AI shows.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "tests/support/temp_dir.h"
#include "tools/content/track_builder.h"
#include "ui/message_lines.h"
#include "world/track_path.h"

namespace qov::testing {

// A closed driving route along straights and arcs from (0, 0) heading
// `heading` (rad clockwise from north), a node about every `step` metres,
// with road edges at -halfRoad and +halfRoad and the drivable area 2 m
// beyond.
TrackPath MakeRoute(const std::vector<content::Segment>& segments, double heading, double step, float halfRoad);

// The oval: two straights of 100 m joined by half circles of 50 m, driven
// clockwise, 12 m wide.
TrackPath MakeOval();
// The same oval driven anticlockwise: every corner turns left.
TrackPath MakeLeftOval();
// A figure-8 of two three-quarter circles of 50 m (one turning right, one
// left) joined by straights that cross at the origin, 12 m wide.
TrackPath MakeFigureEight();
// A ring of radius 50 m driven clockwise, 12 m wide.
TrackPath MakeRing();

// The car the lines are made for: half width 0.9 m, grip 1 on every
// surface, 150 W/kg, brakes of 9 m/s2, some drag, no downforce.
AiCarValues TestCar();

// Little-endian bytes of files written out by hand.
void AppendInt(std::vector<uint8_t>& bytes, int32_t value);
void AppendFloat(std::vector<uint8_t>& bytes, float value);

// Every test starts with empty message lines.
class AiTest : public InTempDir {
 protected:
  void SetUp() override;
  // The texts of the live message lines, oldest first.
  static std::vector<std::string> Messages();
  static bool Shown(const std::string& text);
};

}  // namespace qov::testing
