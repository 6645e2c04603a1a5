// The race on screen: a race of six sample cars on the sample track is
// driven for twelve seconds and kept as a single-player replay; the replay
// is played back on the OpenGL device (SDL's offscreen driver on Mesa's
// software renderer) at 1280 x 720, and one frame of it is drawn from each
// of the five views. Each picture is compared, at a quarter of its size in
// each direction, with the one committed beside this test; run with
// QOV_UPDATE_PICTURES=1 to write them anew, and look at them. With
// QOV_PICTURE_DIR set, the full pictures are written there too.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "car/car.h"
#include "car/car_draw.h"
#include "core/config.h"
#include "core/data_file.h"
#include "core/frame_clock.h"
#include "graphics/camera.h"
#include "graphics/gfx_device.h"
#include "graphics/helmet_model.h"
#include "graphics/light_texture.h"
#include "graphics/material_registry.h"
#include "graphics/mesh_group.h"
#include "graphics/texture_registry.h"
#include "graphics/tyre_marks.h"
#include "session/race.h"
#include "session/race_scene.h"
#include "session/replay_spr.h"
#include "tests/session/session_fixture.h"
#include "tests/support/picture_match.h"
#include "world/human_model_system.h"
#include "world/track_world.h"
#include "world/world_scene.h"
#include "graphics/background_sky.h"
#include "net/connection.h"
#include "net/join_client.h"
#include "net/master_link.h"
#include "net/net_services.h"
#include "net/skin_download.h"
#include "tests/net/fake_skin_service.h"
#include "tests/support/temp_dir.h"
#include "tools/content/skins.h"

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


// The first car stands on the grid with the throttle and the brake both
// down: its locked and spinning tyres slide, heat past twice their ideal
// and burn. The race keeps their puffs and the race scene draws them: from
// the first car's seat, the frame drawn with the puffs differs from the
// same frame drawn without them, along the trail they left on the right.
int MostSmoke = 0;
void Burnout(GameSession*, int) {
  Car* car = CurrentRace ? CurrentRace->players[0].car.get() : nullptr;
  if (!car) return;
  car->controls[CTL_THROTTLE] = 65535;
  car->controls[CTL_BRAKE] = 65535;
  car->controls[CTL_STEER] = STEER_CENTRE;
  const bool inNeutral = car->gear == 1 && car->targetGear == 1;
  car->controls[CTL_SHIFT_UP] = inNeutral && !car->controls[CTL_SHIFT_UP] ? 1 : 0;
  MostSmoke = std::max(MostSmoke, Smoke.count);
}

TEST_F(RaceScenePictureTest, ABurningTyreSmokesAndItsPuffsAreSeen) {
  const char* why = "";
  if (!StartOffscreenDevice(WIDTH, HEIGHT, &why)) GTEST_SKIP() << why;
  ASSERT_EQ(HumanModelSystem::Load(), 1);
  ASSERT_EQ(LoadHelmetModel(), 1);
  FixedCamera::Init(&DefaultCamera, {0, 0, 0}, {0, 65536, 0}, FIXED_ONE, 0, {0, 0, 65536});
  MostSmoke = 0;
  GameSession::WatchRaceSteps(Burnout);
  ASSERT_TRUE(Create());
  NoRender = 1;
  while (CurrentRace->stepCounter < 900) Frame(FRAME_MS);
  NoRender = 0;
  GameSession::WatchRaceSteps(nullptr);
  ASSERT_GT(Smoke.count, 0);
  // Burning rubber is white, at most half covering.
  for (int i = 0; i < Smoke.count; ++i) {
    const SmokeParticle& p = Smoke.particles[i];
    EXPECT_EQ(p.colour[0] & p.colour[1] & p.colour[2], 255);
    EXPECT_LE(p.colour[3], 128);
  }
  SetViewedCar(session, CurrentRace->players[0].car.get());
  constexpr int IN_CAR = 3;
  // Each compared frame follows one drawn with the puffs, so that the two
  // differ by the puffs alone.
  Shot(IN_CAR);
  const ColourImage smoky = Shot(IN_CAR);
  ClearSmoke();
  const ColourImage clear = Shot(IN_CAR);
  if (const char* dir = getenv("QOV_PICTURE_DIR")) {
    WritePng(std::string(dir) + "/race_smoke.png", smoky);
    WritePng(std::string(dir) + "/race_smoke_none.png", clear);
  }
  int right = 0, left = 0;
  for (int y = 0; y < HEIGHT; ++y) {
    for (int x = 0; x < WIDTH; ++x) {
      const size_t i = 3 * (static_cast<size_t>(y) * WIDTH + x);
      int d = 0;
      for (int c = 0; c < 3; ++c) d += std::abs(smoky.pixels[i + c] - clear.pixels[i + c]);
      if (d > 0) ++(x >= WIDTH / 2 ? right : left);
    }
  }
  EXPECT_GT(right, 5000);
  EXPECT_EQ(left, 0);
}

