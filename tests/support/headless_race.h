// A whole race run headless, as a dedicated host runs it: the sample
// track, a race of sample cars and the game session stepping them from
// the game clock, with no display and no sound. The cars are driven by
// control streams: the path driver of the lapping tests records one (the
// control words that changed, step by step, as a replay keeps them), and
// playing the recording back drives the same race again.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "car/car_records.h"
#include "tests/support/path_driver.h"

namespace qov {
class Car;
struct GameSession;
class TrackPath;
class TrackWorld;
struct Screen;
}  // namespace qov

namespace qov::testing {

// One change of a car's control words at a race step.
struct ControlChange {
  uint32_t step;
  uint8_t index;   // CarControlIndex
  uint16_t value;
};
using ControlStream = std::vector<ControlChange>;

class HeadlessRace {
 public:
  HeadlessRace();
  ~HeadlessRace();
  HeadlessRace(const HeadlessRace&) = delete;
  HeadlessRace& operator=(const HeadlessRace&) = delete;

  // The working folder holds the sample data. Loads the track's
  // configuration, makes a race of `laps` laps with one AI-kind player
  // (its controls from a stream, no AI driver) per car code, and creates
  // the session on a screen of its own, run as a dedicated host without a
  // window. False when the world or a car does not load. With
  // `aiDrivers` the players keep the AI drivers the session gave them and
  // no stream drives their cars.
  // `aiSkill` is the race's AI skill level (0 newbie .. 4 pro).
  bool Begin(int config, int laps, const std::vector<const char*>& cars, bool aiDrivers = false, int aiSkill = 0);
  // The race's wind byte for the next Begin (0 calm, 1 and 2 random wind;
  // 1 unless set).
  void SetWind(int wind) { wind_ = wind; }
  // The grid place (0 the front) of the first car for the next Begin, the
  // others in turn behind it (0 unless set): a car can start alone from a
  // place of a fuller race.
  void SetFirstGridPlace(int place) { firstPlace_ = place; }
  // Recorded drivers stand on their brakes for this many race steps after
  // the green light before they drive off (0 unless set): cars that start
  // apart in time never drive in each other's wake.
  void SetStartDelay(int steps) { startDelay_ = steps; }
  // The session ends and the race and the world are freed.
  void End();

  // Record: every car follows its path driver and its control changes go
  // into streams(). Play: the given streams drive the cars.
  void Record();
  void Play(const std::vector<ControlStream>& streams);
  // Runs game frames of `frameMs` until `steps` race steps ran, every car
  // finished, or the session ended. Answers the race steps run.
  uint32_t Run(uint32_t steps, int frameMs);
  bool AllFinished() const;

  const std::vector<ControlStream>& streams() const { return streams_; }
  // Called at the start of every race step, before the drivers act: the
  // controls the cars hold are those of the step before.
  void WatchSteps(std::function<void()> watch) { watch_ = std::move(watch); }
  // A hash of every car's state and the race's results.
  uint32_t StateHash() const;

 private:
  static void OnStep(GameSession* session, int lastOfFrame);
  void ApplyControls();

  std::unique_ptr<TrackWorld> world_;
  std::unique_ptr<Screen> owner_;
  std::vector<PathDriver> drivers_;
  std::vector<ControlStream> streams_;
  std::vector<size_t> playPosition_;
  std::vector<CarControls> last_;
  std::vector<int> stuck_;  // steps each car has stood or crawled off the road
  std::function<void()> watch_;
  bool recording_ = true;
  bool aiDrivers_ = false;
  int wind_ = 1;
  int firstPlace_ = 0;
  int startDelay_ = 0;
  uint32_t greenStep_ = 0;  // the race step the lights went green at (0 before)
  int savedRunMode_ = 0;
};

}  // namespace qov::testing
