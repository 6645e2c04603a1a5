// The game cameras for a car at a known place: where each view puts the
// camera and which way it looks, the follow camera's rule above the
// target, the head-tracking device's stale frames, the look axes, the
// mount points and the custom view's draw mode; the name tags and their
// fade; and the choice of the eight nearest shadows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "car/car.h"
#include "car/car_draw.h"
#include "controls/control_functions.h"
#include "controls/head_tracking.h"
#include "core/config.h"
#include "graphics/camera.h"
#include "graphics/custom_view.h"
#include "graphics/gfx_device.h"
#include "graphics/projectors.h"
#include "session/race_scene.h"
#include "tests/session/session_fixture.h"
#include "tests/support/recording_device.h"
#include "tests/support/temp_dir.h"

namespace qov::testing {
namespace {

constexpr int32_t M = 65536;
constexpr float PI = 3.14159265f;

FixedVector At(float x, float y, float z) {
  return {static_cast<int32_t>(std::lround(x * M)), static_cast<int32_t>(std::lround(y * M)),
          static_cast<int32_t>(std::lround(z * M))};
}

float Metres(int32_t v) { return static_cast<float>(v) / M; }

class GameCameraTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    AddPlayer("VZA", PLAYER_LOCAL);
    AddPlayer("JN7", PLAYER_LOCAL_AI);
    AddPlayer("QW3", PLAYER_LOCAL_AI);
    ASSERT_TRUE(Create());
    FixedCamera::Init(&camera, {0, 0, 0}, {0, -M, 0}, M, 0, {0, 0, M});
    kept = {ViewDistance, ViewAngle, ViewHeight, VpgTilt, VpgRight, VpgForward, VpgVertical, SteerLook, DisableAnimView};
    ViewDistance = 5;
    ViewAngle = 0.3f;
    ViewHeight = 0.5f;
    VpgTilt = VpgRight = VpgForward = VpgVertical = 0;
    SteerLook = 1;
    DisableAnimView = 1;
    car = CurrentRace->players[0].car.get();
    ASSERT_NE(car, nullptr);
    session->viewedCar = car;
    session->lookAngle = 0;
    Pose(*car, {100, 200, 3});
  }
  void TearDown() override {
    ViewDistance = kept.distance;
    ViewAngle = kept.angle;
    ViewHeight = kept.height;
    VpgTilt = kept.tilt;
    VpgRight = kept.right;
    VpgForward = kept.forward;
    VpgVertical = kept.vertical;
    SteerLook = kept.steerLook;
    DisableAnimView = kept.disableAnim;
    TrackIrState = 2;
    MountPointIndex = 0;
    CustomView = CustomViewRecord();
    AxisBinding[AXIS_LOOK] = AxisBinding[AXIS_LOOK_PITCH] = AxisBinding[AXIS_LOOK_ROLL] = -1;
    CurrentCamera = nullptr;
    SessionTest::TearDown();
  }
  // The car standing at `at` (m), unturned, at rest, its smoothed place
  // there too.
  static void Pose(Car& c, FloatVector at) {
    c.SetPosition(FixedOfMetres(at.x), FixedOfMetres(at.y), FixedOfMetres(at.z));
    c.orientation = IdentityMatrix3();
    c.gForces = {};
    c.cameraFilters[0][0] = at.x;
    c.cameraFilters[1][0] = at.y;
    c.cameraFilters[2][0] = at.z;
    c.cameraFilters[3][0] = 0;
  }
  FloatVector CameraAt() const { return {Metres(camera.position.x), Metres(camera.position.y), Metres(camera.position.z)}; }
  // The camera's forward row (the view direction).
  FloatVector Forward() const {
    return {Metres(CameraMatrix.m[2][0]), Metres(CameraMatrix.m[2][1]), Metres(CameraMatrix.m[2][2])};
  }

  struct Kept {
    float distance, angle, height, tilt, right, forward, vertical;
    int steerLook, disableAnim;
  } kept{};
  ScopedRecordingDevice device;
  FixedCamera camera;
  Car* car = nullptr;
};