// The skin service's pictures are squares of magenta and white; under the
// car's paint colours and the light the magenta stays red and blue well
// above green, which nothing else of the race shows.
bool ShowsTheChecks(const uint8_t* p) { return p[2] > p[1] + 40 && p[0] > p[1] + 30; }
int CheckedPixels(const ColourImage& image) {
  int n = 0;
  for (size_t i = 0; i + 2 < image.pixels.size(); i += 3) n += ShowsTheChecks(&image.pixels[i]) ? 1 : 0;
  return n;
}
std::string CheckedJpeg() {
  constexpr int SIDE = 64;
  std::vector<uint8_t> rgb(SIDE * SIDE * 3);
  for (int y = 0; y < SIDE; ++y) {
    for (int x = 0; x < SIDE; ++x) {
      const bool white = ((x / 8) + (y / 8)) % 2 == 0;
      uint8_t* p = &rgb[3 * (static_cast<size_t>(y) * SIDE + x)];
      p[0] = 255;
      p[1] = white ? 255 : 0;
      p[2] = 255;
    }
  }
  if (!content::WriteJpegFile("checks.jpg", SIDE, SIDE, rgb, 90)) return "";
  const std::vector<uint8_t> bytes = ReadFileBytes("checks.jpg");
  return std::string(bytes.begin(), bytes.end());
}

// The second car's player (a WQ6) wears the skin "CHECKS" and the helmet
// "CHECKS", which this computer lacks: the car races in the default paint
// while the skin service sends both pictures, and once the network frame
// hands them over the race scene paints the skin on the car and the
// helmet picture on its driver's helmet.
TEST_F(RaceScenePictureTest, ADownloadedSkinAppearsOnTheCarInTheRaceScene) {
  const char* why = "";
  if (!StartOffscreenDevice(WIDTH, HEIGHT, &why)) GTEST_SKIP() << why;
  ASSERT_EQ(HumanModelSystem::Load(), 1);
  ASSERT_EQ(LoadHelmetModel(), 1);
  FixedCamera::Init(&DefaultCamera, {0, 0, 0}, {0, 65536, 0}, FIXED_ONE, 0, {0, 0, 65536});
  const std::string picture = CheckedJpeg();
  ASSERT_FALSE(picture.empty());
  FakeSkinService service;
  ASSERT_TRUE(service.Start(
      [&](const std::string& request) -> std::string {
        const bool known = request.rfind("GET /WQ6/512/WQ6_CHECKS.JPG ", 0) == 0 ||
                           request.rfind("GET /HEL/256/HEL_CHECKS.JPG ", 0) == 0;
        if (!known) return "HTTP/1.1 404 Not Found\r\n\r\n";
        return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(picture.size()) + "\r\n\r\n" + picture;
      },
      true));
  const SkinServiceSettings savedService = SkinService;
  snprintf(SkinService.address, sizeof SkinService.address, "127.0.0.1");
  SkinService.port = service.port();
  const int savedAutoGet = AutoGetSkins;
  AutoGetSkins = 1;
  // Skins are fetched only in a game on the master.
  const int savedOnline = OnlineMode;
  OnlineMode = 1;
  ASSERT_TRUE(AcquireWinsock(WINSOCK_SKINS));
  RacePlayer& wearer = CurrentRace->players[1];
  snprintf(wearer.carData.colours.name, sizeof wearer.carData.colours.name, "CHECKS");
  memcpy(wearer.info.helmetSkin, "CHECKS", 6);
  ASSERT_TRUE(Create());
  NoRender = 1;
  while (CurrentRace->stepCounter < 600) Frame(FRAME_MS);
  NoRender = 0;
  Car* car = CurrentRace->players[1].car.get();
  ASSERT_NE(car, nullptr);
  SetViewedCar(session, car);
  constexpr int CHASE = 0;
  Shot(CHASE);
  const ColourImage before = Shot(CHASE);
  ASSERT_GE(SkinQueueCount(), 2) << "the skin and the helmet asked for";
  // The network frame's share, while the worker fetches one after the
  // other (finished skins are kept while multiplayer runs).
  MultiplayerGameOn = 1;
  for (int i = 0; i < 5000 && (SkinWorkerBusy() || SkinQueueCount() > 0); ++i) {
    ServiceSkinDownloads();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ServiceSkinDownloads();
  MultiplayerGameOn = 0;
  StopSkinDownloads();
  ReleaseWinsock(WINSOCK_SKINS);
  SkinService = savedService;
  AutoGetSkins = savedAutoGet;
  OnlineMode = savedOnline;
  EXPECT_TRUE(FileExists("data\\skins_x\\WQ6_CHECKS.jpg"));
  ASSERT_NE(car->helmetMaterials[0], nullptr);
  ASSERT_NE(car->helmetMaterials[0]->texture, nullptr);
  EXPECT_STREQ(car->helmetMaterials[0]->texture->name, "HEL_CHECKS");
  EXPECT_EQ(car->helmetMaterials[0]->texture->width, 64) << "the fetched picture";
  Shot(CHASE);
  const ColourImage after = Shot(CHASE);
  if (const char* dir = getenv("QOV_PICTURE_DIR")) {
    WritePng(std::string(dir) + "/race_skin_before.png", before);
    WritePng(std::string(dir) + "/race_skin_after.png", after);
  }
  EXPECT_LT(CheckedPixels(before), 50) << "the default paint";
  EXPECT_GT(CheckedPixels(after), 5000) << "the fetched paint on the car";
  EXPECT_TRUE(MatchesPicture(Shrunk(after, SHRINK), QOV_SOURCE_DIR "/tests/session/race_downloaded_skin.png", 12, 400));
}

}  // namespace
}  // namespace qov::testing
