/*
 * Carries out the side effects of a body's step, or keeps them while the thread has a current
 * record. The race and grid notes build an event and pass it to Note, which either appends it to
 * the record or runs Apply at once. Impulses and wakings make the same choice with their own
 * lists. ApplyStepEvents later replays wakings and events, whereas recorded impulses have to go
 * through ApplyHandedImpulse separately.
 */
#include "world/step_effects.h"

#include "world/layout_object.h"
#include "world/physics_object.h"
#include "world/track_queries.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {

namespace {

thread_local StepRecord* currentRecord = nullptr;

// The cells of an object's body as it stands; false when it has none.
bool CellsOf(LayoutObject* object, int (&cells)[4]) {
  return CurrentWorld && CurrentWorld->BodyCellRange(*object, cells[0], cells[1], cells[2], cells[3]);
}

// Both ranges include their last cell: cells {3, 4, 7, 7} visit columns 3 and 4 of row 7.
void ForCells(const int (&cells)[4], LayoutObject* object, void (TrackWorld::*file)(int, int, LayoutObject*)) {
  TrackWorld* world = CurrentWorld;
  if (!world) return;
  for (int row = cells[2]; row <= cells[3]; ++row) {
    for (int column = cells[0]; column <= cells[1]; ++column) (world->*file)(column, row, object);
  }
}

void Apply(const StepEvent& e) {
  switch (e.kind) {
    case StepEventKind::CAR_TOUCH:
      WorldNoteCarTouch(e.body, e.other);
      break;
    case StepEventKind::OFF_TRACK:
      // Looked at when it happens: a report may end the watch.
      if (WorldRaceChecksZnop()) WorldReportZnopFailure(e.value);
      break;
    case StepEventKind::CHECK_POINT: {
      // A replay may run when another car is the colliding one, so the car stored with the event
      // takes its place for this call and the former one is put back.
      PhysicsObject* const colliding = CollidingCar();
      SetCollidingCar(e.body);
      WorldPassCheckPoint(e.value);
      SetCollidingCar(colliding);
      break;
    }
    case StepEventKind::GRID_ADD:
      ForCells(e.cells, e.object, &TrackWorld::AddToCell);
      break;
    case StepEventKind::GRID_REMOVE:
      ForCells(e.cells, e.object, &TrackWorld::RemoveFromCell);
      break;
    case StepEventKind::KNOCK:
      NearestCarTo(e.at, e.radius);
      break;
  }
}

// Kept for the world, or done now.
void Note(const StepEvent& e) {
  if (StepRecord* record = currentRecord) {
    record->events.push_back(e);
  } else {
    Apply(e);
  }
}

}  // namespace

StepRecord* CurrentStepRecord() { return currentRecord; }
void SetCurrentStepRecord(StepRecord* record) { currentRecord = record; }

void ApplyHandedImpulse(const HandedImpulse& h, const FixedVector& reference) {
  PhysicsObject& to = *h.to;
  to.impulse -= h.impulse;
  to.angularImpulse -= Cross(MetresBetween(h.at, reference), h.impulse);
}

void HandImpulse(PhysicsObject& to, const FloatVector& impulse, const FixedVector& at, ImpulseArm arm) {
  const HandedImpulse h{&to, impulse, at, arm};
  if (StepRecord* record = currentRecord) {
    // The arm is stored with the impulse because the reference point is chosen only when it is
    // applied.
    record->impulses.push_back(h);
    return;
  }
  ApplyHandedImpulse(h, arm == ImpulseArm::ABOUT_PREDICTION ? to.predictedPosition : to.position);
}

void WakeBody(PhysicsObject& body) {
  if (StepRecord* record = currentRecord) {
    record->woken.push_back(&body);
  } else {
    body.woken = 1;
  }
}

void NoteCarTouch(PhysicsObject* touched, PhysicsObject* colliding) {
  StepEvent e(StepEventKind::CAR_TOUCH);
  e.body = touched;
  e.other = colliding;
  Note(e);
}

void NoteOffTrack(int kind) {
  StepEvent e(StepEventKind::OFF_TRACK);
  e.value = kind;
  Note(e);
}

void NoteCheckPoint(int index) {
  StepEvent e(StepEventKind::CHECK_POINT);
  e.value = index;
  e.body = CollidingCar();
  Note(e);
}

void NoteKnock(const FixedVector& at, float radius) {
  StepEvent e(StepEventKind::KNOCK);
  e.at = at;
  e.radius = radius;
  Note(e);
}

void NoteGridAdd(LayoutObject* object) {
  StepEvent e(StepEventKind::GRID_ADD);
  e.object = object;
  // The cells are fixed here, so a move before the replay does not change them; an object without
  // a cell range gives no event.
  if (CellsOf(object, e.cells)) Note(e);
}

// Call this before the body moves: the cells come from where it stands now, and after a move the
// object could stay listed in cells it has left.
void NoteGridRemove(LayoutObject* object) {
  StepEvent e(StepEventKind::GRID_REMOVE);
  e.object = object;
  if (CellsOf(object, e.cells)) Note(e);
}

void ApplyStepEvents(const StepRecord& record) {
  for (PhysicsObject* b : record.woken) b->woken = 1;
  for (const StepEvent& e : record.events) Apply(e);
}

}  // namespace qov