// The follow camera: View Distance behind along its present bearing, at
// sin(View Angle) x distance above a target raised by View Height; the
// high camera 10 m behind and 60 m up; the in-car view at the driver's
// eye looking along the car; the custom view's offsets; the mirror looks
// back.
TEST_F(GameCameraTest, EachViewPlacesTheCameraForTheCarsPose) {
  const FloatVector eye = car->viewPoints[0];
  struct Case {
    int view;
    int mirror;
    FloatVector at;       // expected camera place
    FloatVector forward;  // expected view direction
  } cases[] = {
      {0, 0, {100, 195, 3.5f + std::sin(0.3f) * 5}, {0, 5 / std::hypot(5.0f, std::sin(0.3f) * 5), -std::sin(0.3f) * 5 / std::hypot(5.0f, std::sin(0.3f) * 5)}},
      {1, 0, {100, 190, 63.5f}, {0, 10 / std::hypot(10.0f, 60.0f), -60 / std::hypot(10.0f, 60.0f)}},
      {3, 0, {100 + eye.x, 200 + eye.y, 3 + eye.z}, {0, 1, 0}},
      {4, 0, {100 + 0.5f, 200 + eye.y + 0.25f, 3 + eye.z - 0.1f}, {0, 1, 0}},
      {3, 1, {100, 200 + eye.y + 1.0f, 3 + eye.z + 0.1f}, {0, -1, 0}},
  };
  CustomView.offsetX = 0.5f;
  CustomView.offsetY = 0.25f;
  CustomView.offsetZ = -0.1f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view * 10 + c.mirror);
    ViewMode = c.view;
    memcpy(CustomView.heldName, "VZ", 3);
    UpdateViewForCar(session);
    if (c.mirror) {
      UpdateGameCamera(session, 0, 1);
    } else {
      PlaceCamera(session);
    }
    const FloatVector at = CameraAt();
    EXPECT_NEAR(at.x, c.at.x, 2e-3f);
    EXPECT_NEAR(at.y, c.at.y, 2e-3f);
    EXPECT_NEAR(at.z, c.at.z, 2e-3f);
    const FloatVector f = Forward();
    EXPECT_NEAR(f.x, c.forward.x, 1e-3f);
    EXPECT_NEAR(f.y, c.forward.y, 1e-3f);
    EXPECT_NEAR(f.z, c.forward.z, 1e-3f);
  }
}

// Almost straight above the target (the horizontal distance at most a
// sixteenth of the height difference) the follow camera stays where it is.
TEST_F(GameCameraTest, TheFollowCameraStaysStillRightAboveItsTarget) {
  ViewMode = 0;
  struct Case {
    FloatVector from;
    bool moves;
  } cases[] = {{{101, 200, 15}, true}, {{100.5f, 200, 10}, true}, {{100, 200.5f, 40}, false},
               {{100, 200, 40}, false}, {{100.3f, 200.4f, 3.5f + 8.0f}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from.z);
    camera.position = At(c.from.x, c.from.y, c.from.z);
    const FixedVector before = camera.position;
    PlaceCamera(session);
    EXPECT_EQ(camera.position == before, !c.moves);
    if (c.moves) {
      // On its bearing (+x from the target) at View Distance.
      EXPECT_NEAR(Metres(camera.position.x), 105.0f, 1e-3f);
      EXPECT_NEAR(Metres(camera.position.y), 200.0f, 1e-3f);
    }
  }
}

