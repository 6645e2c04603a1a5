// The local driver's profile: name plate, driver model, horn, help options,
// credits, helmet skin, lesson progress and the colours chosen for each car
// model. It belongs to the driver named by "Ply Name " and lives in
// data\misc\<driver name>.ply.
#pragma once
#include <cstdint>

#include "core/car_tables.h"

namespace qov {

// The driver name and the number plate lie together, as in the player
// information of a race.
struct PlayerNameRecord {
  char name[24];   // "Ply Name ": the driver name, zero-terminated
  char plate[8];   // number plate, not terminated
};

struct PlayerCarColours {
  int32_t coloursIndex;  // built-in colour set, -1 when a named colours file is chosen
  char coloursName[16];  // the colours file name, zero-terminated
};

struct PlayerProfileRecord {
  int32_t credits;
  int32_t driverModel;  // driver body model number
  uint8_t hornNumber;   // 0..4
  uint8_t driverPosition;  // 0 right, 1 left
  // Help options, 0 or 1 (shift type 0..3).
  uint8_t throttleCutOnUpshift;
  uint8_t throttleBlipOnDownshift;
  uint8_t shiftType;       // wheel control; 0 is automatic
  uint8_t autoGearShift;   // mouse and keyboard control
  uint8_t autoClutch;
  uint8_t brakeHelp;       // mouse and keyboard control
  uint8_t throttleHelp;    // mouse and keyboard control
  uint8_t wheelBrakeHelp;
  uint8_t wheelThrottleHelp;
  uint8_t lessonBlock[256];  // lesson progress
  char helmetSkin[16];       // zero-terminated, "DEFAULT"
  PlayerNameRecord name;
  PlayerCarColours carColours[CAR_MODEL_COUNT];  // in the order of CarCodes
};

extern PlayerProfileRecord PlayerProfile;

inline constexpr int PLAYER_PROFILE_VERSION = 4;
inline constexpr int DEFAULT_DRIVER_MODEL = 26;

// Credits, horn and driver position 0, lesson block cleared, driver model
// 26, helmet skin "DEFAULT", number plate cleared. The help options and the
// car colour records stay as they are.
void SetDefaultPlayerProfile();

// Reads data\misc\<Ply Name>.ply (versions 0 to 4). Returns 1 when read.
// When the file cannot be opened or is damaged, nothing of it is taken and
// the result is 0, after setting the defaults when asked.
int LoadPlayerProfile(bool defaultsWhenMissing);

// Writes the profile (version 4) when "Ply Name " is not empty, through a
// temporary file: false when it could not be written whole, and the old
// file is kept.
bool SavePlayerProfile();

// The colour record of the car named by "Selected Car ", or null.
PlayerCarColours* FindPlayerCarRecord();

// The control bits of the local player's flags word, by "Control Type ".
int GetPlayerControlFlags();

// Bits of the player flags word that GetPlayerControlFlags decides.
enum PlayerControlFlag {
  PCF_THROTTLE_CUT = 2,     // throttle cut on upshift
  PCF_THROTTLE_BLIP = 4,    // throttle blip on downshift
  PCF_AUTO_GEARS = 8,
  PCF_BRAKE_HELP = 64,
  PCF_THROTTLE_HELP = 128,
  PCF_AUTO_CLUTCH = 512,
};
// All of them: the bits a player's control flags packet carries.
constexpr int PLAYER_CONTROL_FLAG_MASK = PCF_THROTTLE_CUT | PCF_THROTTLE_BLIP | PCF_AUTO_GEARS | PCF_BRAKE_HELP |
                                         PCF_THROTTLE_HELP | PCF_AUTO_CLUTCH;

}  // namespace qov
