/*
 * Checks the fixed-point camera against figures that can be worked out by hand. Each test starts
 * from one view on an 800 x 600 recording device, with the eye at the origin looking along -y,
 * then moves or turns the camera and reads the results. Building the view also fills state outside
 * the object, such as CameraMatrix, ClipRect and ViewPlanes, and the projection is called without
 * naming a camera. The tests therefore share globals, which the fixture saves, restores or clears.
 */
#include "graphics/camera.h"

#include <gtest/gtest.h>

#include "core/config.h"
#include "graphics/gfx_device.h"
#include "graphics/mesh_lit_batch.h"
#include "tests/support/recording_device.h"

namespace qov {
namespace {

// Metres to 16.16 fixed point, cut towards zero: M(0.5) is 32768 and M(-3) is -196608. The result
// must fit 32 bits, so arguments have to stay within 32768 metres either way.
constexpr int32_t M(double metres) { return static_cast<int32_t>(metres * 65536); }

// An 800 x 600 view of 90 degrees across (zoom 2): half the width is 45
// degrees, 400 pixels.
class CameraTest : public ::testing::Test {
 protected:
  testing::ScopedRecordingDevice device;
  FixedCamera camera;
  // Member initialisers run before SetUp, so these hold the values from before the fixture's own
  // changes.
  float savedZoom = ViewScaleFactor, savedEditor = EditorViewFactor, savedSoft = EditorSoft;
  float savedIntensity = SunIntensity;
  Colour savedSun = SunColour;
  int savedScreenOptions = ScreenOptions;
  // The lighting update writes the shading levels other tests light by.
  ShadingLevels savedShading = Shading;
  WorldSunLight savedWorldSun = WorldSun;