// The head follows the head-tracking device's angles (a yaw of 16383 a
// half turn, the pitch held to -0.133 .. 0.5 of one) while its readings
// are fresh; after 30 frames of the same reading the look returns to its
// base.
TEST_F(GameCameraTest, StaleHeadTrackingFramesStopTheLook) {
  ViewMode = 3;
  SteerLook = 0;
  TrackIrState = TRACKIR_RUNNING;
  session->lookAngle = 0;
  struct Case {
    uint16_t stale;
    float yaw, pitch;
    float heading, lookPitch;  // expected; a stale reading leaves the base pitch
  } cases[] = {
      {0, 8191.5f, -8191.5f, PI / 2, 0.5f * PI},     // a quarter turn left, a quarter up: held to 0.5
      {29, 8191.5f, -8191.5f, PI / 2, 0.5f * PI},    // still fresh
      {30, 8191.5f, -8191.5f, 0, -1},                // stale: back to the base
      {0, -16383.0f, 16383.0f, -PI, -0.133f * PI},   // a half turn, looking down: held to -0.133
      {0, 40000.0f, 0, PI, 0},                       // beyond the range: held to a half turn
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.stale << " " << c.yaw << " " << c.pitch);
    session->headTracking.staleFrames = c.stale;
    session->headTracking.yaw = c.yaw;
    session->headTracking.pitch = c.pitch;
    UpdateGameCamera(session, 0, 0);
    EXPECT_NEAR(session->lookHeading, c.heading, 1e-5f);
    EXPECT_NEAR(session->lookPitch, c.lookPitch == -1 ? CustomView.inCarPitch : c.lookPitch, 1e-5f);
  }
}

// With the heading axis alone a value of 0.01 or less leaves the heading
// at the base; with a pitch or roll axis the three axes set the look.
TEST_F(GameCameraTest, TheLookAxesTurnTheHead) {
  ViewMode = 3;
  SteerLook = 0;
  session->lookAngle = 0.2f;
  AxisBinding[AXIS_LOOK] = 3;
  struct Case {
    float a, p, r;
    int pitchAxis;
    float heading, pitch, roll;
  } cases[] = {{0.01f, 0, 0, -1, 0.2f, 0, 0},
               {0.05f, 0, 0, -1, (0.2f - 0.05f) * PI, 0, 0},
               {-0.5f, 0, 0, -1, 0.7f * PI, 0, 0},
               {0.5f, 0.5f, -0.2f, 4, -0.5f * PI, -0.25f * PI, 0.1f * PI}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    AxisBinding[AXIS_LOOK_PITCH] = c.pitchAxis;
    ControllerInputs.look = c.a;
    ControllerInputs.lookPitch = c.p;
    ControllerInputs.lookRoll = c.r;
    UpdateGameCamera(session, 0, 0);
    EXPECT_NEAR(session->lookHeading, c.heading, 1e-5f);
    EXPECT_NEAR(session->lookPitch, c.pitch, 1e-5f);
    EXPECT_NEAR(session->lookRoll, c.roll, 1e-5f);
  }
}

// A mount point beyond the car's falls back to the driver's eye; the
// custom view's eye inside the body draws the car in mode 3, outside in
// mode 2, and the styles that hide it give mode 0.
TEST_F(GameCameraTest, MountPointsAndTheCustomViewsDrawMode) {
  ViewMode = 3;
  MountPointIndex = 1;
  UpdateGameCamera(session, 0, 0);
  ASSERT_EQ(car->MountPointCount(), 1);
  EXPECT_EQ(MountPointIndex, 1);
  EXPECT_NEAR(CameraAt().y, 200 + car->viewPoints[1].y, 1e-3f);
  MountPointIndex = 5;
  UpdateGameCamera(session, 0, 0);
  EXPECT_EQ(MountPointIndex, 0);
  ViewMode = 4;
  struct Case {
    int style;
    float x, y;
    int lookKey;
    int mode;
  } cases[] = {{2, 0.3f, 0.0f, 0, 3},   {2, car->halfWidth, 0.0f, 0, 2}, {2, 0.0f, 3.0f, 0, 2},
               {3, 0.3f, 0.0f, 0, 3},   {3, 0.3f, 0.0f, 1, 0},           {1, 0.3f, 0.0f, 0, 0},
               {0, 0.3f, 0.0f, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style * 100 + c.x * 10 + c.lookKey);
    CustomView.style = c.style;
    CustomView.offsetX = c.x;
    // The eye's forward place is the driver's plus the offset.
    CustomView.offsetY = c.y;
    session->lookKey = c.lookKey;
    UpdateGameCamera(session, 0, 0);
    EXPECT_EQ(session->customView, c.mode);
  }
}

