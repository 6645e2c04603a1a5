// The rows of the host's settings that the host setup "Start New Game" and
// the in-game host options share: the game's names, the connection and the
// counts with the upload they need, and the rules (host option flags and
// the allowed cars).
#pragma once

namespace qov {

struct Screen;

// The counts the host's arrows step.
enum HostCount {
  HOST_COUNT_CONNECTION,
  HOST_COUNT_MAX_GUESTS,
  HOST_COUNT_CARS_IN_RACE,
  HOST_COUNT_CARS_PER_GUEST,
  HOST_COUNT_CARS_PER_HOST,
  HOST_COUNT_PACKETS,
  HOST_COUNT_ROWS
};
// One step of a count up or down within its range: max guests 2 to the
// connection limit, cars in race 1 to 20 (or the limit when lower), cars
// per guest and on the host 0 to 3, connection type 0 to 3, packets per
// second 3 to 6; what the change tells the game follows it.
void StepHostCount(int count, bool up);
// Cars on the host: none on a dedicated host (the switch of the setup or
// the run mode).
int HostCarsCounted();

// The rows start at y and each returns the y below it.
float AddHostNameRows(Screen* screen, float y, float rowHeight);
// The connection type and the counts, then the upload check; `bandwidthOk`
// is set to 1 when the required upload fits. In game the check's values
// are drawn inactive.
float AddHostSettingsRows(Screen* screen, float y, int& bandwidthOk, bool inGame);
// The four host option flags and the grid of 18 car toggles; in game each
// change is sent on.
float AddHostRulesRows(Screen* screen, float y, float rowHeight, bool inGame);
// Why the master did not take the game: the link's state, else the
// registration's, in a message box over the screen.
void ShowMasterFailure(Screen* screen);
// The car models in the grid's order, row by row (3, 4, 4, 4 and 3).
extern const int HostCarGridOrder[18];

}  // namespace qov
