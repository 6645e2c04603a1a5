// What happens to the names the player types for the replays to keep and
// for the file of the viewed car's next lap of data.
#include <cstdio>

#include "car/car.h"
#include "core/text_fields.h"
#include "session/game_session.h"
#include "session/replay_mpr.h"
#include "session/replay_spr.h"
#include "ui/message_lines.h"
#include "ui/popups.h"
#include "ui/text_table.h"

namespace qov {

namespace {

// A finished recording left under its temporary name by a failed rename.
bool spUnkept = false, mpUnkept = false;

void SayNotKept(GameSession* s, const char* failed, const char* name) {
  char text[POPUP_TEXT_SIZE];
  snprintf(text, sizeof text, "%s %.64s", failed, name);
  ShowMessageBox(s->owner, text);
}

}  // namespace

bool ReplayAwaitsName(bool multiplayer) {
  if (multiplayer) return mpUnkept && !IsMprRecording();
  return spUnkept && SprRecorderState() == SPR_RECORDER_FINISHED;
}

void SaveSpReplayAs(GameSession* s, const char* name) {
  if (!name || !name[0]) return ShowMessageBox(s->owner, TX_3a_nosvnonm);
  if (IsRefusedFileName(name)) return ShowMessageBox(s->owner, TX_3a_invalchr);
  CloseSpReplay();
  // Kept under the name, the replay just driven plays at once.
  if (RenameTempSpr(name)) {
    spUnkept = false;
    StartReplayPlayback();
    return;
  }
  spUnkept = true;
  SayNotKept(s, TX_3a_nornmspr, name);
}

void SaveMpReplayAs(GameSession* s, const char* name) {
  const bool retry = ReplayAwaitsName(true);
  if (!IsMprRecording() && !retry) return ShowMessageBox(s->owner, TX_3a_replnotr);
  if (!name || !name[0]) return ShowMessageBox(s->owner, TX_3a_nosvnonm);
  if (IsRefusedFileName(name)) return ShowMessageBox(s->owner, TX_3a_invalchr);
  // The race goes on; the replay so far is kept.
  StopMpReplay();
  if (RenameTempMpr(name)) {
    mpUnkept = false;
    return;
  }
  mpUnkept = true;
  SayNotKept(s, "Could not rename MPR -", name);
}

void SetLapDataName(GameSession* s, const char* name) {
  Car* car = s ? s->viewedCar : nullptr;
  if (!car) return ShowErrorMessage(TX_3a_noviewcr);
  if (car->recorderState == 2) return ShowErrorMessage(TX_3a_alrdyout);
  const char* given = name ? name : "";
  if (IsRefusedFileName(given)) return ShowErrorMessage(TX_3a_invalchr);
  car->ArmRecorder(given);
  if (car->recorderState == 1) {
    char line[MESSAGE_TEXT_SIZE];
    snprintf(line, sizeof line, TX_3a_nxtlpout, car->recorderName);
    ShowInfoMessage(line);
  } else {
    ShowInfoMessage(TX_3a_nodtaout);
  }
}

}  // namespace qov
