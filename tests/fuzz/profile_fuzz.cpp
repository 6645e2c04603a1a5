// seeds: data/misc/*.ply
// The player profile data\misc\<driver name>.ply: a profile that loads keeps
// its bytes in their ranges and texts terminated, and saves and loads back
// the same.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/player_profile.h"
#include "tests/fuzz/fuzz_support.h"

using namespace qov;

namespace {

// Texts are written up to their end and padded with zeros.
bool SameText(const char* a, const char* b, size_t n) { return strncmp(a, b, n) == 0; }

// Compares member by member, not the records as one block, because bytes behind a text's
// terminator may differ after a save and load. The driver name, name.name, takes no part in the
// comparison.
bool SameProfile(const PlayerProfileRecord& a, const PlayerProfileRecord& b) {
  // Both arrays must list the same members in the same order, since memcmp pairs them by position
  // and takes its length from fieldsA alone.
  const uint8_t fieldsA[] = {a.hornNumber, a.driverPosition, a.throttleCutOnUpshift, a.throttleBlipOnDownshift,
                             a.shiftType, a.autoGearShift, a.autoClutch, a.brakeHelp, a.throttleHelp,
                             a.wheelBrakeHelp, a.wheelThrottleHelp};
  const uint8_t fieldsB[] = {b.hornNumber, b.driverPosition, b.throttleCutOnUpshift, b.throttleBlipOnDownshift,
                             b.shiftType, b.autoGearShift, b.autoClutch, b.brakeHelp, b.throttleHelp,
                             b.wheelBrakeHelp, b.wheelThrottleHelp};
  if (a.credits != b.credits || a.driverModel != b.driverModel || memcmp(fieldsA, fieldsB, sizeof fieldsA) != 0 ||
      memcmp(a.lessonBlock, b.lessonBlock, sizeof a.lessonBlock) != 0 ||
      !SameText(a.helmetSkin, b.helmetSkin, sizeof a.helmetSkin) ||
      memcmp(a.name.plate, b.name.plate, sizeof a.name.plate) != 0) {
    return false;
  }
  // An index must match even where the names agree, and a name counts only up to its terminator.
  for (int i = 0; i < CAR_MODEL_COUNT; ++i) {
    if (a.carColours[i].coloursIndex != b.carColours[i].coloursIndex ||
        !SameText(a.carColours[i].coloursName, b.carColours[i].coloursName, sizeof a.carColours[i].coloursName)) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterWorkFolder();
  // The driver name selects the profile file, so it must be set before the load and match the
  // Fuzz.ply written below.
  snprintf(PlayerProfile.name.name, sizeof PlayerProfile.name.name, "Fuzz");
  fuzz::WriteInput("data\\misc\\Fuzz.ply", data, size);
  if (!LoadPlayerProfile(true)) return 0;
  const PlayerProfileRecord& p = PlayerProfile;
  QOV_FUZZ_CHECK(p.hornNumber <= 4 && p.driverPosition <= 1 && p.shiftType <= 3);
  QOV_FUZZ_CHECK(memchr(p.helmetSkin, 0, sizeof p.helmetSkin));
  for (const PlayerCarColours& c : p.carColours) {
    // -1 is a valid index here, so the range has 33 values, -1 to 31.
    QOV_FUZZ_CHECK(c.coloursIndex >= -1 && c.coloursIndex <= 31);
    QOV_FUZZ_CHECK(memchr(c.coloursName, 0, sizeof c.coloursName));
  }
  // This has to be a copy: p refers to PlayerProfile itself, which the second load fills again, so
  // comparing p with it would always succeed.
  PlayerProfileRecord loaded = p;
  SavePlayerProfile();
  QOV_FUZZ_CHECK(LoadPlayerProfile(false));
  QOV_FUZZ_CHECK(SameProfile(loaded, PlayerProfile));
  return 0;
}
