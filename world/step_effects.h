// What one body's step hands other bodies and the race: the reaction of a
// contact or a tyre on what it presses, the waking of a body it touches,
// the race's notes of touches, driving off the track, check points and
// knocked objects, and the body grid's lists of resting objects. While the
// physics world steps its bodies side by side (world/physics_world.h) each
// body keeps these in its own record, and the world does them in body
// order after the phase, so that every float sum and every note comes in
// the order of one thread stepping the list. Outside the world's step (a
// car stepped alone, a remote car caught up) they happen at once.
#pragma once
#include <cstdint>
#include <vector>

#include "core/fixed.h"
#include "world/float_vector.h"

namespace qov {

class LayoutObject;
class PhysicsObject;

// The point about which a handed impulse turns its receiver: a contact
// point of a body's hull turns it about its predicted position, a tyre
// about its position.
enum class ImpulseArm : uint8_t { ABOUT_PREDICTION, ABOUT_POSITION };

struct HandedImpulse {
  PhysicsObject* to;
  FloatVector impulse;  // N s, taken from the receiver's gathered impulse
  FixedVector at;       // 16.16 world point it acts at
  ImpulseArm arm;
};

enum class StepEventKind : uint8_t {
  CAR_TOUCH,      // a body touched a car (the lesson's note)
  OFF_TRACK,      // WorldReportZnopFailure(value), while the race watches
  CHECK_POINT,    // the colliding car crossed check point `value`
  GRID_ADD,       // the object joins the body grid's cells
  GRID_REMOVE,    // the object leaves them
  KNOCK,          // a knocked object charges the car nearest `at`
};

struct StepEvent {
  explicit StepEvent(StepEventKind k) : kind(k) {}
  StepEventKind kind;
  int32_t value = 0;
  PhysicsObject* body = nullptr;   // the touched body; the car crossing
  PhysicsObject* other = nullptr;  // the car that touched
  LayoutObject* object = nullptr;
  FixedVector at;
  float radius = 0;                // m, of the knocked object
  int cells[4] = {0, 0, 0, 0};     // x0, x1, y0, y1 as the body stood
};

// One body's record of a phase (a cache line of its own: the records of
// bodies that threads step side by side lie next to each other).
struct alignas(64) StepRecord {
  std::vector<PhysicsObject*> woken;
  std::vector<StepEvent> events;
  std::vector<HandedImpulse> impulses;
  void Clear() {
    woken.clear();
    events.clear();
    impulses.clear();
  }
};

// The record of the body this thread is stepping for the physics world;
// null outside its phases.
StepRecord* CurrentStepRecord();
void SetCurrentStepRecord(StepRecord* record);

// The receiver's impulse and angular impulse less `impulse` acting at `at`.
void HandImpulse(PhysicsObject& to, const FloatVector& impulse, const FixedVector& at, ImpulseArm arm);
// Asks a sleeping body to run its next step.
void WakeBody(PhysicsObject& body);
// The race's notes.
void NoteCarTouch(PhysicsObject* touched, PhysicsObject* colliding);
void NoteOffTrack(int kind);
void NoteCheckPoint(int index);
void NoteKnock(const FixedVector& at, float radius);
// The body grid's lists of a layout object, by the cells of its body as
// it stands now.
void NoteGridAdd(LayoutObject* object);
void NoteGridRemove(LayoutObject* object);

// Does a record's events in their order (the world, after the phase).
void ApplyStepEvents(const StepRecord& record);
// Applies one handed impulse with the receiver's point of reference.
void ApplyHandedImpulse(const HandedImpulse& h, const FixedVector& reference);

}  // namespace qov
