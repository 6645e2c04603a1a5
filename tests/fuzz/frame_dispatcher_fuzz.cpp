// seeds: fuzz/blocks/*.blk
// One user's frame block played through the dispatcher and every handler
// registered with it, in a race of three users on the sample track: the
// host (this program) and two guests, each driving a sample car. The first
// byte names the sender (bit 0: the host or the first guest), the rest is
// the block. A guest's block changes nothing outside that guest's own
// fields: the other users, the other players and their cars, the host's
// settings, the race's settings and the world stay as they were. Any
// block leaves the tables within their bounds, and the session runs on.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "car/car.h"
#include "core/car_tables.h"
#include "core/crc_tea.h"
#include "core/fixed.h"
#include "core/frame_clock.h"
#include "ui/screen.h"
#include "graphics/colours.h"
#include "net/connection.h"
#include "net/control_packets.h"
#include "net/frame_stream.h"
#include "net/game_packets.h"
#include "net/net_services.h"
#include "session/game_session.h"
#include "session/race.h"
#include "tests/fuzz/fuzz_race.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/content/sample_cars.h"
#include "world/layout.h"
#include "world/track_world.h"
#include "world/world.h"

using namespace qov;

namespace {

// Handed to fuzz::StartSampleRace on each restart, which initialises it again and creates the new
// session over it. It has static storage because a session lives on from one input to the next.
Screen owner;
// Serves both as an index into UserTable and as a connection number, which agree because
// StartSampleRace gives player i connection i. The guest's player therefore has id 2 and the name
// "Driver 1".
constexpr int GUEST = 1;

// The host's driver and one driver of each guest, players 1 to 3.
void ThreeUsers() {
  StartMultiplayerSession(3, 0);
  for (int i = 0; i < 3; ++i) {
    // The ucid is one more than the row, so row 0 holds 1 and the guest's row holds 2.
    UserTable[i].ucid = static_cast<uint8_t>(i + 1);
    snprintf(UserTable[i].driverName, sizeof UserTable[i].driverName, "Driver %d", i);
    snprintf(UserTable[i].userName, sizeof UserTable[i].userName, "user%d", i);
  }
  // These settings are written again on every restart, because an earlier block from the host may
  // have changed them.
  MultiplayerGameOn = 1;
  MultiplayerHost = 1;
  // Row 0 is this program, matching player 0, the one StartSampleRace makes PLAYER_LOCAL.
  OwnConnectionId = 0;
  RacePlayerLimit = RACE_MAX_PLAYERS;
  AllowedCarsMask = 0x3FFFF;
  HostFlags = 1;
}

void StartRace() { fuzz::StartSampleRace(owner, 3, CarNames[0], ThreeUsers); }

// Everything outside the guest's own fields, as bytes.
struct Outside {
  // Each entry is "name=bytes". Two snapshots are compared by index, so fields must be added in
  // the same order each time, and a name must not contain '=' because the report cuts at the first
  // one.
  std::vector<std::string> fields;
  void Add(const std::string& name, const void* p, size_t n) {
    fields.push_back(name + "=" + std::string(static_cast<const char*>(p), n));
  }
  // Compares raw bytes, not values: 0.0f and -0.0f count as a change, while a NaN left untouched
  // does not.
  template <typename T>
  void Value(const std::string& name, const T& v) {
    Add(name, &v, sizeof v);
  }
};

void AddCar(Outside& o, const std::string& who, const Car& c) {
  o.Value(who + ".x", c.position);
  o.Value(who + ".v", c.velocity);
  for (int k = 0; k < CAR_CONTROL_COUNT; ++k) o.Value(who + ".control" + std::to_string(k), c.controls[k]);
  o.Value(who + ".best", c.bestLap);
  o.Value(who + ".laps", c.lapsKnown);
  o.Value(who + ".total", c.publishedTotalTime);
  o.Value(who + ".penalty", c.penaltyState);
  o.Value(who + ".pits", c.pitStopCount);
  o.Value(who + ".flags", c.packetByte);
  o.Value(who + ".horn", c.horn);
  o.Value(who + ".penaltyTime", c.penaltyTime);
  o.Value(who + ".impacts", c.impactCount);
  o.Value(who + ".fuel", c.fuel);
  o.Add(who + ".helmet", c.helmetSkin, sizeof c.helmetSkin);
  // The setup is packed so that its contents are compared, not its address. One that appears or
  // vanishes alters the number of fields.
  if (c.setup) {
    uint8_t s[CAR_SETUP_SIZE];
    c.setup->Pack(s);
    o.Add(who + ".setup", s, sizeof s);
  }
}

// Leaves out whatever belongs to the guest: its user row, its players and its result. In a fresh
// race that keeps user rows 0 and 2 and the players with ids 1 and 3.
Outside Snapshot() {
  Outside o;
  for (int u = 0; u < UserTableCount; ++u) {
    if (u == GUEST) continue;
    const MultiplayerUser& m = UserTable[u];
    const std::string who = "user" + std::to_string(u);
    o.Value(who + ".ucid", m.ucid);
    o.Value(who + ".remove", m.remove);
    o.Value(who + ".leaving", m.leaving);
    o.Value(who + ".vote", m.vote);
    o.Value(who + ".ready", m.ready);
    o.Value(who + ".stat", m.statistic);
    o.Value(who + ".setup", m.setupSent);
    o.Value(who + ".admin", m.admin);
    o.Value(who + ".frames", m.frameCount);
    o.Add(who + ".driver", m.driverName, sizeof m.driverName);
    o.Add(who + ".name", m.userName, sizeof m.userName);
  }
  o.Value("users", UserTableCount);
  const Race& race = *CurrentRace;
  for (int i = 0; i < race.playerCount; ++i) {
    const RacePlayer& p = race.players[i];
    if (p.info.connection == GUEST) continue;
    // Named by player id, so a report points to the same player whatever its place in the array.
    const std::string who = "player" + std::to_string(p.info.playerId);
    uint8_t info[PlayerInfo::SIZE];
    p.info.Pack(info);
    o.Add(who + ".info", info, sizeof info);
    uint8_t car[CarData::SIZE];
    p.carData.Pack(car);
    o.Add(who + ".car", car, sizeof car);
    o.Value(who + ".hasCar", p.car != nullptr);
    if (p.car) AddCar(o, who, *p.car);
  }
  for (int i = 0; i < race.resultsCount; ++i) {
    // A result row is matched by driver name here, so this text must stay the name that ThreeUsers
    // and StartSampleRace give the guest.
    if (strcmp(race.results[i].name, "Driver 1") == 0) continue;
    uint8_t row[RaceResult::SIZE];
    race.results[i].Pack(row);
    o.Add("result", row, sizeof row);
  }
  o.Value("race.laps", race.laps);
  o.Value("race.qualify", race.qualifyingMinutes);
  o.Value("race.wind", race.wind);
  o.Add("race.track", race.trackName, sizeof race.trackName);
  o.Value("race.config", race.configuration);
  o.Value("allowed", AllowedCarsMask);
  o.Value("hostFlags", HostFlags);
  o.Value("hostOptions", HostOptions);
  o.Value("delay", FrameDelay);
  o.Value("pps", PositionPacketsPerSecond);
  o.Value("joining", GuestJoining);
  o.Value("changingTrack", ChangingTrack);
  o.Value("loading", TrackLoading);
  o.Value("joiner", JoinerState);
  o.Value("pending", PendingRaceAction);
  o.Value("countdown", PendingRaceCountdown);
  o.Value("paused", SessionPaused);
  o.Value("raceKind", RaceKind);
  o.Value("state", SessionState);
  o.Value("timeSpeed", TimeSpeed);
  o.Value("kickVote", CurrentKickVote.kind);
  o.Value("worldRandom", WorldRandom);
  if (CurrentWorld) {
    o.Value("wind", CurrentWorld->windBaseStrength);
    o.Value("windHeading", CurrentWorld->windBaseHeading);
    o.Value("layout", CurrentWorld->layoutObjectCount);
  }
  return o;
}

void CheckBounds() {
  const Race& race = *CurrentRace;
  QOV_FUZZ_CHECK(race.playerCount >= 0 && race.playerCount <= RACE_MAX_PLAYERS);
  QOV_FUZZ_CHECK(UserTableCount >= 1 && UserTableCount <= MAX_USERS);
  for (int i = 0; i < race.playerCount; ++i) {
    // Compares each pair once; three players give 0-1, 0-2 and 1-2.
    for (int k = i + 1; k < race.playerCount; ++k) {
      QOV_FUZZ_CHECK(race.players[i].info.playerId != race.players[k].info.playerId);
    }
  }
  QOV_FUZZ_CHECK(FrameDelay >= 0 && FrameDelay <= 100);
  QOV_FUZZ_CHECK(PositionPacketsPerSecond >= 1 && PositionPacketsPerSecond <= 6);
  for (int u = 0; u < UserTableCount; ++u) QOV_FUZZ_CHECK(UserTable[u].ring.used <= USER_RING_SIZE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // LoadSampleTrack returns nothing, so the comma supplies the value, and the static makes the
  // load happen once per process.
  static bool loaded = (fuzz::LoadSampleTrack(), true);
  (void)loaded;
  if (size < 1) return 0;
  // The race is carried over between inputs and rebuilt only when the session has stopped or a
  // player or user is gone, so what a block meets can depend on the blocks before it.
  if (!CurrentSession || !CurrentSession->running || !CurrentRace || CurrentRace->playerCount < 3 ||
      UserTableCount != 3) {
    StartRace();
  }
  // Clears a pause left by an earlier input before the snapshot records it.
  SessionPaused = 0;
  const int sender = data[0] & 1 ? GUEST : 0;
  const Outside before = Snapshot();
  ProcessGamePackets(sender, data + 1, size - 1);
  // Comes before the second snapshot, which walks the tables by the counts checked here.
  CheckBounds();
  if (sender == GUEST) {
    const Outside after = Snapshot();
    // Equal sizes make the indexing below valid; a user or player that vanished already fails
    // here.
    QOV_FUZZ_CHECK(before.fields.size() == after.fields.size());
    for (size_t i = 0; i < before.fields.size(); ++i) {
      if (before.fields[i] != after.fields[i]) {
        fprintf(stderr, "a guest's block changed %s\n", before.fields[i].substr(0, before.fields[i].find('=')).c_str());
        abort();
      }
    }
  }
  GameSession* s = CurrentSession;
  QOV_FUZZ_CHECK(s);
  // Runs after the comparison, so that changes made by the session's own frame are not blamed on
  // the guest's block.
  GameSession::TallyVotes(s);
  GameSession::Frame(s);
  return 0;
}
