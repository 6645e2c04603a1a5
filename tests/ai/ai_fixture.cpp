/*
 * Turns lists of straights and arcs into closed driving paths, supplies one fixed car, and writes
 * little-endian numbers for files made by hand. The named routes go through MakeRoute, which
 * traces the centre line, fills the path and then sets its cross points. Tests read the global
 * message lines as strings, and SetUp empties them first so that a test sees only its own.
 */
#include "tests/ai/ai_fixture.h"

#include <cmath>
#include <cstring>

#include "ui/message_lines.h"

namespace qov::testing {

using content::Arc;
using content::Straight;

TrackPath MakeRoute(const std::vector<content::Segment>& segments, double heading, double step, float halfRoad) {
  std::vector<content::CentrePoint> points = content::TraceCentreLine(0, 0, heading, segments, step, true);
  content::RoadShape road;
  road.halfWidth = halfRoad;
  road.kerb = 0;
  road.runOff = 2;
  TrackPath path;
  content::FillPath(path, points, PATH_CLOSED | PATH_DRIVING, road, 0, 0);
  for (PathNode& node : path.nodes) {
    for (int c = 0; c < 3; ++c) node.crossPoints[c].offset = static_cast<float>(c - 1);
  }
  return path;
}

TrackPath MakeOval() { return MakeRoute({Straight(100), Arc(50, 180), Straight(100), Arc(50, 180)}, 0, 3.0, 6.0f); }

TrackPath MakeLeftOval() {
  return MakeRoute({Straight(100), Arc(50, -180), Straight(100), Arc(50, -180)}, 0, 3.0, 6.0f);
}

TrackPath MakeFigureEight() {
  // Straights at right angles touch a 50 m circle 50 m from where they cross, so the 100 m
  // straight passes the origin at its middle.
  return MakeRoute({Straight(50), Arc(50, 270), Straight(100), Arc(50, -270), Straight(50)}, M_PI / 4, 3.0, 6.0f);
}

TrackPath MakeRing() { return MakeRoute({Arc(50, 360)}, 0, 3.0, 6.0f); }

AiCarValues TestCar() {
  AiCarValues car;
  car.halfWidth = 0.9f;
  for (float& g : car.surfaceGrip) g = 1.0f;
  car.powerPerMass = 150.0f;
  car.brakeCapacity = 9.0f;
  car.dragPerMass = 0.0004f;
  car.downforce = 0;
  return car;
}

void AppendInt(std::vector<uint8_t>& bytes, int32_t value) {
  // Shifts the unsigned bit pattern, lowest byte first: -2 gives FE FF FF FF.
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}

void AppendFloat(std::vector<uint8_t>& bytes, float value) {
  uint32_t u;
  memcpy(&u, &value, 4);
  AppendInt(bytes, static_cast<int32_t>(u));
}

void AiTest::SetUp() {
  ResetMessageLines();
  MessageFilterMode = 0;
}

std::vector<std::string> AiTest::Messages() {
  std::vector<std::string> texts;
  for (int i = 0; i < MessageLines.count; ++i) texts.emplace_back(MessageLines.lines[i].text);
  return texts;
}

bool AiTest::Shown(const std::string& text) {
  for (const std::string& t : Messages()) {
    if (t == text) return true;
  }
  return false;
}

}  // namespace qov::testing
