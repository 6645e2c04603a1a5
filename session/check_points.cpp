// Two small services of the session: the entry through which a car's track
// progress and the surface pieces report a crossed timing check point, and
// the session's status text.
#include "car/car.h"
#include "core/config.h"
#include "core/pending_steps.h"
#include "session/race.h"
#include "ui/text_helpers.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

void Car::PassCheckPoint(int index, int countRemoteLaps) {
  if (!drivenElsewhere) {
    if (!HandleCheckPoint(index) || !CheckpointText) return;
    // In a lesson on a layout only a car that shows its own timing shows
    // the time.
    const bool noLayout = !CurrentWorld || CurrentWorld->layoutObjectCount == 0;
    if (timingFlag || noLayout || LessonPhase == 0) StartTimeDisplay();
    return;
  }
  // All other timing of a car driven elsewhere comes from the network; a
  // lap counts only when every split was passed.
  if (countRemoteLaps && index == 1 && CurrentWorld && nextCheckPoint == CurrentWorld->GetCheckpointCount() + 1) {
    ++lapsDone;
  }
}

void SetSessionText(const char* text) {
  int size = 0;
  char* field = SessionStatusText(&size);
  if (field) CopyStringPadded(field, text, size);
}

}  // namespace qov
