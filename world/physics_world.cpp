// One race step of every listed body, in a fixed order: resets and
// predictions, the broad phase that wakes resting layout bodies, collision,
// integration with the wakes of the cars ahead, the knocked objects and the
// clean-up of bodies that went to sleep.
#include "world/physics_world.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "core/config.h"
#include "core/safe_round.h"
#include "core/worker_pool.h"
#include "world/layout_object.h"
#include "world/physics_object.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {

PhysicsWorld* CurrentPhysicsWorld = nullptr;

namespace {

// The pool moving the bodies while the ends of their steps follow.
WorkerPool* motionsUnderWay = nullptr;

constexpr float STEP_SECONDS = 0.01f;
// The overflow message is armed again once the list has shrunk this far.
constexpr int REARM_COUNT = 24;
// Knocked objects are looked at every this many race steps.
constexpr int32_t KNOCK_CHECK_STEPS = 100;
// Checks after which a knocked object stops moving for good.
constexpr int32_t DROP_CHECKS = 8;
// 16.16: a body this near on both axes keeps a dropped object down.
constexpr int64_t RESTORE_DISTANCE = int64_t{100} * 65536;
// 16.16 heights between which a plain body stays in the world.
constexpr int32_t LOWEST_BODY = -20 * 65536, HIGHEST_BODY = 80 * 65536;
// A wake only lies behind a car moving mostly level through the air.
constexpr float WAKE_LEVEL_LIMIT = 0.5f;

// `work` for listed body i with that body's record as the thread's
// current one.
template <typename F>
auto WithRecord(std::vector<StepRecord>& records, F work) {
  return [&records, work](int i) {
    StepRecord& record = records[static_cast<size_t>(i)];
    record.Clear();
    SetCurrentStepRecord(&record);
    work(i);
    SetCurrentStepRecord(nullptr);
  };
}

}  // namespace

int PhysicsThreadCount() {
  if (PhysicsThreads <= 0) return DefaultWorkerThreads(MAX_PHYSICS_THREADS);
  return std::min(PhysicsThreads, MAX_PHYSICS_THREADS);
}

WorkerPool& PhysicsWorkers() {
  static std::unique_ptr<WorkerPool> pool;
  const int threads = PhysicsThreadCount();
  if (!pool || pool->Threads() != threads) {
    pool.reset();
    pool = std::make_unique<WorkerPool>(threads);
  }
  return *pool;
}

void AwaitPhysicsMotions() {
  if (motionsUnderWay) motionsUnderWay->AwaitWork();
}

void SetPhysicsWorld(PhysicsWorld* world) { CurrentPhysicsWorld = world; }
void ClearPhysicsWorld() { CurrentPhysicsWorld = nullptr; }

void PhysicsWorld::Clear() {
  reportArmed = 0;
  count = 0;
  for (PhysicsObject*& b : bodies) b = nullptr;
}

void PhysicsWorld::AddPlayerCars() {
  reportArmed = 1;
  count = 0;
  for (int n = 0; n < WORLD_RACE_SLOTS && count < MAX_PHYSICS_BODIES; ++n) {
    if (PhysicsObject* car = WorldRaceCarBody(n)) bodies[count++] = car;
  }
}

int PhysicsWorld::Add(PhysicsObject* body) {
  if (count >= MAX_PHYSICS_BODIES) return 0;
  bodies[count++] = body;
  return 1;
}

int PhysicsWorld::Remove(PhysicsObject* body) {
  for (int i = 0; i < count; ++i) {
    if (bodies[i] != body) continue;
    for (int k = i + 1; k < count; ++k) bodies[k - 1] = bodies[k];
    bodies[--count] = nullptr;
    return 1;
  }
  return 0;
}

bool PhysicsWorld::IsListed(const PhysicsObject* body) const {
  for (int i = 0; i < count; ++i) {
    if (bodies[i] == body) return true;
  }
  return false;
}

void PhysicsWorld::TakeOut(int i) {
  bodies[i] = bodies[count - 1];
  bodies[--count] = nullptr;
}

