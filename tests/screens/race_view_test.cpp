// The race view's pure rules: the layout record of a placement (bytes
// worked out by hand from the record's layout), the heading byte's wrap,
// the range a record can hold, the laps arrows at the ends of their range,
// the visibility slot across the road, the outside program's camera
// requests held to their ranges, and the held keys of the camera.
#include "screens/race_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "karvo/camera_request.h"
#include "world/layout.h"
#include "world/layout_messages.h"

namespace qov::testing {
namespace {

constexpr float PI = 3.14159265f;

int32_t Fixed(double metres) { return static_cast<int32_t>(std::lround(metres * 65536.0)); }

std::vector<uint8_t> EditBytes(int action, const LayoutRecord& r) {
  uint8_t out[LAYOUT_EDIT_BYTES];
  MakeLayoutEdit(out, action, r);
  return {out, out + LAYOUT_EDIT_BYTES};
}

TEST(RaceViewTest, PlacementRecordsAndTheirEditMessages) {
  const struct {
    const char* what;
    double x, y, z;  // m
    float heading;   // rad
    int kind;        // 0 object, 1 start, 2 finish, 3..5 checkpoints
    float width;     // m
    int model;
    std::vector<uint8_t> bytes;  // message 45, action add
  } rows[] = {
      // x 10 m = 160/16, y -20 m = -320/16 (0xFEC0), z 1.5 m = 6/4; heading 0 -> 128.
      {"object", 10, -20, 1.5, 0.0f, 0, 12, 3, {45, 0, 0, 0, 0xA0, 0x00, 0xC0, 0xFE, 0x06, 0x00, 0x03, 0x80}},
      {"start", 0, 0, 0, PI / 2, 1, 12, 0, {45, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 192}},
      // Width 12 m: code 6; 128 + 24 + 0.
      {"finish", 1, 2, -1, -PI / 2, 2, 12, 0, {45, 0, 0, 0, 0x10, 0, 0x20, 0, 0xFC, 152, 0, 64}},
      // Width 7 m: round(3.5) = 4; 128 + 16 + 3.
      {"third checkpoint", -1, 0, 0, 0, 5, 7, 0, {45, 0, 0, 0, 0xF0, 0xFF, 0, 0, 0, 147, 0, 128}},
      // Width 30 m: code 15; 128 + 60 + 1.
      {"first checkpoint", 0, 0, 0, 0, 3, 30, 0, {45, 0, 0, 0, 0, 0, 0, 0, 0, 189, 0, 128}},
      // The ends of the range: -2048 m across, -32 m and 31.75 m up.
      {"lowest corner", -2048, -2048, -32, 0, 0, 12, 0, {45, 0, 0, 0, 0x00, 0x80, 0x00, 0x80, 0x80, 0, 0, 128}},
      {"top", 2047.9375, 0, 31.75, 0, 0, 12, 0, {45, 0, 0, 0, 0xFF, 0x7F, 0, 0, 0x7F, 0, 0, 128}},
  };
  for (const auto& r : rows) {
    LayoutRecord record;
    ASSERT_TRUE(MakeLayoutRecord({Fixed(r.x), Fixed(r.y), Fixed(r.z)}, r.heading, r.kind, r.width, r.model, &record))
        << r.what;
    EXPECT_EQ(EditBytes(LAYOUT_EDIT_ADD, record), r.bytes) << r.what;
  }
}

TEST(RaceViewTest, PointsTheRecordCannotHoldAreRefused) {
  const struct {
    double x, y, z;
  } outside[] = {{2048, 0, 0}, {0, 2048, 0}, {-2048.01, 0, 0}, {0, -3000, 0}, {0, 0, 32}, {0, 0, -32.01}};
  for (const auto& p : outside) {
    LayoutRecord record;
    record.index = 77;
    EXPECT_FALSE(MakeLayoutRecord({Fixed(p.x), Fixed(p.y), Fixed(p.z)}, 0, 0, 12, 1, &record))
        << p.x << " " << p.y << " " << p.z;
    EXPECT_EQ(record.index, 77) << "the record is left as it was";
  }
}

TEST(RaceViewTest, HeadingByteWrapsIntoAByte) {
  const struct {
    float heading;
    int byte;
  } rows[] = {{0, 128}, {PI, 0}, {-PI, 0}, {PI / 2, 192}, {-PI / 2, 64}, {3.14f, 0}, {-3.13f, 0}, {-3.12f, 1},
              {PI / 4, 160}};
  for (const auto& r : rows) EXPECT_EQ(LayoutHeadingByte(r.heading), r.byte) << r.heading;
}

TEST(RaceViewTest, TheLapsArrowsStopAtTheEndsOfTheirRange) {
  const struct {
    int length;
    bool up;
    bool sent;
    int next;
  } rows[] = {{1, false, false, 0}, {1, true, true, 2},     {2, false, true, 1},  {189, true, true, 190},
              {190, true, false, 0}, {190, false, true, 189}, {0, false, false, 0}};
  for (const auto& r : rows) {
    uint8_t packet[4] = {9, 9, 9, 9};
    ASSERT_EQ(LapsStepPacket(r.length, r.up, packet), r.sent) << r.length << (r.up ? " up" : " down");
    if (r.sent) {
      const uint8_t expected[4] = {52, static_cast<uint8_t>(r.next), 0, 0};
      EXPECT_EQ(memcmp(packet, expected, 4), 0) << r.length;
    }
  }
}

TEST(RaceViewTest, VisibilitySlotAcrossTheRoad) {
  // A road from -6 m to 10 m: slots of 2 m from the left limit.
  const struct {
    float lateral;
    int bit;
  } rows[] = {{-6, 0}, {-4.01f, 0}, {-4, 1}, {1.9f, 3}, {2, 4}, {8, 7}, {9.99f, 7}, {10, 7}, {40, 7}, {-40, 0}};
  for (const auto& r : rows) EXPECT_EQ(VisibilityBit(r.lateral, -6, 10), r.bit) << r.lateral;
  // A road without width gives slot 0.
  EXPECT_EQ(VisibilityBit(1, 3, 3), 0);
  EXPECT_EQ(VisibilityBit(NAN, -6, 10), 0);
}

TEST(RaceViewTest, CameraRequestsAreHeldToTheirRanges) {
  const struct {
    float fov;
    uint16_t time;
    int16_t pitch;
    bool taken;
    float heldFov;
    uint16_t heldTime;
    int16_t heldPitch;
  } rows[] = {
      {60, 0, 0, true, 60, 0, 0},
      {5, 50, 100, true, 12, 100, 100},
      {500, 60000, -32000, true, 120, 2500, -15474},
      {90, 1000, 32000, true, 90, 1000, 15474},
      {NAN, 1000, 0, false, 0, 0, 0},
      {INFINITY, 1000, 0, false, 0, 0, 0},
      {-INFINITY, 0, 0, false, 0, 0, 0},
  };
  for (const auto& r : rows) {
    CameraRequest request;
    request.fieldOfView = r.fov;
    request.timeMs = r.time;
    request.pitch = static_cast<uint16_t>(r.pitch);
    ASSERT_EQ(SanitiseCameraRequest(request), r.taken) << r.fov;
    if (!r.taken) continue;
    EXPECT_EQ(request.fieldOfView, r.heldFov) << r.fov;
    EXPECT_EQ(request.timeMs, r.heldTime) << r.time;
    EXPECT_EQ(static_cast<int16_t>(request.pitch), r.heldPitch) << r.pitch;
  }
}

TEST(RaceViewTest, HeldCameraKeys) {
  // The FOV keys: 4 and 6 together leave the view; 4 narrows by 0.2 of
  // sin(fov / 2) a second, 7 widens by as much.
  EXPECT_EQ(StepFovKeys(60, true, false, true, false, 0.5f), 60);
  EXPECT_NEAR(StepFovKeys(60, true, false, false, false, 0.5f), 2 * std::asin(0.4f) * 180 / PI, 1e-3);
  EXPECT_NEAR(StepFovKeys(60, false, false, false, true, 0.5f), 2 * std::asin(0.6f) * 180 / PI, 1e-3);
  EXPECT_NEAR(StepFovKeys(60, true, true, false, false, 1.0f), 2 * std::asin(0.4f) * 180 / PI, 1e-3);
  EXPECT_EQ(StepFovKeys(13, true, false, false, false, 1.0f), 12) << "held to 12 degrees";
  // The height: Ctrl+Up stops at 2.6 m low and 40 m high, Ctrl+Down at 0.4 m.
  EXPECT_FLOAT_EQ(StepCameraHeight(2.0f, true, 0, 1.0f), 2.6f);
  EXPECT_FLOAT_EQ(StepCameraHeight(2.0f, true, 1, 1.0f), 4.0f);
  EXPECT_FLOAT_EQ(StepCameraHeight(30.0f, true, 1, 1.0f), 40.0f);
  EXPECT_FLOAT_EQ(StepCameraHeight(0.5f, false, 0, 1.0f), 0.4f);
  // The placement heading wraps from just above pi to just above -pi.
  EXPECT_NEAR(TurnPlacementHeading(PI - 0.01f, 0.02f, 1), -PI + 0.01f, 1e-5);
  EXPECT_NEAR(TurnPlacementHeading(-PI + 0.01f, 0.02f, -1), PI - 0.01f, 1e-5);
  // A long frame turns by pi at most.
  EXPECT_NEAR(TurnPlacementHeading(0, 10.0f, 1), PI, 1e-5);
}

TEST(RaceViewTest, ObjectKindsByName) {
  const struct {
    const char* name;
    int kind;
  } rows[] = {{"chalk_line", 0}, {"CHALK2", 0}, {"cone_red", 1}, {"Cones", 1}, {"tyre_stack", 2},
              {"tyres", 2},      {"barrier", 3}, {"", 3},        {"cha", 3}};
  for (const auto& r : rows) EXPECT_EQ(ObjectKindOfName(r.name), r.kind) << r.name;
}

}  // namespace
}  // namespace qov::testing
