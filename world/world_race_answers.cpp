// The world's questions to the race session, passed to the answers the
// session installed.
#include "world/world_links.h"

namespace qov {

namespace {
// Borrowed, not owned: the installed table must outlive its use here. While it is null, questions
// get false, 0 or null and notices are dropped, not kept for a later session; only the race length
// has a stored fallback.
const WorldRaceAnswers* answers = nullptr;
// The race length setting while no session answers (a world alone).
int ownRaceLength = 0;
}  // namespace

void SetWorldRaceAnswers(const WorldRaceAnswers* installed) { answers = installed; }

// The entry is called without a test of its own, as are the others below except the two for race
// length, so an installed table must fill them in.
bool WorldSessionRunning() { return answers && answers->sessionRunning(); }

int WorldRaceLaps() { return answers ? answers->raceLaps() : 0; }

int WorldRaceWind() { return answers ? answers->raceWind() : 0; }

int WorldRaceLength() { return answers && answers->raceLength ? answers->raceLength() : ownRaceLength; }

// The value is stored here even when a session also receives it. After a call with 5,
// WorldRaceLength answers 5 once the session's table is removed, whatever the session made of it.
void SetWorldRaceLength(int laps) {
  ownRaceLength = laps;
  if (answers && answers->setRaceLength) answers->setRaceLength(laps);
}

bool WorldMultiplayerGame() { return answers && answers->multiplayerGame(); }

void WorldSignalRaceStart() {
  if (answers) answers->signalRaceStart();
}

int WorldRaceCarCount() { return answers ? answers->raceCarCount() : 0; }

// Without a session `position` and `radius` are left unwritten, so use them only after a true
// answer.
bool WorldRaceCar(int n, FixedVector& position, float& radius) { return answers && answers->raceCar(n, position, radius); }

void WorldChargeKnock(int n) {
  if (answers) answers->chargeKnock(n);
}

void WorldPassCheckPoint(int index) {
  if (answers) answers->passCheckPoint(index);
}

int32_t WorldRaceStep() { return answers ? answers->raceStep() : 0; }

// Null whenever no session is installed, so callers have to test it.
PhysicsObject* WorldRaceCarBody(int n) { return answers ? answers->raceCarBody(n) : nullptr; }

bool WorldRaceChecksZnop() { return answers && answers->raceChecksZnop(); }

void WorldReportZnopFailure(int kind) {
  if (answers) answers->reportZnopFailure(kind);
}

void WorldEndSessionDrivers() {
  if (answers) answers->endSessionDrivers();
}

void WorldNoteCarTouch(PhysicsObject* touched, PhysicsObject* colliding) {
  if (answers) answers->noteCarTouch(touched, colliding);
}

void WorldClearRaceResults() {
  if (answers) answers->clearRaceResults();
}

void WorldClearQualifying() {
  if (answers) answers->clearQualifying();
}

void WorldClearAutoKick() {
  if (answers) answers->clearAutoKick();
}

bool WorldLessonRunning() { return answers && answers->lessonRunning(); }

// With no session this is false, the same answer as a lesson that does not allow it.
bool WorldLessonAllowsNoFinish() { return answers && answers->lessonAllowsNoFinish(); }

}  // namespace qov
