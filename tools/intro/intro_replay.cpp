/*
 * Runs a short race of three AI cars in a given folder and keeps the session's own recording of it
 * as the intro replay. WriteIntroReplay fixes the random seeds and the clock, builds the tables,
 * then has Scene load the track and start the race. It drives the session frame by frame on
 * simulated time, ends it, and copies the temporary recording to its final name. File names are
 * relative, so Scene must have entered the folder first; its destructor cleans up on every return
 * path.
 */
#include "tools/intro/intro_replay.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "ai/ai.h"
#include "car/tyre_slip_curve.h"
#include "core/car_tables.h"
#include "core/config.h"
#include "core/crc_tea.h"
#include "core/frame_clock.h"
#include "core/start_options.h"
#include "platform/files.h"
#include "session/game_session.h"
#include "session/race.h"
#include "session/replay_spr.h"
#include "tools/content/sample_cars.h"
#include "ui/screen.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov::intro {

namespace {

// Simulated time, not measured time: a frame of 20 ms spans two race steps at 100 steps a second.
constexpr int FRAME_MS = 20;
constexpr int STEPS_PER_SECOND = 100;
const char TRACK[] = "DQ1";
const char TEMP_RECORDING[] = "data\\spr\\temp_spr.spr";
const char INTRO[] = "data\\misc\\intro.spr";
// A road car, a touring car and a formula car, each in its own livery.
const char* const CARS[] = {"VZA", "WYU", "WQS"};

// Puts the working folder and the settings the race changes back as they
// were.
class Scene {
 public:
  // If getcwd fails, previous_ stays empty and the destructor leaves the working folder alone.
  explicit Scene(const std::string& dir) {
    char here[4096];
    if (getcwd(here, sizeof here)) previous_ = here;
    entered_ = chdir(dir.c_str()) == 0;
    runMode_ = RunMode;
    autoSave_ = SprAutoSave;
  }
  // The order matters: the session gets one more frame to act on the end request while its race
  // and track still exist, and only then are those freed.
  ~Scene() {
    if (GameSession* s = CurrentSession) {
      RequestSessionEnd();
      GameSession::Frame(s);
    }
    delete CurrentRace;
    CurrentRace = nullptr;
    world_.reset();
    RunMode = runMode_;
    SprAutoSave = autoSave_;
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) perror("chdir");
  }
  bool entered() const { return entered_; }
  bool LoadTrack();
  bool StartRace(Screen* owner);

 private:
  std::string previous_;
  bool entered_ = false;
  int runMode_ = 0, autoSave_ = 0;
  std::unique_ptr<TrackWorld> world_;
};

bool Scene::LoadTrack() {
  world_ = std::make_unique<TrackWorld>();
  if (!world_->Open(TRACK, "DQ", 0, 0, 1, 0, 0)) return false;
  int result = WORLD_LOAD_MORE;
  // The limit turns a load that never finishes into a failure, since the result is then still
  // WORLD_LOAD_MORE. A track without a driving path is refused too.
  for (int n = 0; result == WORLD_LOAD_MORE && n < 100000; ++n) result = world_->LoadStep();
  snprintf(MapName, sizeof MapName, "%s", TRACK);
  return result == WORLD_LOAD_DONE && world_->drivingPath;
}

// CurrentRace is set at once, so a race left half filled by an early return is still freed by the
// destructor. Players and car data must be complete before GameSession::Create.
bool Scene::StartRace(Screen* owner) {
  CurrentRace = new Race();
  Race& race = *CurrentRace;
  snprintf(race.trackName, sizeof race.trackName, "%s", TRACK);
  race.laps = 3;
  race.skillLevel = 4;
  race.wind = 0;
  for (size_t i = 0; i < sizeof CARS / sizeof CARS[0]; ++i) {
    PlayerInfo info;
    PlayerInfo::SetAi(info, AiNameTable[i], 0);
    info.playerId = static_cast<uint8_t>(i + 1);
    RacePlayer* p = race.AddPlayer(info, TRUSTED_SENDER);
    if (!p) return false;
    const int car = FindCarCode(CARS[i]);
    const content::CarDefinitionData data = content::SampleCarDefinition(car);
    snprintf(p->carData.carName, sizeof p->carData.carName, "%s", CarNames[car]);
    p->carData.setup = data.setups[0].setup;
    // The remainder keeps the index in range: with two colour sets, the third car (i = 2) takes
    // set 0.
    p->carData.colours = data.colourSets[i % data.colourSets.size()];
  }
  SessionState = SESSION_NONE;
  RaceKind = RACE_KIND_RACE;
  GameSession::Create(owner, SESSION_KIND_RACE, 0);
  // Success is judged by the outcome: each player must have a car and the recorder must be
  // running.
  for (int i = 0; i < race.playerCount; ++i) {
    if (!race.players[i].car) return false;
  }
  return IsSprRecording();
}

bool CopyFile(const char* from, const char* to) {
  FILE* in = OpenFile(from, "rb");
  if (!in) return false;
  std::vector<char> bytes;
  char buffer[8192];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  fclose(in);
  FILE* out = OpenFile(to, "wb");
  if (!out) return false;
  bool written = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed write.
  if (fclose(out) != 0) written = false;
  return written;
}

}  // namespace

bool WriteIntroReplay(const std::string& dir, std::string& error) {
  Scene scene(dir);
  if (!scene.entered()) {
    error = "cannot enter " + dir;
    return false;
  }
  // The same start every time: the wind, the objects and the drivers'
  // first choices come out the same.
  RunMode = RUN_INVISIBLE;
  SprAutoSave = 1;
  SharedRandom = 1;
  WorldRandom = 1;
  GameClockMs = 100000;
  Crc32MakeTable();
  BuildTyreSlipCurves();
  BuildSineTables();
  LoadAiNames("data\\misc\\drv.nam");
  if (!scene.LoadTrack()) {
    error = "the intro's track does not load";
    return false;
  }
  Screen owner{};
  Screen::Init(&owner, nullptr, nullptr, nullptr, nullptr, 0);
  if (!scene.StartRace(&owner)) {
    error = "the intro's race does not start";
    return false;
  }
  // 40 seconds at 100 steps a second make 4000 steps.
  const uint32_t steps = INTRO_SECONDS * STEPS_PER_SECOND;
  // The session is tested first, as it may end by itself before the last step.
  while (CurrentSession && CurrentRace->stepCounter < steps) {
    GameClockMs += FRAME_MS;
    FrameGameMs = FrameRealMs = FRAME_MS;
    GameSession::Frame(CurrentSession);
  }
  // The recorder has to reach its finished state before the copy, so the session is ended here
  // instead of being left to Scene.
  RequestSessionEnd();
  if (CurrentSession) GameSession::Frame(CurrentSession);
  if (SprRecorderState() != SPR_RECORDER_FINISHED || !CopyFile(TEMP_RECORDING, INTRO)) {
    error = "the intro replay could not be written";
    return false;
  }
  // Reached only after a complete copy; after a failure the temporary recording is left in place.
  RemoveFile(TEMP_RECORDING);
  return true;
}

}  // namespace qov::intro
