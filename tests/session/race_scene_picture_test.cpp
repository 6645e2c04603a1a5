// The race on screen: a race of six sample cars on the sample track is
// driven for twelve seconds and kept as a single-player replay; the replay
// is played back on the OpenGL device (SDL's offscreen driver on Mesa's
// software renderer) at 1280 x 720, and one frame of it is drawn from each
// of the five views. Each picture is compared, at a quarter of its size in
// each direction, with the one committed beside this test; run with
// QOV_UPDATE_PICTURES=1 to write them anew, and look at them. With
// QOV_PICTURE_DIR set, the full pictures are written there too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "car/car.h"
#include "car/car_draw.h"
#include "core/config.h"
#include "core/frame_clock.h"
#include "graphics/camera.h"
#include "graphics/gfx_device.h"
#include "graphics/helmet_model.h"
#include "graphics/light_texture.h"
#include "graphics/material_registry.h"
#include "graphics/mesh_group.h"
#include "graphics/texture_registry.h"
#include "session/race.h"
#include "session/race_scene.h"
#include "session/replay_spr.h"
#include "tests/session/session_fixture.h"
#include "tests/support/picture_match.h"
#include "world/human_model_system.h"
#include "world/track_world.h"
#include "world/world_scene.h"
#include "graphics/background_sky.h"

namespace qov::testing {
namespace {

constexpr int WIDTH = 1280, HEIGHT = 720;
constexpr int SHRINK = 4;  // the committed pictures: a quarter of the width and height
const std::vector<const char*> CARS = {"VZA", "WQ6", "JN7", "ZK2", "HJ2", "QW3"};
constexpr uint32_t RECORDED_STEPS = 1400;
constexpr uint32_t SHOT_STEP = 1300;
constexpr int FRAME_MS = 100;


class RaceScenePictureTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    snprintf(MapName, sizeof MapName, "%s", "DQ1");
    snprintf(CurrentRace->trackName, sizeof CurrentRace->trackName, "%s", "DQ1");
    CurrentRace->laps = 3;
    for (const char* car : CARS) AddPlayer(car, PLAYER_LOCAL_AI);
    ShowNames = 2;
  }
  void TearDown() override {
    CloseSpReplay();
    NoRender = 0;
    SessionTest::TearDown();
    FreeHelmetModel();
    HumanModelSystem::Free();
    CurrentCamera = nullptr;
    GfxShutdown();
    ReleaseAllMaterials(false);
    ReleaseAllTextures(false);
  }

  // Six cars driven by path drivers for the recorded steps, kept as the
  // replay "pictures".
  void RecordRace() {
    SprAutoSave = 1;
    {
      PathDriversAtTheWheel drivers(*world->drivingPath, static_cast<int>(CARS.size()), 6.0f, 0.15f);
      ASSERT_TRUE(Create());
      while (CurrentRace->stepCounter < RECORDED_STEPS) Frame(FRAME_MS);
      ASSERT_EQ(SprRecorderState(), SPR_RECORDER_ON);
    }
    RequestSessionEnd();
    GameSession::Frame(CurrentSession);
    session = nullptr;
    delete CurrentRace;
    CurrentRace = nullptr;
    ASSERT_TRUE(RenameTempSpr("pictures"));
  }

  ColourImage Shot(int view) {
    SetViewType(session, view);
    // The frame as the session draws it: the sky first, then the scene.
    BackgroundDrawn = 0;
    PlaceCamera(session);
    DrawTrackSky();
    DrawRaceScene(session, 0);
    GfxEndScene();
    return ReadBackBufferImage(*GfxDevice);
  }
};

TEST_F(RaceScenePictureTest, OneFrameOfARecordedRaceFromEveryView) {
  ASSERT_NO_FATAL_FAILURE(RecordRace());
  const char* why = "";
  if (!StartOffscreenDevice(WIDTH, HEIGHT, &why)) GTEST_SKIP() << why;
  // The world was loaded before the device existed, when no picture could
  // be made: its textures and meshes are made again, as after a display
  // change.
  ASSERT_NE(CurrentWorld, nullptr);
  ReleaseAllMaterials(true);
  ReleaseAllTextures(true);
  ForgetLightTexture();
  CurrentWorld->RestoreLighting();
  CurrentWorld->ReleaseMeshes();
  ASSERT_EQ(HumanModelSystem::Load(), 1);
  ASSERT_EQ(LoadHelmetModel(), 1);
  FixedCamera::Init(&DefaultCamera, {0, 0, 0}, {0, 65536, 0}, FIXED_ONE, 0, {0, 0, 65536});
  ASSERT_EQ(OpenSpReplay(&owner, "pictures", 1), 1);
  ReadSprRaceSetup(&owner);
  SessionState = SESSION_REPLAY;
  ASSERT_TRUE(Create(SESSION_KIND_MENU_REPLAY));
  // The frames up to the shot are played, not drawn.
  NoRender = 1;
  while (CurrentRace && CurrentSession && CurrentRace->stepCounter < SHOT_STEP) Frame(FRAME_MS);
  ASSERT_NE(CurrentRace, nullptr);
  NoRender = 0;
  ASSERT_EQ(CurrentRace->stepCounter, SHOT_STEP);
  // The camera follows the second car: the others round it.
  SetViewedCar(session, CurrentRace->players[1].car.get());
  const char* dir = getenv("QOV_PICTURE_DIR");
  for (int view = 0; view <= 4; ++view) {
    SCOPED_TRACE(view);
    const ColourImage drawn = Shot(view);
    ASSERT_EQ(drawn.width, WIDTH);
    if (dir) WritePng(std::string(dir) + "/race_view_" + std::to_string(view) + ".png", drawn);
    const std::string path = std::string(QOV_SOURCE_DIR "/tests/session/race_view_") + std::to_string(view) + ".png";
    EXPECT_TRUE(MatchesPicture(Shrunk(drawn, SHRINK), path, 12, 400));
  }
}

}  // namespace
}  // namespace qov::testing