void PhysicsWorld::Step(int collectNear) {
  WorkerPool& pool = PhysicsWorkers();
  ResetAndPredict(pool);
  GatherNearBodies();
  if (count <= REARM_COUNT) reportArmed = 1;
  CollideAll(pool, collectNear);
  IntegrateAll(pool);
  if (WorldRaceStep() % KNOCK_CHECK_STEPS == 0) CheckKnockedObjects();
  DropSleepers();
}

void PhysicsWorld::ResetAndPredict(WorkerPool& pool) {
  // A reset and a rebuilt body reach beyond the body (the sounds, the
  // graphics): on this thread, before the predictions.
  for (int i = 0; i < count; ++i) {
    PhysicsObject* b = bodies[i];
    if (b->GetKind() == BODY_CAR) b->ServeResetRequest();
    b->PrepareStep();
  }
  pool.Run(count, [this](int i) { bodies[i]->CollideFixed(STEP_SECONDS); });
}

void PhysicsWorld::GatherNearBodies() {
  const TrackWorld* world = CurrentWorld;
  if (!world) return;
  const int searched = count;
  for (int i = 0; i < searched; ++i) {
    PhysicsObject* b = bodies[i];
    int x0, x1, y0, y1;
    if (!world->GetCellRange(x0, x1, y0, y1, b->predictedPosition.x, b->predictedPosition.y, FixedOfMetres(b->radius))) {
      continue;
    }
    for (int row = y0; row <= y1; ++row) {
      for (int column = x0; column <= x1; ++column) {
        for (const BodyGridNode* node = world->bodyGrid[column + GRID_CELLS * row]; node; node = node->next) {
          PhysicsObject* other = node->object->body;
          if (!other) continue;
          const float reach = other->radius + b->radius;
          if (!(Length(MetresBetween(other->predictedPosition, b->predictedPosition)) < reach) || IsListed(other)) continue;
          if (count < MAX_PHYSICS_BODIES) {
            bodies[count++] = other;
            other->CollideFixed(STEP_SECONDS);
          } else if (reportArmed) {
            WorldShowErrorMessage("Too many physics objects");
            reportArmed = 0;
          }
        }
      }
    }
  }
}

void PhysicsWorld::CollideAll(WorkerPool& pool, int collectNear) {
  pool.Run(count, WithRecord(records_, [this, collectNear](int i) {
    PhysicsObject* b = bodies[i];
    const bool car = b->GetKind() == BODY_CAR;
    if (car) SetCollidingCar(b);
    b->Collide(STEP_SECONDS, collectNear);
    if (car) SetCollidingCar(nullptr);
    // The wakes the other cars left in their predictions, which no
    // collision changes, for the integration (in the same pass to spare
    // the threads a meeting).
    if (car) AddWakes(*b);
  }));
  for (int i = 0; i < count; ++i) ApplyStepEvents(records_[static_cast<size_t>(i)]);
}

void PhysicsWorld::AddWakes(PhysicsObject& car) {
  for (int n = 0; n < WORLD_RACE_SLOTS; ++n) {
    PhysicsObject* ahead = WorldRaceCarBody(n);
    WakeShape wake;
    if (!ahead || ahead == &car || !ahead->enabled || !ahead->GetWake(wake)) continue;
    if (!(std::fabs(wake.direction.z) < WAKE_LEVEL_LIMIT)) continue;
    // Where this car sits in the oval behind (or just ahead of) the other.
    const FloatVector d = MetresBetween(car.predictedPosition, ahead->predictedPosition);
    const float along = Dot(d, wake.direction);
    const float side = std::fabs(d.x * wake.direction.y - d.y * wake.direction.x);
    if (!(wake.rearReach < along && along < wake.frontReach && side < wake.halfWidth)) continue;
    const float reach = along > 0 ? wake.frontReach : wake.rearReach;
    const float q = (along / reach) * (along / reach) + (side / wake.halfWidth) * (side / wake.halfWidth);
    if (q < 1) car.AddWake(wake.airVelocity, (1 - q) * wake.strength);
  }
}

