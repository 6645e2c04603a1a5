// The list of running games: the master's game list arrives in chunks of
// up to 16 hosts, then every listed host is asked for its name and its
// track directly (two round trips, the smaller is its ping), and the hosts
// that pass the player's filters are shown, sorted by ping.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qov {

// At most this many hosts are kept, whatever game count the master
// announces: the count sizes the list.
constexpr int MAX_LISTED_HOSTS = 1024;
constexpr int GAME_LIST_CHUNK_BYTES = 116;
constexpr int HOSTS_PER_CHUNK = 16;
constexpr int PING_SLOTS = 4;
constexpr uint32_t HOST_REPLY_MS = 4000;
// The list waits this long for the master's next chunk.
constexpr uint32_t MASTER_LIST_SILENCE_MS = 20000;
constexpr int FILTER_CAR_MODELS = 18;

enum HostRecordState : uint8_t {
  HOST_NONE = 0,
  HOST_CONNECTING = 1,
  HOST_CONNECTED = 2,
  HOST_NAMED = 3,
  HOST_COMPLETE = 4,
  HOST_FAILED = 5,
  HOST_REFUSED = 6,
};

struct HostRecord {
  char name[32] = {};
  char version[4] = {};
  char track[24] = {};
  uint32_t cars = 0;
  uint32_t address = 0;  // network order
  uint32_t requestTime = 0;
  uint32_t firstTrip = 0;
  uint8_t state = HOST_NONE;
  uint8_t previousState = HOST_NONE;
  uint16_t ping = 0;
  uint16_t port = 0;  // a refusal's count of hosts with its text
  uint16_t hostFlags = 0;
  uint8_t listFlags = 0;
  uint8_t users = 0;
  uint8_t maximum = 0;
};

struct HostListData {
  std::vector<HostRecord> all;    // the master's list, in its order
  std::vector<HostRecord> shown;  // complete and refused hosts, sorted
  std::vector<HostRecord> sorted;  // every complete and refused host
  int gameCount = 0;
  int meetingRoomRacers = -1;
  uint32_t filterCarsN = 0, filterCarsY = 0, filterFlags = 0;
  int canJoin = 0, noReply = 0, wrongVersion = 0;
};
extern HostListData HostList;
void FreeHostList();

// What a game list chunk asks of the list client.
enum GameListStep { LIST_MORE = 0, LIST_DONE = 1, LIST_EMPTY = 2, LIST_UNEXPECTED = 3 };
// A 116-byte chunk: `first` for the first chunk of a list.
int TakeGameListChunk(const uint8_t* payload, int length, bool first);

// The display name of a configuration code (two letters and a digit) for
// a listed host's track, or null; installed by the screen that lists the
// hosts (the names come from the worlds on this computer).
using ConfigurationNameFunction = const char* (*)(const char* code);
extern ConfigurationNameFunction ConfigurationName;

// A listed host's answer on its connection: 36 the name reply, 12 the
// ping reply, 32 a refusal text.
void HandleHostReply(HostRecord& host, int length, const uint8_t* payload, uint32_t now);

void InsertHostByPing(const HostRecord& host);
void AddRefusedHost(const HostRecord& host);
// Rebuilds the shown hosts from the filter settings ("Search Flags ",
// "Cars Y ", "Cars N ").
void RefilterHostList();

// The car filter presets: required and excluded car models.
struct CarFilterPreset {
  const char* name;
  uint32_t required;
  uint32_t excluded;
};
extern const CarFilterPreset CAR_FILTER_PRESETS[7];
// The preset equal to the filter, -1 for none.
int MatchingCarFilterPreset(uint32_t required, uint32_t excluded);
// A click on a car model's toggle: left none, required, excluded, none;
// right the other way.
void CycleCarFilter(int model, bool right, uint32_t& required, uint32_t& excluded);

// One pinging round of up to four hosts at a time, each on a background
// connect; true once every host was tried (or stopping was asked and the
// slots are empty).
struct HostPinger {
  struct Slot {
    int inUse = 0;  // 0 free, 1 connecting, 2 waiting for replies
    int connectSlot = -1;
    int host = -1;
    int connection = -1;
    uint32_t started = 0;
  };
  Slot slots[PING_SLOTS];
  int next = 0;
  bool stop = false;
  bool Step(uint32_t now);
};

}  // namespace qov
