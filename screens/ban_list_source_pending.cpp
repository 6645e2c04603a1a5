// NOT YET: the host's ban list. Until the network keeps its bans and
// their file, the ban list screen shows and changes a list of this run
// alone, stamped with the real time.
#include <cstdio>
#include <ctime>

#include "screens/ban_list_screen.h"

namespace qov {

namespace {

constexpr int NAME_BAN_LIMIT = 88;
constexpr uint64_t FILETIME_UNIX_EPOCH = 11644473600ull;  // seconds from 1601 to 1970

NameBanRow bans[NAME_BAN_LIMIT];
int banCount = 0;

}  // namespace

int NameBanCount() { return banCount; }

NameBanRow* NameBanAt(int index) { return index >= 0 && index < banCount ? &bans[index] : nullptr; }

void RemoveNameBan(int index) {
  if (index < 0 || index >= banCount) return;
  for (int k = index; k + 1 < banCount; ++k) bans[k] = bans[k + 1];
  --banCount;
}

void AddNameBan(const char* name) {
  if (banCount == NAME_BAN_LIMIT) RemoveNameBan(0);
  NameBanRow& row = bans[banCount++];
  row = NameBanRow{};
  snprintf(row.name, sizeof row.name, "%s", name ? name : "");
  row.stamp = BanClockNow();
  row.hours = 12;
}

uint64_t BanClockNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return (static_cast<uint64_t>(now.tv_sec) + FILETIME_UNIX_EPOCH) * 10000000ull +
         static_cast<uint64_t>(now.tv_nsec) / 100;
}

}  // namespace qov
