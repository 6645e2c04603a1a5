/*
 * Keeps the local driver's profile in one global record and moves it to and from a binary file
 * named after the driver. Loading fills a copy of the record and assigns it to the global only
 * after a complete read, so a damaged file cannot leave a half-changed profile. Saving writes the
 * newest layout only, while reading also accepts the older ones, so the two field sequences must
 * change together. The driver name selects the file and is not stored in it, so it has to be set
 * before a load or save. Two helpers derive the selected car's colour record and the control flags
 * from the same global.
 */
#include "core/player_profile.h"

#include <cstdio>
#include <cstring>

#include "core/config.h"
#include "core/damaged_settings.h"
#include "core/data_file.h"

namespace qov {

PlayerProfileRecord PlayerProfile;

namespace {

constexpr const char* PROFILE_MAGIC = "QOVPLY";
// An index of 4 bytes and a name of 16, as ReadProfile takes them for each car.
constexpr int CAR_RECORD_BYTES = 20;

void ProfilePath(char* path, size_t size) {
  snprintf(path, size, "data\\misc\\%.23s.ply", PlayerProfile.name.name);
}

// An out-of-range value becomes 0 rather than the nearest limit: with max 4, 5 gives 0. The test
// comes before the narrowing, or 260 would pass as 4.
uint8_t Limited(int value, int max) { return static_cast<uint8_t>(value >= 0 && value <= max ? value : 0); }

// Reads the file's fields over `p`, which starts as the current profile so
// that what an older version lacks keeps its current value.
void ReadProfile(DataFile& file, int version, PlayerProfileRecord& p) {
  p.credits = file.ReadInt();
  p.driverModel = file.ReadInt();
  // Up to version 2 these settings are whole ints, and version 0 has no driver position. The help
  // options are absent there, so `p` keeps the current ones.
  if (version <= 2) {
    p.hornNumber = Limited(file.ReadInt(), 4);
    if (version >= 1) p.driverPosition = Limited(file.ReadInt(), 1);
  } else {
    p.hornNumber = Limited(file.ReadByte(), 4);
    p.driverPosition = Limited(file.ReadByte(), 1);
    p.throttleCutOnUpshift = file.ReadByte() != 0;
    p.throttleBlipOnDownshift = file.ReadByte() != 0;
    p.shiftType = Limited(file.ReadByte(), 3);
    p.autoGearShift = file.ReadByte() != 0;
    p.autoClutch = file.ReadByte() != 0;
    // Skips the eighth option byte, which SavePlayerProfile writes as 0; without this read the
    // help options after it would shift by one.
    file.ReadByte();
    p.brakeHelp = file.ReadByte() != 0;
    p.throttleHelp = file.ReadByte() != 0;
    p.wheelBrakeHelp = file.ReadByte() != 0;
    p.wheelThrottleHelp = file.ReadByte() != 0;
  }
  if (version >= 4) {
    file.ReadBytes(p.lessonBlock, sizeof p.lessonBlock);
  } else {
    // Lesson progress is the exception to keeping current values: a file without it clears the
    // block.
    memset(p.lessonBlock, 0, sizeof p.lessonBlock);
  }
  file.ReadInt();
  file.ReadBytes(p.helmetSkin, sizeof p.helmetSkin);
  p.helmetSkin[sizeof p.helmetSkin - 1] = 0;
  file.ReadBytes(p.name.plate, sizeof p.name.plate);
  if (version < 2) return;

  int count = file.ReadByte();
  file.ReadByte();
  file.ReadShort();
  // The count comes from the file, so it is checked against the bytes left before the loop: 32
  // records need 640. The overrun mark makes LoadPlayerProfile reject the whole file.
  if (static_cast<size_t>(count) * CAR_RECORD_BYTES > file.Remaining()) {
    file.SetOverrun();
    return;
  }
  for (int i = 0; i < count; i++) {
    PlayerCarColours record;
    record.coloursIndex = file.ReadInt();
    file.ReadBytes(record.coloursName, sizeof record.coloursName);
    record.coloursName[sizeof record.coloursName - 1] = 0;
    // The index picks one of the built-in colour sets.
    if (record.coloursIndex < -1 || record.coloursIndex > 31) record.coloursIndex = 0;
    // Records beyond the known models are read and dropped; models beyond the file's count keep
    // their current colours.
    if (i < CAR_MODEL_COUNT) p.carColours[i] = record;
  }
}

// Why a profile that exists could not be read, from what DataFile::Open
// said (null: there is no file), or, when it opened, its records ran out.
const char* ProfileFault(const DataFile& file, bool opened) {
  if (opened) return "is cut short";
  const char* failure = file.FailureText();
  // The texts must match those of DataFile exactly. A file that could not be opened counts as
  // missing, so no fault is reported for it.
  if (!failure || strcmp(failure, "Could not open file :") == 0) return nullptr;
  if (strcmp(failure, "File was created by a later version :") == 0) return "was written by a later version";
  return "is not a player profile";
}

}  // namespace

void SetDefaultPlayerProfile() {
  PlayerProfile.credits = 0;
  PlayerProfile.hornNumber = 0;
  PlayerProfile.driverPosition = 0;
  memset(PlayerProfile.lessonBlock, 0, sizeof PlayerProfile.lessonBlock);
  PlayerProfile.driverModel = DEFAULT_DRIVER_MODEL;
  snprintf(PlayerProfile.helmetSkin, sizeof PlayerProfile.helmetSkin, "%s", "DEFAULT");
  memset(PlayerProfile.name.plate, 0, sizeof PlayerProfile.name.plate);
}

int LoadPlayerProfile(bool defaultsWhenMissing) {
  char path[64];
  ProfilePath(path, sizeof path);
  DataFile file;
  int headerByte = 0;
  int version = 0;
  bool read = false;
  // Starting from the current profile supplies the values that older versions lack.
  PlayerProfileRecord p = PlayerProfile;
  const bool opened = file.Open(nullptr, path, PROFILE_MAGIC, &headerByte, &version, PLAYER_PROFILE_VERSION);
  if (opened) {
    ReadProfile(file, version, p);
    read = !file.Overrun();
  }
  if (!read) {
    if (defaultsWhenMissing) SetDefaultPlayerProfile();
    // Saving would replace it with the defaults.
    if (const char* fault = ProfileFault(file, opened)) KeepDamagedSettingsFile(path, fault);
    return 0;
  }
  file.Close();
  // The driver name is the file's own name; everything else comes from it.
  memcpy(p.name.name, PlayerProfile.name.name, sizeof p.name.name);
  PlayerProfile = p;
  return 1;
}

bool SavePlayerProfile() {
  // Without a driver name there is no file to write, which counts as success.
  if (PlayerProfile.name.name[0] == 0) return true;
  char path[64];
  ProfilePath(path, sizeof path);
  DataFile file;
  if (!file.CreateReplacing(nullptr, path, PROFILE_MAGIC, 0, PLAYER_PROFILE_VERSION)) return false;
  const PlayerProfileRecord& p = PlayerProfile;
  file.WriteInt(p.credits);
  file.WriteInt(p.driverModel);
  // The order must stay that of the byte reads in ReadProfile for versions above 2.
  const uint8_t bytes[12] = {p.hornNumber,   p.driverPosition, p.throttleCutOnUpshift, p.throttleBlipOnDownshift,
                             p.shiftType,    p.autoGearShift,  p.autoClutch,           0,
                             p.brakeHelp,    p.throttleHelp,   p.wheelBrakeHelp,       p.wheelThrottleHelp};
  file.WriteBytes(bytes, sizeof bytes);
  file.WriteBytes(p.lessonBlock, sizeof p.lessonBlock);
  file.WriteInt(0);
  file.WriteString(p.helmetSkin, sizeof p.helmetSkin);
  file.WriteBytes(p.name.plate, sizeof p.name.plate);
  // The count takes one byte, and the three zero bytes after it are skipped on reading.
  file.WriteByte(CAR_MODEL_COUNT);
  file.WriteByte(0);
  file.WriteShort(0);
  for (const PlayerCarColours& c : p.carColours) {
    file.WriteInt(c.coloursIndex);
    file.WriteString(c.coloursName, sizeof c.coloursName);
  }
  // The writes above are not checked one by one; the result of closing decides what the caller is
  // told.
  return file.Close();
}

// The pointer leads into the global profile, so changes through it are saved with it, and a later
// successful load overwrites the record.
PlayerCarColours* FindPlayerCarRecord() {
  int car = FindCarName(SelectedCar);
  return car < 0 ? nullptr : &PlayerProfile.carColours[car];
}

// Automatic shifting sets the cut, blip and clutch bits whatever their own options say: a wheel
// with shift type 0 and no helps gives 2 + 4 + 8 + 512 = 526.
int GetPlayerControlFlags() {
  const PlayerProfileRecord& p = PlayerProfile;
  bool wheel = ControlType == 1;
  bool automatic = wheel ? p.shiftType == 0 : p.autoGearShift != 0;
  int flags = 0;
  if (automatic) {
    flags = PCF_THROTTLE_CUT | PCF_THROTTLE_BLIP | PCF_AUTO_GEARS | PCF_AUTO_CLUTCH;
  } else {
    if (p.autoClutch) flags |= PCF_AUTO_CLUTCH;
    if (p.throttleCutOnUpshift) flags |= PCF_THROTTLE_CUT;
    if (p.throttleBlipOnDownshift) flags |= PCF_THROTTLE_BLIP;
  }
  if (wheel ? p.wheelBrakeHelp : p.brakeHelp) flags |= PCF_BRAKE_HELP;
  if (wheel ? p.wheelThrottleHelp : p.throttleHelp) flags |= PCF_THROTTLE_HELP;
  return flags;
}

}  // namespace qov
