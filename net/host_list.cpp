/*
 * Builds the list of joinable hosts in HostList. TakeGameListChunk fills `all` from the master's
 * chunks; HostPinger::Step connects to those hosts a few at a time and hands their frames to
 * HandleHostReply, whose state changes drive the round. Finished hosts are copied into `sorted`,
 * refusals first and the others by rising ping, and RefilterHostList copies those that pass the
 * filter into `shown`. The pinger's slots hold indexes into `all`, so the list must not be emptied
 * while they are busy.
 */
#include "net/host_list.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/config.h"
#include "core/little_endian.h"
#include "graphics/colours.h"
#include "net/connection.h"
#include "net/master_link.h"
#include "net/net_services.h"
#include "ui/message_lines.h"

namespace qov {

HostListData HostList;
ConfigurationNameFunction ConfigurationName = nullptr;

// A host passes with at least one of the required models and none of the excluded ones. TBO
// requires bit 2, 3 or 4 (0x1C): a host with cars 0x04 passes, one with 0x44 does not, as bit 6 is
// in 0x3FEC0.
const CarFilterPreset CAR_FILTER_PRESETS[7] = {
    {"ALL", 0, 0},          {"STD", 0, 0x3FEFC},      {"TBO", 0x1C, 0x3FEC0}, {"LRF", 0x640, 0x3F880},
    {"FWD", 0, 0x3CEEE},    {"GTR", 0x38000, 0x4880}, {"S-S", 0, 0x3B77F},
};

namespace {

// The connections of pinged hosts carry this plus the host's index as
// their user, so a reply finds its host however the table moved.
constexpr int PING_USER_BASE = 1000;

void Debug(const char* text) {
  if (NetworkDebug) ShowMessage(text, &NamedColours[COLOUR_LIGHT_GREY], -1);
}

bool IsRefusal(const HostRecord& h) { return h.state == HOST_NONE || h.state == HOST_REFUSED; }

// Refusals pass whatever the filter says, so their texts stay visible. Flags 4 and 8 together
// leave no other host, since one drops the private and the other the public.
bool PassesFilter(const HostRecord& h) {
  if (IsRefusal(h)) return true;
  const bool isPrivate = (h.listFlags & 1) != 0;
  if ((SearchFlags & 4) && isPrivate) return false;
  if ((SearchFlags & 8) && !isPrivate) return false;
  if ((SearchFlags & 16) && h.users == 0) return false;
  if ((SearchFlags & 32) && h.users >= h.maximum) return false;
  const uint32_t required = static_cast<uint32_t>(CarsY);
  const uint32_t excluded = static_cast<uint32_t>(CarsN);
  if (required && (h.cars & required) == 0) return false;
  if (h.cars & excluded) return false;
  return true;
}

// Takes NetworkLock itself, so a caller must not already hold it: the mutex is not recursive. The
// index returned is good only until the table next changes.
int FindPingConnection(int host) {
  std::lock_guard<std::mutex> lock(NetworkLock);
  for (int i = 0; i < Connections.count; ++i) {
    if (Connections.records[i].connIndex == PING_USER_BASE + host) return i;
  }
  return -1;
}

// The frame callback gets no host and no time, so ReadHostConnection leaves both here for the
// length of its ReassembleStream call.
HostRecord* replyHost = nullptr;
uint32_t replyNow = 0;
void TakeReply(int, int length, const uint8_t* payload) {
  if (replyHost) HandleHostReply(*replyHost, length, payload, replyNow);
}

// Reads every waiting frame of a pinged host's connection; false when the
// connection went.
bool ReadHostConnection(int connection, HostRecord& host, uint32_t now) {
  IPClientInfo& r = Connections.records[connection];
  if (r.socket == NO_SOCKET || !r.receive) return false;
  const uint32_t events = EnumSocketEvents(r.socket);
  if (events & (NET_READ | NET_CLOSE)) {
    uint8_t data[RECEIVE_BUFFER_SIZE];
    for (;;) {
      SocketError error;
      const long n = ReceiveSocket(r.socket, data, sizeof data, error);
      // Would-block is also a negative result, so it has to be tested first: it means that
      // everything waiting was read, while other errors and 0 end the connection.
      if (n < 0 && error == SOCK_WOULDBLOCK) break;
      if (n <= 0) return false;
      replyHost = &host;
      replyNow = now;
      const int bad = ReassembleStream(*r.receive, connection, data, static_cast<int>(n), TakeReply);
      replyHost = nullptr;
      if (bad) return false;
    }
  }
  return (events & NET_CLOSE) == 0;
}

}  // namespace

void FreeHostList() { HostList = HostListData(); }

// Each chunk's count covers the hosts still to come, its own included: a list of 40 arrives as 40,
// 24 and 8, giving LIST_MORE twice and then LIST_DONE. Within the 116 bytes 16 flags start at 4,
// 16 addresses at 20 and 16 ports at 84. Hosts beyond the bound are dropped, but the result still
// follows the master's count.
int TakeGameListChunk(const uint8_t* payload, int length, bool first) {
  if (length != GAME_LIST_CHUNK_BYTES) return LIST_UNEXPECTED;
  const int toCome = GetU16(payload);
  if (first) {
    HostList = HostListData();
    HostList.meetingRoomRacers = payload[2];
    HostList.filterCarsN = static_cast<uint32_t>(CarsN);
    HostList.filterCarsY = static_cast<uint32_t>(CarsY);
    HostList.filterFlags = static_cast<uint32_t>(SearchFlags);
    if (toCome == 0) return LIST_EMPTY;
    // The master's count only sizes the list up to its bound.
    HostList.gameCount = toCome < MAX_LISTED_HOSTS ? toCome : MAX_LISTED_HOSTS;
    HostList.all.reserve(static_cast<size_t>(HostList.gameCount));
  }
  const int inChunk = toCome < HOSTS_PER_CHUNK ? toCome : HOSTS_PER_CHUNK;
  for (int i = 0; i < inChunk; ++i) {
    if (static_cast<int>(HostList.all.size()) >= HostList.gameCount) break;
    HostRecord h;
    h.listFlags = payload[4 + i];
    // Addresses travel in network order, as the socket layer keeps them.
    memcpy(&h.address, payload + 20 + 4 * i, 4);
    h.port = GetU16(payload + 84 + 2 * i);
    HostList.all.push_back(h);
  }
  return toCome <= HOSTS_PER_CHUNK ? LIST_DONE : LIST_MORE;
}

// The length tells the kind of reply and the state guards the order: CONNECTED, NAMED, COMPLETE. A
// name reply out of turn is ignored, a ping reply out of turn fails the host, and a refusal is
// taken in any state.
void HandleHostReply(HostRecord& host, int length, const uint8_t* p, uint32_t now) {
  if (length == 36) {
    if (host.state != HOST_CONNECTED) {
      Debug("Unexpected NameReply");
      return;
    }
    if (p[35] != 0 || p[0] > 24 || p[1] < 1 || p[1] > 24) {
      Debug("Corrupted NameReply");
      host.state = HOST_FAILED;
      return;
    }
    memcpy(host.name, p + 4, 32);
    host.name[31] = 0;
    // Another computer's text: what would break a line becomes a blank.
    for (char* c = host.name; *c; ++c) {
      if (static_cast<unsigned char>(*c) < 32 || *c == 127) *c = ' ';
    }
    host.firstTrip = now - host.requestTime;
    host.users = p[0];
    host.maximum = p[1];
    host.hostFlags = GetU16(p + 2);
    host.state = HOST_NAMED;
    host.requestTime = now;
  } else if (length == 12) {
    if (host.state != HOST_NAMED) {
      Debug("Unexpected PingReply");
      host.state = HOST_FAILED;
      return;
    }
    const uint32_t second = now - host.requestTime;
    // With requests at 1000 and 1080 and replies at 1080 and 1130 the trips are 80 and 50, so the
    // ping is 50. Unsigned subtraction stays right when the millisecond clock wraps.
    const uint32_t ping = second < host.firstTrip ? second : host.firstTrip;
    host.ping = static_cast<uint16_t>(ping > 65535 ? 65535 : ping);
    // Capped at 99 so that the character, two digits and the terminator fit the four bytes of
    // `version`.
    const int number = p[5] > 99 ? 99 : p[5];
    if (number) {
      snprintf(host.version, sizeof host.version, "%c%d", p[4] >= 32 && p[4] < 127 ? p[4] : '?', number);
    } else {
      snprintf(host.version, sizeof host.version, "%c", p[4] >= 32 && p[4] < 127 ? p[4] : '?');
    }
    // The host's four characters: its track code, configuration digit and
    // "R" when reversed.
    char raw[5] = {};
    for (int i = 0; i < 4; ++i) raw[i] = p[i] >= 32 && p[i] < 127 ? static_cast<char>(p[i]) : ' ';
    const char* name = ConfigurationName ? ConfigurationName(raw) : nullptr;
    if (name) {
      const char* reversed = p[3] == 'R' ? " REV" : "";
      // Only the name is cut, not the suffix: 24 bytes less the terminator and " REV" leave 19
      // characters for it.
      const int room = static_cast<int>(sizeof host.track) - 1 - static_cast<int>(strlen(reversed));
      snprintf(host.track, sizeof host.track, "%.*s%s", room, name, reversed);
    } else {
      snprintf(host.track, sizeof host.track, "%s", raw);
    }
    host.cars = GetU32(p + 8);
    host.state = HOST_COMPLETE;
  } else if (length == 32) {
    HostRecord refused;
    refused.address = host.address;
    memcpy(refused.name, p, 32);
    refused.name[31] = 0;
    for (char* c = refused.name; *c; ++c) {
      if (static_cast<unsigned char>(*c) < 32 || *c == 127) *c = ' ';
    }
    refused.state = HOST_REFUSED;
    host = refused;
  } else {
    Debug("Unexpected size packet");
  }
}

// Equal pings keep their order of arrival: a second host with 60 goes behind the first.
void InsertHostByPing(const HostRecord& host) {
  std::vector<HostRecord>& list = HostList.sorted;
  size_t at = 0;
  while (at < list.size() && (IsRefusal(list[at]) || list[at].ping <= host.ping)) ++at;
  list.insert(list.begin() + static_cast<long>(at), host);
}

// Hosts refusing with the same text share one row, with `port` as their count: three alike give
// one row with 3, while wrongVersion rises by three. New rows go to the front, which keeps the
// refusals in one block, and the search ends where that block does.
void AddRefusedHost(const HostRecord& host) {
  HostList.wrongVersion++;
  std::vector<HostRecord>& list = HostList.sorted;
  for (size_t i = 0; i < list.size() && IsRefusal(list[i]); ++i) {
    if (strcmp(list[i].name, host.name) == 0) {
      list[i].port++;
      return;
    }
  }
  HostRecord r = host;
  r.state = HOST_NONE;
  r.port = 1;
  list.insert(list.begin(), r);
}

// Leaves `sorted` alone, so loosening the filter brings hosts back without pinging them again.
void RefilterHostList() {
  HostList.shown.clear();
  HostList.canJoin = 0;
  for (const HostRecord& h : HostList.sorted) {
    if (!PassesFilter(h)) continue;
    HostList.shown.push_back(h);
    if (!IsRefusal(h)) HostList.canJoin++;
  }
}

int MatchingCarFilterPreset(uint32_t required, uint32_t excluded) {
  for (int i = 0; i < 7; ++i) {
    if (CAR_FILTER_PRESETS[i].required == required && CAR_FILTER_PRESETS[i].excluded == excluded) return i;
  }
  return -1;
}

void CycleCarFilter(int model, bool right, uint32_t& required, uint32_t& excluded) {
  if (model < 0 || model >= FILTER_CAR_MODELS) return;
  const uint32_t bit = 1u << model;
  // 0 none, 1 required, 2 excluded.
  int state = (required & bit) ? 1 : (excluded & bit) ? 2 : 0;
  // Adding 2 modulo 3 is one step back. Both bits are then cleared before one is set, so the model
  // cannot end up required and excluded at once.
  state = right ? (state + 2) % 3 : (state + 1) % 3;
  required &= ~bit;
  excluded &= ~bit;
  if (state == 1) required |= bit;
  if (state == 2) excluded |= bit;
}

// Each call does what can be done now, and the caller repeats it until it returns true. The passes
// run in this order so that a slot freed by a failed connect or a finished host takes the next
// host in the same call.
bool HostPinger::Step(uint32_t now) {
  std::vector<HostRecord>& hosts = HostList.all;
  for (Slot& s : slots) {
    if (s.inUse != 1) continue;
    int state, progress;
    {
      std::lock_guard<std::mutex> lock(NetworkLock);
      state = ConnectSlots[s.connectSlot].state.load();
      progress = ConnectSlots[s.connectSlot].progress.load();
    }
    HostRecord& h = hosts[static_cast<size_t>(s.host)];
    if (state == SLOT_FREE && progress == 2) {
      s.connection = FindPingConnection(s.host);
      h.state = HOST_CONNECTED;
      h.requestTime = now;
      if (s.connection < 0 || !SendNameRequest(s.connection)) {
        ShowMessage("Could not find host (2)", &NamedColours[COLOUR_PASTEL_RED], -1);
        // The slot still moves on to 2, so the next pass counts the host in noReply and removes
        // its connection.
        h.state = HOST_FAILED;
      }
      s.inUse = 2;
      s.started = now;
    } else if (state == SLOT_FREE) {
      h.state = HOST_FAILED;
      HostList.noReply++;
      s = Slot();
    } else if (now - s.started > HOST_REPLY_MS) {
      Debug("Connect timed out");
      CancelConnectSlot(s.connectSlot);
      h.state = HOST_FAILED;
      HostList.noReply++;
      s = Slot();
    }
  }
  for (Slot& s : slots) {
    if (s.inUse != 2) continue;
    HostRecord& h = hosts[static_cast<size_t>(s.host)];
    // Looked up anew on each call, because removing another host's connection can shift the table.
    s.connection = FindPingConnection(s.host);
    const uint8_t before = h.state;
    if (s.connection >= 0 && h.state != HOST_FAILED) {
      // A host may close right after its last answer, so a lost connection is no failure once the
      // record is complete or refused.
      if (!ReadHostConnection(s.connection, h, now) && h.state != HOST_COMPLETE && h.state != HOST_REFUSED) {
        h.state = HOST_FAILED;
      }
      if (h.state == HOST_NAMED && before == HOST_CONNECTED && !SendPingRequest(s.connection)) h.state = HOST_FAILED;
    } else if (h.state != HOST_FAILED) {
      h.state = HOST_FAILED;
    }
    if (h.state != h.previousState) {
      h.previousState = h.state;
      // Each new state gets its own 4000 ms: a host that connected at 0 and sent its name at 3900
      // has until 7900.
      s.started = now;
    }
    bool done = true;
    if (h.state == HOST_COMPLETE) {
      InsertHostByPing(h);
    } else if (h.state == HOST_REFUSED) {
      AddRefusedHost(h);
    } else if (h.state == HOST_FAILED || now - s.started > HOST_REPLY_MS) {
      h.state = HOST_FAILED;
      HostList.noReply++;
    } else {
      done = false;
    }
    if (done) {
      const int c = FindPingConnection(s.host);
      if (c >= 0) RemoveConnection(c);
      s = Slot();
    }
  }
  for (Slot& s : slots) {
    if (s.inUse || stop || next >= static_cast<int>(hosts.size())) continue;
    const int connectSlot = FindFreeConnectSlot();
    // Without a free connect slot `next` stays put, and the host gets its turn in a later call.
    if (connectSlot < 0) break;
    HostRecord& h = hosts[static_cast<size_t>(next)];
    char address[ADDRESS_TEXT_SIZE];
    FormatIPv4(h.address, address);
    char port[8];
    snprintf(port, sizeof port, "%u", h.port);
    h.state = HOST_CONNECTING;
    h.previousState = HOST_CONNECTING;
    h.requestTime = now;
    if (!StartConnectThread(connectSlot, address, port, PING_USER_BASE + next, 0, 0)) {
      h.state = HOST_FAILED;
      HostList.noReply++;
      ++next;
      continue;
    }
    s.inUse = 1;
    s.connectSlot = connectSlot;
    s.host = next++;
    s.started = now;
  }
  for (const Slot& s : slots) {
    if (s.inUse) return false;
  }
  // Asking to stop starts no more hosts but lets the busy slots finish, so this point is reached
  // only with every slot empty.
  if (stop || next >= static_cast<int>(hosts.size())) {
    RefilterHostList();
    return true;
  }
  return false;
}

}  // namespace qov