void PhysicsWorld::IntegrateAll(WorkerPool& pool) {
  const float gravity = CurrentWorld ? CurrentWorld->gravity : DEFAULT_GRAVITY;
  for (int i = 0; i < count; ++i) {
    PhysicsObject* b = bodies[i];
    b->listIndex = i;
    b->impulsesDropped = 0;
    startPosition_[i] = b->position;
    startPrediction_[i] = b->predictedPosition;
  }
  // Every car feels the wakes the others left (CollideAll has added them).
  // Two bodies ahead of the one it starts, the world's thread asks for the
  // memory their starts read (a start takes about as long as one such
  // fetch). On one thread it is in this core's cache already.
  constexpr int PREFETCH_AHEAD = 2;
  const bool fetchAhead = pool.Threads() > 1;
  for (int i = 0; fetchAhead && i < count && i < PREFETCH_AHEAD; ++i) bodies[i]->PrefetchStepStart();
  for (int i = 0; i < count; ++i) {
    if (fetchAhead && i + PREFETCH_AHEAD < count) bodies[i + PREFETCH_AHEAD]->PrefetchStepStart();
    bodies[i]->StartStep(STEP_SECONDS, gravity);
  }
  // The end of each body's step follows its motion in list order, while
  // the bodies after it still move: what it hands others waits for every
  // motion (AwaitPhysicsMotions), the rest touches the body alone.
  motionsUnderWay = &pool;
  pool.RunAndFollow(
      count, WithRecord(records_, [this, gravity](int i) { bodies[i]->StepMotion(STEP_SECONDS, gravity); }),
      [this](int i) {
        PhysicsObject* b = bodies[i];
        const StepRecord& record = records_[static_cast<size_t>(i)];
        if (!record.woken.empty() || !record.events.empty()) AwaitPhysicsMotions();
        ApplyStepEvents(record);
        b->FinishStep(STEP_SECONDS);
        if (b->GetKind() == BODY_CAR) b->CountRaceStep();
      });
  motionsUnderWay = nullptr;
  DeliverImpulses();
  for (int i = 0; i < count; ++i) bodies[i]->listIndex = -1;
}

void PhysicsWorld::DeliverImpulses() {
  for (int from = 0; from < count; ++from) {
    for (const HandedImpulse& h : records_[static_cast<size_t>(from)].impulses) {
      const PhysicsObject& to = *h.to;
      const int at = to.listIndex;
      // Handed before the receiver's own step: it found the receiver where
      // it stood at the start, and the receiver's step may have dropped it.
      // Handed after: where the step left it.
      const bool before = at > from;
      if (before && to.impulsesDropped) continue;
      const bool prediction = h.arm == ImpulseArm::ABOUT_PREDICTION;
      const FixedVector& reference = before ? (prediction ? startPrediction_[at] : startPosition_[at])
                                            : (prediction ? to.predictedPosition : to.position);
      ApplyHandedImpulse(h, reference);
    }
  }
}

void PhysicsWorld::CheckKnockedObjects() {
  TrackWorld* world = CurrentWorld;
  if (!world) return;
  for (LayoutObject* o : world->layoutBodies) {
    if (!o->knocked || !o->body) continue;
    PhysicsObject* b = o->body;
    if (!o->dropped) {
      if (++b->restCount < DROP_CHECKS) continue;
      // It lies where it came to rest and nothing collides with it.
      o->dropped = 1;
      for (int i = 0; i < count; ++i) {
        if (bodies[i] == b) {
          TakeOut(i);
          break;
        }
      }
      if (!b->awake) world->RemoveBodyFromGrid(o);
      continue;
    }
    bool near = false;
    for (int i = 0; i < count && !near; ++i) {
      const FixedVector& p = bodies[i]->position;
      near = std::llabs(int64_t{p.x} - o->x) < RESTORE_DISTANCE && std::llabs(int64_t{p.y} - o->y) < RESTORE_DISTANCE;
    }
    if (near) continue;
    // Nobody watches: the object stands at its own place again.
    o->FreeBody();
    o->MakeBody();
    if (o->body) world->AddBodyToGrid(o);
    o->dropped = 0;
    o->knocked = 0;
  }
}

void PhysicsWorld::DropSleepers() {
  for (int i = 0; i < count;) {
    const PhysicsObject* b = bodies[i];
    const bool strayed = b->GetKind() == BODY_PLAIN && (b->position.z < LOWEST_BODY || b->position.z > HIGHEST_BODY);
    if (!b->awake || strayed) {
      TakeOut(i);
    } else {
      ++i;
    }
  }
}

}  // namespace qov
