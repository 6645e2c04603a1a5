#include "core/game_mode.h"

namespace qov {

int SessionState = SESSION_NONE;
int RaceKind = RACE_KIND_NONE;
int NetworkGame = 0;
int AutoKickActive = 0;
int ViewMode = 2;
int LessonPhase = 0;
int OptionsOpenTab = 0;
Race* CurrentRace = nullptr;

int LapsOfLapsByte(int n) {
  if (n <= 100) return n;
  if (n <= 190) return (n - 90) * 10;
  // A race of (n - 190) hours: one lap until the time runs out.
  return 1;
}

}  // namespace qov
