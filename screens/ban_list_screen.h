// The ban list screen, "Ban Editor": the host's name bans 44 to a page
// with the time each has left, to shorten, lengthen or remove, and a
// button to ban a user name.
#pragma once
#include <cstdint>

#include "net/ban_list.h"
#include "ui/controls.h"
#include "ui/screen.h"

namespace qov {

constexpr int BAN_ROWS_PER_PAGE = 44;
constexpr int BAN_ROWS_PER_COLUMN = 22;
// The longest ban the remaining-time field shows: 999 days and 23 hours.
constexpr uint32_t BAN_HOURS_LIMIT = 999 * 24 + 23;
constexpr uint64_t FILETIME_PER_HOUR = 36000000000ull;   // 100 ns units
constexpr uint64_t FILETIME_PER_DAY = 24 * FILETIME_PER_HOUR;

struct BanListScreen {
  Screen screen;
  char times[BAN_ROWS_PER_PAGE][24] = {};
  int32_t first = 0;  // the first ban shown, a multiple of 44
};

Screen* OpenBanListScreen(Screen* owner);
Screen* UpdateBanListScreen(Screen* screen);
// The time a ban has left at `now` (FILETIME): "%d:%.2d", "1 day %d:%.2d"
// or "%d days %d:%.2d" of hours and minutes (0:00 once it is past).
void FormatBanTime(char* out, int size, uint64_t stamp, uint32_t hours, uint64_t now);

// The list the screen shows and changes: the host's name bans, oldest
// first.
using NameBanRow = NameBan;
int NameBanCount();
NameBanRow* NameBanAt(int index);
void RemoveNameBan(int index);
// A 12-hour ban of a user name, saved with the list.
void AddNameBan(const char* name);
// The system time as a FILETIME, as the bans are stamped.
uint64_t BanClockNow();

}  // namespace qov
