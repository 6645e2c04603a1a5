// The ban list screen's list: the host's name bans (net/ban_list.h). A
// removal or a changed duration is saved with the next added ban or at
// shutdown, as the host's list always is.
#include "screens/ban_list_screen.h"

namespace qov {

int NameBanCount() { return Bans.nameCount; }

NameBanRow* NameBanAt(int index) { return index >= 0 && index < Bans.nameCount ? &Bans.names[index] : nullptr; }

void RemoveNameBan(int index) { Bans.RemoveName(index); }

void AddNameBan(const char* name) { BanName(name ? name : "", 0); }

uint64_t BanClockNow() { return GetSystemFileTime(); }

}  // namespace qov
