// The pit lane's states, the penalties and the pit work items, and the
// rules that decide a speeding penalty.
#pragma once
#include <cstdint>

namespace qov {

// pitLaneState.
enum PitLaneState {
  PIT_OUTSIDE = 0,
  PIT_IN_LANE = 1,
  PIT_WORKING = 2,       // stopped in a box, work under way
  PIT_PENALTY_LANE = 3,  // in the lane with a penalty pending: no work
  PIT_DONE = 4,          // work done or penalty stop made
};

// penaltyState, and the codes of the penalty packet (0 served).
enum PenaltyState {
  PENALTY_NONE = 0,
  PENALTY_DRIVE_THROUGH_GIVEN = 1,
  PENALTY_DRIVE_THROUGH = 2,  // to serve
  PENALTY_STOP_GO_GIVEN = 3,
  PENALTY_STOP_GO = 4,        // to serve
  PENALTY_30_SECONDS = 5,
  PENALTY_45_SECONDS = 6,
};

// Pit work items (pitWorkItem); item n is bit n of pitWorkFlags.
enum PitWorkItem {
  PIT_ITEM_NONE = 0,
  PIT_ITEM_STOP = 1,
  PIT_ITEM_FRONT_DAMAGE = 2,  // class 4: both front wheels at once
  PIT_ITEM_FRONT_TYRES = 3,
  PIT_ITEM_LEFT_FRONT_DAMAGE = 4,
  PIT_ITEM_LEFT_FRONT_TYRES = 5,
  PIT_ITEM_RIGHT_FRONT_DAMAGE = 6,
  PIT_ITEM_RIGHT_FRONT_TYRES = 7,
  PIT_ITEM_REAR_DAMAGE = 8,
  PIT_ITEM_REAR_TYRES = 9,
  PIT_ITEM_LEFT_REAR_DAMAGE = 10,
  PIT_ITEM_LEFT_REAR_TYRES = 11,
  PIT_ITEM_RIGHT_REAR_DAMAGE = 12,
  PIT_ITEM_RIGHT_REAR_TYRES = 13,
  PIT_ITEM_MINOR_DAMAGE = 14,
  PIT_ITEM_MAJOR_DAMAGE = 15,
  PIT_ITEM_SETUP = 16,
  PIT_ITEM_REFUEL = 17,
};

// Steps of one pit work item (3 s), of the stop itself (1 s), of the
// shortest stop-go (10 s), and before which no box stop counts (the cars
// still stand on the grid and in the boxes at the start).
constexpr int32_t PIT_ITEM_STEPS = 300;
constexpr int32_t PIT_STOP_STEPS = 100;
constexpr int32_t STOP_GO_STEPS = 1000;
constexpr int32_t PIT_OPEN_STEP = 2000;

// 0 for the codes that give nothing to serve, 1 for a drive-through or
// 30 s, 2 for a stop-go or 45 s.
int PenaltySeverity(int code);
// The penalty a speeding candidate (1 drive-through, 3 stop-go, 5 30 s,
// 6 45 s) gives on top of the penalty state; 0 for none.
int SpeedingPenalty(int candidate, int penaltyState);
// The candidate for `speed` in an area whose limit is `limit` (m/s): 0
// within the limit, 1 or 3 (in the last laps 5 or 6) above it.
int SpeedingCandidate(float speed, float limit, bool lateInRace);

}  // namespace qov
