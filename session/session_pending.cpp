// NOT YET: replays and the race overlay. Nothing is recorded or played
// back (so every replay key says that no replay is being recorded) and
// nothing is drawn over the race.
#include "session/session_pending.h"

#include "session/game_session.h"

namespace qov {

bool IsSprRecording() { return false; }
void StartSpRecording() {}
void WriteSprControls(int, const uint16_t (*)[2], int) {}
void WriteSprCheck(uint32_t) {}
void CloseSpReplay() {}
int SaveSpReplay() { return 0; }
int KeepSpReplayUnderFreeName() { return 0; }
const char* LastSprName() { return ""; }
int OpenSpReplay(Screen*, const char*, int) { return 0; }
void ReadSprRaceSetup(Screen*) {}
void PlaySprStep(uint32_t) {}

bool IsMprRecording() { return false; }
void StartMpRecording(int) {}
void StopMpReplay(int) {}
int PlayMprStep(uint32_t) { return 0; }

void DrawInCarTextures(GameSession*) {}
void DrawRaceOverlay(GameSession*) {}

}  // namespace qov
