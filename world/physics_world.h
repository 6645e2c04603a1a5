// The rigid bodies stepped together in one race step of 0.01 s: the cars of
// the race and the bodies of layout objects while they are knocked about.
#pragma once
#include <cstdint>
#include <vector>

#include "core/fixed.h"
#include "world/step_effects.h"

namespace qov {

class PhysicsObject;
class WorkerPool;

constexpr int MAX_PHYSICS_BODIES = 64;
// The step's gravity without a world (m/s^2).
constexpr float DEFAULT_GRAVITY = -9.81f;
// The most threads that step bodies side by side.
constexpr int MAX_PHYSICS_THREADS = 24;

class PhysicsWorld {
 public:
  // Everything zero: no bodies, the overflow message not armed.
  void Clear();
  // The race's cars in slot order (the limit is never reached by them).
  void AddPlayerCars();
  // 0 when the list is full.
  int Add(PhysicsObject* body);
  // Removes the first entry of the body keeping the order of the rest; 0
  // when it is not listed.
  int Remove(PhysicsObject* body);
  bool IsListed(const PhysicsObject* body) const;
  // One race step; `collectNear` lets every car gather its near world
  // objects for its wheels. The phases that touch only each body's own
  // state run on the physics threads (PhysicsThreadCount), with the same
  // bits for any number of them.
  void Step(int collectNear);

  int32_t reportArmed = 0;  // 1: "Too many physics objects" may be shown
  int32_t count = 0;        // listed bodies, 0-64
  PhysicsObject* bodies[MAX_PHYSICS_BODIES] = {};  // borrowed, in list order

 private:
  void ResetAndPredict(WorkerPool& pool);
  void GatherNearBodies();
  void CollideAll(WorkerPool& pool, int collectNear);
  void IntegrateAll(WorkerPool& pool);
  void AddWakes(PhysicsObject& car);
  // The impulses the bodies handed each other in their motions, each
  // taken from its receiver in list order of the bodies that handed them.
  void DeliverImpulses();
  void CheckKnockedObjects();
  void DropSleepers();
  // Takes entry i out; the last listed body moves into its place.
  void TakeOut(int i);

  // Each listed body's record of the phase running (step_effects.h), and
  // where it stood before the integration.
  std::vector<StepRecord> records_ = std::vector<StepRecord>(MAX_PHYSICS_BODIES);
  FixedVector startPosition_[MAX_PHYSICS_BODIES];
  FixedVector startPrediction_[MAX_PHYSICS_BODIES];
};

// The threads that step the bodies: the setting "Physics Threads " (0
// for the machine's cores less one), from 1 (the world's own thread
// alone) to MAX_PHYSICS_THREADS. No result depends on it.
int PhysicsThreadCount();
// The physics threads (made again when the setting changes), for other
// work of the race step that touches only each item's own state.
WorkerPool& PhysicsWorkers();
// The end of a body's step runs on the world's thread in list order while
// the physics threads may still move the bodies after it. Called there
// before anything that the motion of another body may read or write, or
// that reaches beyond the body (the world's objects and paths, the race,
// messages, packets, sounds, graphics), it waits until every motion of
// the step is done; elsewhere it returns at once.
void AwaitPhysicsMotions();

// The session's physics world while a session runs; null otherwise.
extern PhysicsWorld* CurrentPhysicsWorld;
void SetPhysicsWorld(PhysicsWorld* world);
void ClearPhysicsWorld();

}  // namespace qov