  void SetUp() override {
    ASSERT_EQ(device.createResult, 0);
    BuildSineTables();
    // The scale has to be set before the camera is placed, since the view built there takes its
    // zoom from it: 2.0 becomes 131072 in camera.zoom.
    ViewScaleFactor = 2.0f;
    Place({0, 0, 0}, {0, 65536, 0});
  }
  void TearDown() override {
    ViewScaleFactor = savedZoom;
    EditorViewFactor = savedEditor;
    EditorSoft = savedSoft;
    SunIntensity = savedIntensity;
    SunColour = savedSun;
    ScreenOptions = savedScreenOptions;
    Shading = savedShading;
    WorldSun = savedWorldSun;
    FreeCameraMode = 0;
    OrthoZoom = 0;
    // The camera is a member of the fixture and dies with it, so a pointer left to it would dangle
    // in the next test.
    CurrentCamera = nullptr;
  }
  // The back vector points against the line of sight, so the unit vector {0, 65536, 0} makes the
  // camera look along -y.
  void Place(const FixedVector& position, const FixedVector& back) {
    FixedCamera::Init(&camera, position, back, 65536, 0, {0, 0, 65536});
    camera.BuildViewMatrix();
  }
};

// Screen units run from -1 to 1 on both axes, with y growing downwards. At 10 m ahead half the
// width spans 10 m, so 1 m aside is 0.1; half the height spans 7.5 m, so 1 m up is -1 / 7.5 =
// -0.13333. The left edge counts as inside and the right edge does not, yet the point is written
// for both.
TEST_F(CameraTest, PointsProjectToScreenUnits) {
  struct Case {
    const char* name;
    double x, y, z;
    int inside;
    float sx, sy;
  } cases[] = {
      {"straight ahead", 0, -10, 0, 1, 0.0f, 0.0f},
      {"one metre to the world's -x lies right", -1, -10, 0, 1, 0.1f, 0.0f},
      {"one metre up lies above", 0, -10, 1, 1, 0.0f, -0.13333f},
      {"on the right edge", -10, -10, 0, 0, 1.0f, 0.0f},
      {"on the left edge", 10, -10, 0, 1, -1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    // No expected result is 7, so an output left unwritten shows.
    float x = 7, y = 7;
    EXPECT_EQ(ProjectToScreen({M(c.x), M(c.y), M(c.z)}, &x, &y), c.inside) << c.name;
    EXPECT_NEAR(x, c.sx, 1e-4f) << c.name;
    EXPECT_NEAR(y, c.sy, 1e-4f) << c.name;
  }
  // Behind the eye: nothing written.
  float x = 7, y = 7;
  EXPECT_EQ(ProjectToScreen({0, M(10), 0}, &x, &y), 0);
  EXPECT_EQ(x, 7.0f);
  EXPECT_EQ(y, 7.0f);
}

TEST_F(CameraTest, TheViewportGivesClipEdgesPlanesAndTheHorizon) {
  EXPECT_EQ(camera.centreX, 400);
  EXPECT_EQ(camera.centreY, 300);
  EXPECT_EQ(camera.zoom, 131072);
  // The vertical zoom is the horizontal one scaled by the picture's shape: 131072 * 600 / 800 =
  // 98304.
  EXPECT_EQ(camera.zoomVertical, 98304);
  EXPECT_EQ(camera.pixelsPerUnit, 400);
  EXPECT_EQ(camera.horizonY, 300);
  // Clip edges count quarter pixels up to the last one inside the picture: 800 * 4 - 1 = 3199 and
  // 600 * 4 - 1 = 2399.
  EXPECT_EQ(ClipRect.right, 3199);
  EXPECT_EQ(ClipRect.bottom, 2399);
  // Left: (1, 0, 1) / sqrt 2; bottom: (0, 1, 0.75) / 1.25.
  EXPECT_NEAR(ViewPlanes[0].x, 46341, 1);
  EXPECT_NEAR(ViewPlanes[0].z, 46341, 1);
  EXPECT_NEAR(ViewPlanes[2].y, 52429, 1);
  EXPECT_NEAR(ViewPlanes[2].z, 39322, 1);
  // Looking down at 45 degrees the horizon stands half a width above the centre.
  Place({0, 0, M(10)}, {0, 46341, 46341});
  EXPECT_NEAR(camera.horizonY, -100, 1);
}

TEST_F(CameraTest, AVerticalBackVectorTakesItsRightFromTheHeading) {
  camera.heading = 0;
  Place({0, 0, M(100)}, {0, 0, 65536});
  // Set again after Place, so that the matrix checked below rests on heading 0 whatever the
  // initialisation leaves there.
  camera.heading = 0;
  camera.BuildViewMatrix();
  // Straight down, the picture's up is the heading's direction, +y.
  EXPECT_EQ(CameraMatrix.m[0][0], -65536);
  EXPECT_EQ(CameraMatrix.m[1][1], -65536);  // up row: -ny x z
  EXPECT_EQ(CameraMatrix.m[2][2], -65536);
  EXPECT_LT(camera.horizonY, -10000);  // far above the picture
  float x, y;
  EXPECT_EQ(ProjectToScreen({0, 0, 0}, &x, &y), 1);
}

// A full turn is 65536 units. Heading 16384 is a quarter turn and swings the back vector from +y
// to -x; pitch 8192 is 45 degrees and gives 0.7071 * 65536 = 46341 on both y and z.
TEST_F(CameraTest, DirectionsFromHeadingAndPitch) {
  struct Case {
    uint16_t heading;
    int16_t pitch;
    FixedVector back;
  } cases[] = {{0, 0, {0, 65536, 0}}, {16384, 0, {-65536, 0, 0}}, {0, 8192, {0, 46341, 46341}}};
  for (const Case& c : cases) {
    camera.heading = c.heading;
    camera.pitch = c.pitch;
    camera.SetDirectionFromAngles();
    EXPECT_NEAR(camera.backVector.x, c.back.x, 2) << c.heading << " " << c.pitch;
    EXPECT_NEAR(camera.backVector.y, c.back.y, 2) << c.heading << " " << c.pitch;
    EXPECT_NEAR(camera.backVector.z, c.back.z, 2) << c.heading << " " << c.pitch;
  }
}

// One count of dy is 18 units: 3072 - 10 * 18 = 2892. A dy of 10000 would reach 3072 - 180000, far
// outside int16_t, so the limit must be applied before the value is narrowed. Mode 1 has a lower
// limit of 8192, above the starting pitch, so there a downward push raises it.
TEST_F(CameraTest, ThePitchStaysWithinItsLimitsWhateverTheMouseDoes) {
  struct Case {
    int mode, dy, invert;
    int16_t pitch;
  } cases[] = {{0, -10000, 0, 15474}, {0, 10000, 0, -15474}, {1, 10000, 0, 8192}, {0, 10000, 1, 15474}, {0, 10, 0, 2892}};
  for (const Case& c : cases) {
    FreeCameraMode = c.mode;
    ScreenOptions = c.invert ? 0x10 : 0;
    camera.pitch = 3072;
    CameraMouseEvent e;
    e.look = true;
    e.dy = c.dy;
    HandleCameraMouse(e);
    EXPECT_EQ(camera.pitch, c.pitch) << c.mode << " " << c.dy;
  }
  ScreenOptions = 0;
  CameraMouseEvent e;
  e.look = true;
  e.dx = 10;
  camera.heading = 0;
  // Sideways one count is 36 units, twice the step of the pitch.
  HandleCameraMouse(e);
  EXPECT_EQ(camera.heading, 360);
}

TEST_F(CameraTest, APlannedMoveEndsExactlyAtTheNewPlacementAndStays) {
  EditorSoft = 0.5f;
  ResetCameraMotion();
  const FixedVector start = camera.position;
  // The odd units show any rounding at the end: M(1000) + 1 is 65536001, which a 24-bit float
  // mantissa cannot hold.
  const FixedVector target{M(1000) + 1, -M(3) - 7, M(2)};
  camera.position = target;
  camera.heading = 4096;
  camera.pitch = 1024;
  PlanCameraMotion();
  EXPECT_EQ(camera.position, start);  // the move starts where the camera is
  camera.SetDirectionFromAngles();
  const FixedVector plannedBack = camera.backVector;
  // 0.25 s of a 0.5 s move. The bounds below only ask that the camera is under way, which leaves
  // the easing curve free.
  for (int i = 0; i < 25; ++i) StepCameraMotion(0.01f);
  SetCameraPlacement();
  EXPECT_GT(camera.position.x, M(10));
  EXPECT_LT(camera.position.x, M(990));
  for (int i = 0; i < 40; ++i) StepCameraMotion(0.01f);
  SetCameraPlacement();
  EXPECT_EQ(camera.position, target);
  EXPECT_EQ(camera.backVector, plannedBack);
  // Time past the end of the move must not carry the camera beyond its target.
  StepCameraMotion(5.0f);
  SetCameraPlacement();
  EXPECT_EQ(camera.position, target);
}

TEST_F(CameraTest, GroundPointsUnderTheMouse) {
  FreeCameraMode = 2;  // the view placement is the camera's own
  EditorViewFactor = 2.0f;
  // Level: the top of the picture is above the horizon.
  FixedVector point;
  EXPECT_EQ(PickGroundPointAt(&point, 0, 400, 0, 800, 600), 0);
  // 10 m up, looking down at 45 degrees: the centre falls 10 m ahead.
  Place({0, 0, M(10)}, {0, 46341, 46341});
  ASSERT_EQ(PickGroundPointAt(&point, 0, 400, 300, 800, 600), 1);
  // 64 units are about a millimetre.
  EXPECT_NEAR(point.x, 0, 64);
  EXPECT_NEAR(point.y, -M(10), 64);
  EXPECT_EQ(point.z, 0);
  // On a plane 2 m up it falls 8 m ahead.
  ASSERT_EQ(PickGroundPointAt(&point, M(2), 400, 300, 800, 600), 1);
  EXPECT_NEAR(point.y, -M(8), 64);
  float right[3], forward[3], up[3];
  GetViewBasis(right, forward, up);
  EXPECT_NEAR(right[0], -1.0f, 1e-5f);
  EXPECT_NEAR(up[2], 0.7071f, 1e-4f);
}

TEST_F(CameraTest, TheFreeCameraMovesAlongItsLevelDirection) {
  FreeCameraMode = 2;
  Place({0, 0, M(1)}, {0, 65536, 0});
  int speed = 10;
  FreeCameraKeys keys;
  keys.forward = true;
  MoveFreeCamera(&speed, keys, 500);
  // 10 m/s for half a second, times the overhead view's height factor 2.
  EXPECT_NEAR(camera.position.y, -M(10), 2);
  EXPECT_EQ(camera.position.z, M(1));
  keys = FreeCameraKeys();
  keys.faster = true;
  // The speed goes through a pointer because the keys change it: one second of faster takes it
  // from 10 to 40.
  MoveFreeCamera(&speed, keys, 1000);
  EXPECT_EQ(speed, 40);
  keys.ctrl = true;
  keys.up = true;
  keys.faster = false;
  MoveFreeCamera(&speed, keys, 500);
  EXPECT_EQ(camera.position.z, M(2));
}

TEST_F(CameraTest, LightingLevelsFromTheSchemeColours) {
  SunColour = {255, 200, 100, 0};
  SunIntensity = 0.5f;
  camera.ambientColour = {100, 100, 100, 0};
  camera.secondColour = {150, 160, 200, 0};
  // The sun is colour times intensity, cut to whole numbers: 255 * 0.5 gives 127. The other levels
  // fit a scale of 1.27: ambient 100 gives 127, and the sky factors come from the second colour
  // less the ambient, 50, 60 and 100, as 63, 76 and 127.
  camera.UpdateLighting();
  EXPECT_EQ(camera.sunRed, 127);
  EXPECT_EQ(camera.sunGreen, 100);
  EXPECT_EQ(camera.sunBlue, 50);
  EXPECT_EQ(camera.secondBlue, 200);
  EXPECT_EQ(Shading.ambient[0], 127);
  EXPECT_EQ(Shading.skyFactor[0], 63);
  EXPECT_EQ(Shading.skyFactor[1], 76);
  EXPECT_EQ(Shading.skyFactor[2], 127);
  EXPECT_EQ(WorldSun.colour[0], 127);
}

}  // namespace
}  // namespace qov
