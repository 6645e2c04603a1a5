// The host's bans: of an IPv4 address, always for 12 hours from its stamp,
// and of a user name, for a given number of hours. The lists live in
// data\misc\bans.ban ("QOVBAN", version 246): a 32-bit address ban count
// and that many 16-byte records, a 32-bit name ban count and that many
// 40-byte records, all little-endian. They are loaded at start-up, saved
// at shutdown and after every added ban, and expired against the system
// clock (FILETIME: 100 ns units since 1601) whenever they are consulted.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qov {

constexpr int MAX_ADDRESS_BANS = 44;
constexpr int MAX_NAME_BANS = 88;
constexpr int BAN_FILE_VERSION = 246;
constexpr int ADDRESS_BAN_BYTES = 16;
constexpr int NAME_BAN_BYTES = 40;
constexpr uint64_t FILETIME_HOUR = 36000000000ull;
constexpr uint64_t FILETIME_DAY = 24 * FILETIME_HOUR;
constexpr uint64_t ADDRESS_BAN_TIME = 12 * FILETIME_HOUR;

struct AddressBan {
  uint32_t address = 0;  // network byte order, as a socket address holds it
  uint32_t unused = 0;
  uint64_t stamp = 0;    // FILETIME
};

struct NameBan {
  char name[24] = {};    // zero-padded, always ended
  uint64_t stamp = 0;    // FILETIME
  uint32_t hours = 0;
  uint32_t unused = 0;
};

// Oldest first in each list.
struct BanList {
  AddressBan addresses[MAX_ADDRESS_BANS];
  int addressCount = 0;
  NameBan names[MAX_NAME_BANS];
  int nameCount = 0;

  void RemoveAddress(int i);
  void RemoveName(int i);
  void Clear() { addressCount = nameCount = 0; }
};
extern BanList Bans;

// The system time as a FILETIME; tests set their own clock (null: the
// real one).
uint64_t GetSystemFileTime();
using FileTimeClock = uint64_t (*)();
void SetBanClock(FileTimeClock clock);

void LoadBans();
void SaveBans();
void ExpireBans();
void BanAddress(uint32_t address, int days);
void BanName(const char* name, int days);
// Bans when `add` is set, then marks the first user connected from that
// address (or with that user name) for removal.
void BanAddressAndKick(uint32_t address, int add, int days);
void BanNameAndKick(const char* name, int add, int days);
bool IsAddressBanned(uint32_t address);
bool IsNameBanned(const char* name);
void UnbanName(const char* name);

// A list read from a whole file image: false, with the list left as it
// was, for a wrong header or counts that do not fit the data. Counts
// beyond the tables keep the newest records.
bool ReadBanImage(const uint8_t* data, size_t size, BanList& list);

}  // namespace qov
