/*
 * Keeps two bounded lists of bans in memory, answers whether an address or user name is banned,
 * and mirrors the lists in a file. Adding a ban first clears out expired ones, then gives up the
 * oldest if the table is still full, appends the new record and saves. Lookups expire first as
 * well, so a record that is present is a ban in force. Array order stands for age, which is why
 * removals shift the later records down. Removing a connected user is only requested here, through
 * a flag in the user table.
 */
#include "net/ban_list.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/data_file.h"
#include "net/connection.h"
#include "net/frame_stream.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"

namespace qov {

BanList Bans;

namespace {

const char MAGIC[] = "QOVBAN";
const char PATH[] = "data\\misc\\bans.ban";
const char TEMP_PATH[] = "data\\misc\\bans.tmp";

// Null means the system clock; both the stamping and the expiry of bans go through it.
FileTimeClock banClock = nullptr;

// A ban runs while no more than its time has passed since its stamp; a
// stamp in the future (a ban of several days) has not even begun to run.
bool Expired(uint64_t now, uint64_t stamp, uint64_t duration) { return now > stamp && now - stamp > duration; }

// Only sets the flag. A negative connection, user 0 and an index beyond the table are passed over.
void MarkUserOfConnection(int connection) {
  if (connection < 0) return;
  const int user = Connections.records[connection].connIndex;
  if (user >= 1 && user < UserTableCount) UserTable[user].remove = 1;
}

template <typename Reader>
bool ReadLists(Reader& file, BanList& out) {
  // Filled apart and copied to out only at the end, so data that fails halfway leaves the caller's
  // list untouched.
  BanList list;
  const int32_t addresses = file.ReadInt();
  // The count is checked against the bytes left before the loop trusts it: 3 addresses need 48
  // bytes. The negative test comes first, as the cast would turn -1 into a huge size.
  if (addresses < 0 || static_cast<size_t>(addresses) * ADDRESS_BAN_BYTES > file.Remaining()) return false;
  for (int32_t i = 0; i < addresses; ++i) {
    AddressBan b;
    b.address = static_cast<uint32_t>(file.ReadInt());
    b.unused = static_cast<uint32_t>(file.ReadInt());
    const uint32_t low = static_cast<uint32_t>(file.ReadInt());
    b.stamp = uint64_t{low} | uint64_t{static_cast<uint32_t>(file.ReadInt())} << 32;
    // More than the table holds: the oldest give way.
    if (list.addressCount == MAX_ADDRESS_BANS) list.RemoveAddress(0);
    list.addresses[list.addressCount++] = b;
  }
  const int32_t names = file.ReadInt();
  if (names < 0 || static_cast<size_t>(names) * NAME_BAN_BYTES > file.Remaining()) return false;
  for (int32_t i = 0; i < names; ++i) {
    NameBan b;
    file.ReadBytes(b.name, sizeof b.name);
    // The file may hold 24 bytes with no zero among them; the string comparisons need one.
    b.name[sizeof b.name - 1] = 0;
    const uint32_t low = static_cast<uint32_t>(file.ReadInt());
    b.stamp = uint64_t{low} | uint64_t{static_cast<uint32_t>(file.ReadInt())} << 32;
    b.hours = static_cast<uint32_t>(file.ReadInt());
    b.unused = static_cast<uint32_t>(file.ReadInt());
    if (list.nameCount == MAX_NAME_BANS) list.RemoveName(0);
    list.names[list.nameCount++] = b;
  }
  if (file.Overrun()) return false;
  out = list;
  return true;
}

// Low half first, the order in which ReadLists puts the two halves together.
void WriteStamp(DataFile& file, uint64_t stamp) {
  file.WriteInt(static_cast<int32_t>(static_cast<uint32_t>(stamp)));
  file.WriteInt(static_cast<int32_t>(static_cast<uint32_t>(stamp >> 32)));
}

}  // namespace

// Closes the gap and keeps the order, so index 0 stays the oldest. An index out of range does
// nothing.
void BanList::RemoveAddress(int i) {
  if (i < 0 || i >= addressCount) return;
  for (int k = i; k + 1 < addressCount; ++k) addresses[k] = addresses[k + 1];
  --addressCount;
}

void BanList::RemoveName(int i) {
  if (i < 0 || i >= nameCount) return;
  for (int k = i; k + 1 < nameCount; ++k) names[k] = names[k + 1];
  --nameCount;
}

uint64_t GetSystemFileTime() { return banClock ? banClock() : SystemTimeAsFileTime(); }
void SetBanClock(FileTimeClock clock) { banClock = clock; }

bool ReadBanImage(const uint8_t* data, size_t size, BanList& list) {
  DataFile file;
  int version = 0;
  if (!file.OpenImage(data, size, MAGIC, nullptr, &version, BAN_FILE_VERSION)) return false;
  return ReadLists(file, list);
}

void LoadBans() {
  DataFile file;
  int version = 0;
  if (!file.Open(nullptr, PATH, MAGIC, nullptr, &version, BAN_FILE_VERSION)) return;
  // The result can be ignored: a failed read leaves Bans as it was.
  ReadLists(file, Bans);
  file.Close();
  ExpireBans();
}

void SaveBans() {
  DataFile file;
  // Written beside the list and put in its place at once: a failed write
  // never leaves the host without its bans.
  if (!file.Create(nullptr, TEMP_PATH, MAGIC, 0, BAN_FILE_VERSION)) return;
  file.WriteInt(Bans.addressCount);
  for (int i = 0; i < Bans.addressCount; ++i) {
    const AddressBan& b = Bans.addresses[i];
    file.WriteInt(static_cast<int32_t>(b.address));
    file.WriteInt(static_cast<int32_t>(b.unused));
    WriteStamp(file, b.stamp);
  }
  file.WriteInt(Bans.nameCount);
  for (int i = 0; i < Bans.nameCount; ++i) {
    const NameBan& b = Bans.names[i];
    file.WriteString(b.name, sizeof b.name);
    WriteStamp(file, b.stamp);
    file.WriteInt(static_cast<int32_t>(b.hours));
    file.WriteInt(static_cast<int32_t>(b.unused));
  }
  if (file.Close()) ReplaceFile(TEMP_PATH, PATH);
}

// Runs from the end because a removal moves later records down, and those have been tested
// already; going forwards would skip the one that moves into the gap.
void ExpireBans() {
  const uint64_t now = GetSystemFileTime();
  for (int i = Bans.addressCount - 1; i >= 0; --i) {
    if (Expired(now, Bans.addresses[i].stamp, ADDRESS_BAN_TIME)) Bans.RemoveAddress(i);
  }
  for (int i = Bans.nameCount - 1; i >= 0; --i) {
    if (Expired(now, Bans.names[i].stamp, Bans.names[i].hours * FILETIME_HOUR)) Bans.RemoveName(i);
  }
}

void BanAddress(uint32_t address, int days) {
  ExpireBans();
  // Comes after the expiry, so a running ban is given up only when the table is full of running
  // bans.
  if (Bans.addressCount == MAX_ADDRESS_BANS) Bans.RemoveAddress(0);
  AddressBan b;
  b.address = address;
  // With days 3 the stamp lies 72 - 12 = 60 hours ahead, and the ban ends 72 hours from now.
  const uint64_t now = GetSystemFileTime();
  // An address ban runs 12 hours from its stamp: a ban of days is stamped
  // so that it ends that many days from now.
  b.stamp = days <= 0 ? now : now + static_cast<uint64_t>(days) * FILETIME_DAY - ADDRESS_BAN_TIME;
  // An address already listed gets a second record and stays banned while either of them runs.
  Bans.addresses[Bans.addressCount++] = b;
  SaveBans();
}

// A name over 23 characters is cut to fit, and null is stored as an empty name.
void BanName(const char* name, int days) {
  ExpireBans();
  if (Bans.nameCount == MAX_NAME_BANS) Bans.RemoveName(0);
  NameBan b;
  snprintf(b.name, sizeof b.name, "%s", name ? name : "");
  b.stamp = GetSystemFileTime();
  // Unlike an address ban, the length is kept in the record: days 2 gives 48 hours, 0 or less
  // gives 12.
  b.hours = days <= 0 ? 12u : static_cast<uint32_t>(days) * 24u;
  Bans.names[Bans.nameCount++] = b;
  SaveBans();
}

// The user is marked even when add is 0, so this also serves to remove someone without a ban. Only
// the first connection with the address is marked.
void BanAddressAndKick(uint32_t address, int add, int days) {
  if (add) {
    BanAddress(address, days);
    if (days == 0) ShowInfoMessage(TX_3a_banip12h);
  }
  for (int i = 0; i < Connections.count; ++i) {
    if (Connections.records[i].tcpPeer.address == address) {
      MarkUserOfConnection(i);
      return;
    }
  }
}

void BanNameAndKick(const char* name, int add, int days) {
  if (!name) return;
  if (add) {
    BanName(name, days);
    if (days == 0) {
      ShowInfoMessage(TX_3a_banun12h);
    } else if (days == 1) {
      ShowInfoMessage(TX_3b_banusr1d);
    } else {
      char line[64];
      // The table's text is used as the format, so a translation must keep exactly one conversion
      // for an int.
      snprintf(line, sizeof line, TX_3b_banusrxd, days);
      ShowInfoMessage(line);
    }
  }
  for (int i = 0; i < Connections.count; ++i) {
    // The length limit keeps the comparison inside the userName field.
    if (strncasecmp(Connections.records[i].userName, name, sizeof Connections.records[i].userName) == 0) {
      MarkUserOfConnection(i);
      return;
    }
  }
}

bool IsAddressBanned(uint32_t address) {
  ExpireBans();
  for (int i = 0; i < Bans.addressCount; ++i) {
    if (Bans.addresses[i].address == address) return true;
  }
  return false;
}

bool IsNameBanned(const char* name) {
  ExpireBans();
  if (!name) return false;
  for (int i = 0; i < Bans.nameCount; ++i) {
    if (strcasecmp(Bans.names[i].name, name) == 0) return true;
  }
  return false;
}

// Removes repeated records of the name too, going backwards as ExpireBans does. It does not save,
// so the file still holds the ban until the next SaveBans.
void UnbanName(const char* name) {
  if (!name) return;
  for (int i = Bans.nameCount - 1; i >= 0; --i) {
    if (strcasecmp(Bans.names[i].name, name) == 0) Bans.RemoveName(i);
  }
}

}  // namespace qov