// A tag reads the name, or the extra text after it, or the lag; it fades
// over the last 10 m before 60 m (2 m before 12 m in the mirror); it is
// empty beyond that, behind the camera or outside the view; its text
// stays within its 96 bytes whatever the names' lengths.
TEST_F(GameCameraTest, NameTagsFadeAndStayWithinTheirBytes) {
  ViewMode = 0;
  camera.position = At(100, 200, 3);
  camera.backVector = {0, -M, 0};
  ViewScaleFactor = 2.0f;
  camera.BuildViewMatrix();
  Car& other = *CurrentRace->players[1].car;
  struct Case {
    float ahead, across;
    int mirror;
    float limit, fade;
    const char* extra;
    int lag;
    const char* text;
    int alpha;  // -1: no tag
  } cases[] = {
      {30, 0, 0, 60, 10, "", 0, "Player 2", 255},
      {55, 0, 0, 60, 10, "", 0, "Player 2", 255 - 128},
      {61, 0, 0, 60, 10, "", 0, "", -1},
      {-5, 0, 0, 60, 10, "", 0, "", -1},
      {30, 300, 0, 60, 10, "", 0, "", -1},
      {11, 0, 1, 12, 2, "", 0, "Player 2", 255 - 128},
      {30, 0, 0, 60, 10, "pit", 0, "Player 2^8 (pit)", 255},
      {30, 0, 0, 60, 10, "", 1, "LAG (0.25)", 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ahead);
    Pose(other, {100 + c.across, 200 + c.ahead, 1.5f});
    snprintf(other.tag.extra, sizeof other.tag.extra, "%s", c.extra);
    other.tag.lagState = c.lag;
    other.tag.lagValue = 0.25f;
    BuildNameTag(other, "Player 2", c.mirror, c.limit, c.fade);
    EXPECT_STREQ(other.tag.text, c.text);
    if (c.alpha >= 0) {
      EXPECT_EQ(static_cast<int>(other.tag.colour >> 24), c.alpha);
      EXPECT_EQ(other.tag.colour & 0xFFFFFFu, 0xA0F050u);
      EXPECT_NEAR(other.tag.depth, c.ahead, 1e-3f);
      EXPECT_NEAR(other.tag.up, 1.5f + 1.5f - 3.0f, 1e-3f);
      EXPECT_EQ(other.tag.mirrored, c.mirror);
    }
  }
  // A network name of the longest with the longest extra text.
  other.tag.lagState = 0;
  Pose(other, {100, 230, 1.5f});
  memset(other.tag.extra, 'x', sizeof other.tag.extra - 1);
  other.tag.extra[sizeof other.tag.extra - 1] = 0;
  const std::string name(31, 'N');
  BuildNameTag(other, name.c_str(), 0, 60, 10);
  EXPECT_EQ(strnlen(other.tag.text, sizeof other.tag.text), sizeof other.tag.text - 1);
  EXPECT_EQ(std::string(other.tag.text).substr(0, 34), name + "^8 ");
}

// The projectors go to the nearest cars that cast a shadow, at most 8; of
// two at one distance the later in slot order comes first; the mirror
// leaves the viewed car out.
TEST_F(GameCameraTest, TheNearestShadowsTakeTheProjectors) {
  ASSERT_EQ(device.createResult, 0);
  camera.position = At(0, 0, 0);
  Car* cars[3] = {CurrentRace->players[0].car.get(), CurrentRace->players[1].car.get(),
                  CurrentRace->players[2].car.get()};
  const float distances[3] = {20, 10, 20};
  for (int i = 0; i < 3; ++i) {
    Pose(*cars[i], {0, distances[i], 0});
    cars[i]->castsShadow = 1;
    cars[i]->shadowLight[0] = static_cast<float>(i);
  }
  int count = -1;
  GfxBeginScene();
  ChooseShadowCars(session, &count, 0);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(Projectors[0].position[0], 1.0f);
  EXPECT_EQ(Projectors[1].position[0], 2.0f);
  EXPECT_EQ(Projectors[2].position[0], 0.0f);
  cars[1]->castsShadow = 0;
  ChooseShadowCars(session, &count, 1);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(Projectors[0].position[0], 2.0f);
  for (Projector& p : Projectors) p = Projector();
  ProjectorCount = 0;
  ForgetShadowTextures();
}

}  // namespace
}  // namespace qov::testing
