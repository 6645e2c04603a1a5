// The AI driver of one car: every race step it reads its car and the
// track's AI route and writes the car's controls as a player's hands would
// (steering, pedals, handbrake, shift buttons, the reset request). It
// follows its racing line, steps aside for cars alongside, plans passes of
// slower cars ahead, notices when it is stuck, damaged or finished, and
// learns the grip it really found at each node so that later speed profiles
// fit the car. It never touches the car's physics.
#pragma once
#include <cstdint>

#include "ai/ai.h"
#include "ai/path_info.h"
#include "world/float_vector.h"
#include "world/path_follower.h"

namespace qov {

class Car;
class TrackPath;

enum AiState : int32_t { AIS_WAIT = 1, AIS_DRIVE = 2, AIS_REJOIN = 3, AIS_STOP = 4, AIS_STOP_RESET = 5 };

constexpr float AI_STEER_FACTOR = 2.5132742f;  // 0.8 pi
constexpr float AI_OPPONENT_RANGE = 100.0f;    // m
constexpr float AI_SAFE_GAP = 10.0f;           // m
constexpr float AI_SPEED_MARGIN = 3.0f;        // m/s
constexpr float AI_BRAKE_G = 0.6f;
constexpr float AI_LATERAL_GAIN = 0.06f;
constexpr float AI_HEADING_GAIN = 1.0f;
constexpr float AI_BODY_GAIN = 0.3f;
constexpr float AI_LOOKAHEAD_GAIN = 0.004f;    // s per m/s
constexpr float AI_LEARN_UP = 0.05f;
constexpr float AI_LEARN_DOWN = 0.15f;
constexpr int AI_PASS_NODES = 20;
constexpr int AI_OPPONENTS = 24;               // one per race player slot

// Decisions about one other car of the race.
struct AiOpponent {
  int32_t countdown = 0;   // race steps until it is assessed again
  int32_t passActive = 0;
  float passOffset = 0;    // m relative to the line
};

class AiDriver {
 public:
  explicit AiDriver(int skill);
  AiDriver(const AiDriver&) = delete;
  AiDriver& operator=(const AiDriver&) = delete;

  void Reset();
  void Update(float dt);
  // See AiDriverUpdatesAlone (ai/ai.h).
  bool UpdatesAlone() const;
  void RequestNewLine() { knowledgeChanged = reOptimise = 1; }
  // False (with "Could not save KNW") when the file cannot be written;
  // true without writing while a lesson runs.
  bool SaveKnowledge() const;
  void KnowledgeFileName(char* out, size_t size) const;

  // The behaviours of the states and their parts; public for the tests,
  // which drive each one on a car of their own.
  void WaitAtStart();
  void Drive();
  void Stop();
  void BeginRejoin();
  void Rejoin();
  void BeginDrive();
  bool IsStuck(int32_t x, int32_t y);
  void ResetStuckCheck();
  void AssessOpponent(const Car& other, int slot, const FloatVector& d, float distance);
  int SideIsClear(int node, float offset, float look) const;
  int CheckOffsetPath(int node, float offset, float look) const;
  void LearnNode(int node);
  void ApplyControls(float dt);
  // The AI node: at or just behind the car's predicted place, -1 unknown.
  int AiNode() const { return follower.currentNode; }
  // The car values the racing line is made for, from the car.
  void FillCarValues(AiCarValues& values) const;

  // ---- The record ----
  char driverName[AI_DRIVER_NAME_SIZE] = {};
  char carCode[32] = {};
  Car* car = nullptr;  // not owned
  int32_t state = AIS_WAIT;
  int32_t stateCounter = 0;
  PathFollower follower;  // its node is the AI node
  PathInfo line;
  float throttleTarget = 0;  // 0..1
  float steeringTarget = 0;  // -1..1, positive steers right
  float brakeTarget = 0;     // 0..1
  int32_t stuckCheck[4][2] = {};  // 16.16 x and y
  int32_t learningNode = -1;
  int32_t gripCount = 0;
  float gripSum = 0;
  int32_t slipCount = 0;
  float slipSum = 0;
  float lookAhead = 0.2f;     // s
  uint8_t knowledgeChanged = 0;
  uint8_t reOptimise = 0;
  uint8_t skill = 0;          // 0..4
  float steeringRate = AI_STEER_FACTOR;  // full-lock units per second
  float brakeCapacity = 0;    // m/s2
  float downforce = 0;        // per (m/s)2, relative to gravity
  float desiredOffset = 0;    // m across the line, positive to the right
  float currentOffset = 0;    // m
  int32_t avoid = 0, blocked = 0, pullIn = 0;
  float speedCap = AI_FREE_SPEED;  // m/s
  AiOpponent opponents[AI_OPPONENTS];

  // Not part of the record: the car values of the line, made once per
  // reset (the drive step allocates nothing), and the body extents.
  AiCarValues carValues;
  float frontExtent = 0, rearExtent = 0;  // m along the car's forward axis

 private:
  // The steps of Drive, in their order; false ends the step.
  bool SetUpLine(TrackPath* route);
  bool RebuildLine(TrackPath& route);
  bool CheckStuckAndDamage();
  bool LeaveNeutral();
  void WatchOtherCars(const TrackPath& route);
  void ChooseOffset(float leftA, float rightA, float leftB, float rightB, float roadLeft, float roadRight);
  bool Predict(const TrackPath& route, PathInfoNode& r, float& slope, FloatVector& h, FixedVector& p);
  void SetPedals(const PathInfoNode& r, float slope);
  void Steer(const PathInfoNode& r, const FloatVector& h, const FixedVector& p);
  void GatherSamples(float targetSpeed);
  bool ReOptimise(TrackPath* route);
};

}  // namespace qov
