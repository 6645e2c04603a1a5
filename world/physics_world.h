// The rigid bodies stepped together in one race step of 0.01 s: the cars of
// the race and the bodies of layout objects while they are knocked about.
#pragma once
#include <cstdint>

namespace qov {

class PhysicsObject;

constexpr int MAX_PHYSICS_BODIES = 64;
// The step's gravity without a world (m/s^2).
constexpr float DEFAULT_GRAVITY = -9.81f;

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
  // objects for its wheels.
  void Step(int collectNear);

  int32_t reportArmed = 0;  // 1: "Too many physics objects" may be shown
  int32_t count = 0;        // listed bodies, 0-64
  PhysicsObject* bodies[MAX_PHYSICS_BODIES] = {};  // borrowed, in list order

 private:
  void ResetAndPredict();
  void GatherNearBodies();
  void CollideAll(int collectNear);
  void IntegrateAll();
  void AddWakes(PhysicsObject& car);
  void CheckKnockedObjects();
  void DropSleepers();
  // Takes entry i out; the last listed body moves into its place.
  void TakeOut(int i);
};

// The session's physics world while a session runs; null otherwise.
extern PhysicsWorld* CurrentPhysicsWorld;
void SetPhysicsWorld(PhysicsWorld* world);
void ClearPhysicsWorld();

}  // namespace qov
