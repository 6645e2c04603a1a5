// The race setup file data\misc\cfg.voz: the race being prepared on the
// race setup screen (its settings and the player grid with each player's
// car, colours and set-up) kept between runs of the program. Magic
// "QOVGSC", version 250; the body is written and read by Race::WriteSetup
// and Race::ReadSetup (session/race.h).
#pragma once

namespace qov {

struct Race;
struct Screen;

constexpr int RACE_SETUP_VERSION = 250;
constexpr const char* RACE_SETUP_PATH = "data\\misc\\cfg.voz";

// False when the file could not be created or written (the data file
// layer names it over `owner`).
bool SaveRaceSetup(const Race& race, const char* path, Screen* owner);
// 1 when the file was read into the race. 0 without a file (nothing
// happens) or when it was refused: the reason is then shown in a message
// box over `owner` ("Race load : wrong track" and the like).
int LoadRaceSetup(Race& race, const char* path, Screen* owner);

}  // namespace qov
