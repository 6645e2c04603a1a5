// The program's network test mode. With QOV_NET_TEST set in the
// environment a host (/host=NAME) starts its session at once and guests
// (/join=ADDRESS, same port) join it through the joiner handshake, one at a
// time; once every guest is a user the host marks the script's first
// frame, and everyone plays a scripted session of game packets through the
// frame stream for a number of frames, printing every sync reply it
// computes from then on and a summary on stdout. QOV_NET_TEST is a list of key=value words separated by commas:
// frames (frames to play), guests (the host waits for them), name (a
// guest's name), speed (game time per real time), bad=1 (the last guest
// also sends what a guest must not send), race=1 (the session starts a
// race on the sample track and its cars send position packets), ai (the
// host puts that many AI drivers in the race before any guest joins, so
// that the guests receive them with the initial state), lateai (that many
// AI drivers once the guests' players are in), skill (their skill level,
// 0 newbie .. 4 pro), laps (a race of that many
// laps without wind and without the script's other changes, ended once
// every car has finished), config (the sample track's configuration),
// controls (a guest's file of recorded control changes, "step index value"
// a line, that drive its player's car step by step from the race start:
// the file named with its car's grid place, 1 the front, in place of "%d";
// the car's place on the track at RECORDING_CHECK_STEP and once it has
// finished is told).
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/config.h"
#include "core/frame_clock.h"
#include "ui/screen.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"
#include "core/start_options.h"
#include "net/ban_list.h"
#include "net/connection.h"
#include "net/control_packets.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "net/position_packets.h"
#include "net/join_client.h"
#include "net/joiner_handshake.h"
#include "core/player_profile.h"
#include "platform/clock.h"
#include "platform/net_socket.h"
#include "screens/net_test.h"
#include "screens/screen_services.h"
#include "session/game_session.h"
#include "session/player_info.h"
#include "session/race.h"
#include "ai/ai.h"
#include "car/car.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

namespace {

struct TestPlan {
  int frames = 5000;
  int guests = 2;
  float speed = 1;
  bool bad = false;
  bool race = false;
  int ai = 0;
  int lateAi = 0;
  int skill = -1;  // the host's AI skill level, 0 newbie .. 4 pro (the setting's unless given)
  int laps = 0;
  int config = 1;
  char controls[200] = "";
  int drop = 0;  // percent of UDP datagrams dropped (test builds)
  bool debug = false;  // the network's diagnostic lines and every message line on stdout
  char name[24] = "Guest";
};

// One recorded change of a control word at a race step.
struct ControlChange {
  uint32_t step;
  int index;
  uint16_t value;
};
struct RecordedControls {
  std::vector<ControlChange> changes;
  size_t next = 0;
  CarControls held;
  float topSpeed = 0;  // m/s the car reached
  bool finishTold = false;
  float nearest = 1e9f;  // m: the closest any other car came while it raced
} recorded;

bool ReadRecordedControls(const char* path) {
  FILE* f = fopen(path, "r");
  if (!f) return false;
  recorded = RecordedControls();
  recorded.held.Clear();
  unsigned step = 0, index = 0, value = 0;
  while (fscanf(f, "%u %u %u", &step, &index, &value) == 3) {
    if (index >= CAR_CONTROL_COUNT || value > 0xFFFF) continue;
    recorded.changes.push_back({step, static_cast<int>(index), static_cast<uint16_t>(value)});
  }
  fclose(f);
  return !recorded.changes.empty();
}

enum Phase { CONNECTING, RUNNING, ENDING };

struct TestRun {
  TestPlan plan;
  bool host = false;
  Phase phase = CONNECTING;
  uint32_t endFrame = 0;
  bool summarised = false;
  int syncReplies = 0;
  bool raceDue = false;
  uint32_t startMs = 0;
  double cpuAtStart = 0;
  uint32_t framesAtStart = 0;
  uint32_t base = 0;        // the script's frame 0, once every guest joined
  bool markerSent = false;  // host: the script's start is queued
  bool markerSent2 = false;  // host: the race's end is queued
  uint32_t raceOverFrame = 0;
  int aiRequested = 0;       // host: AI join requests sent
  uint32_t retryMs = 0;     // guest: the join starts again then
  uint32_t giveUpMs = 0;    // guest: a host not listening yet is tried until then
};
TestRun run;
// The host options word the host queues when every guest has joined:
// played at the same frame everywhere, it starts the script.
constexpr int SCRIPT_MARKER = 0x5A5A;
// ... and the one that ends a race of laps.
constexpr int RACE_OVER_MARKER = 0x5A5B;

void ReadPlan(const char* text, TestPlan& plan) {
  char buffer[256];
  snprintf(buffer, sizeof buffer, "%s", text);
  for (char* word = strtok(buffer, ","); word; word = strtok(nullptr, ",")) {
    char* eq = strchr(word, '=');
    if (!eq) continue;
    *eq = 0;
    const char* v = eq + 1;
    if (!strcmp(word, "frames")) plan.frames = atoi(v);
    if (!strcmp(word, "guests")) plan.guests = atoi(v);
    if (!strcmp(word, "speed")) plan.speed = static_cast<float>(atof(v));
    if (!strcmp(word, "bad")) plan.bad = atoi(v) != 0;
    if (!strcmp(word, "race")) plan.race = atoi(v) != 0;
    if (!strcmp(word, "ai")) plan.ai = std::clamp(atoi(v), 0, 4);
    if (!strcmp(word, "lateai")) plan.lateAi = std::clamp(atoi(v), 0, 4);
    if (!strcmp(word, "skill")) plan.skill = std::clamp(atoi(v), 0, 4);
    if (!strcmp(word, "laps")) plan.laps = std::clamp(atoi(v), 0, 100);
    if (!strcmp(word, "config")) plan.config = std::clamp(atoi(v), 1, 9);
    if (!strcmp(word, "controls")) snprintf(plan.controls, sizeof plan.controls, "%s", v);
    if (!strcmp(word, "drop")) plan.drop = atoi(v);
    if (!strcmp(word, "debug")) plan.debug = atoi(v) != 0;
    if (!strcmp(word, "name")) snprintf(plan.name, sizeof plan.name, "%s", v);
  }
}

void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  fflush(stdout);
}

// Replies after the last scripted frame are not told: a guest may stop
// before it plays them.
void PrintSyncReply(uint32_t frame, const uint8_t reply[24]) {
  if (!run.base || frame < run.base || frame - run.base > static_cast<uint32_t>(run.plan.frames)) return;
  char hex[49];
  for (int i = 0; i < 24; ++i) snprintf(hex + 2 * i, 3, "%02x", reply[i]);
  Print("nettest sync %u %s\n", frame, hex);
  run.syncReplies++;
}

#ifdef QOV_TEST_HOOKS
uint32_t dropState = 12345;
int dropPercent = 0;
// A fixed sequence per process: drops that a rerun repeats.
bool DropDatagram(const void*, size_t) {
  dropState = dropState * 1103515245u + 12345u;
  return static_cast<int>((dropState >> 16) % 100) < dropPercent;
}
#endif

RacePlayer* OwnPlayer() {
  Race* race = CurrentRace;
  if (!race) return nullptr;
  for (int i = 0; i < race->playerCount; ++i) {
    if (race->players[i].info.connection == OwnConnectionId) return &race->players[i];
  }
  return nullptr;
}

// A packet of its type's size: the bytes given, then zeros.
void Queue(std::initializer_list<int> bytes) {
  uint8_t p[256] = {};
  size_t n = 0;
  for (int b : bytes) p[n++] = static_cast<uint8_t>(b);
  QueueGamePacket(p, std::max<size_t>(n, PacketSpec(p[0]).size));
}

void SendRaw(const uint8_t* payload, int length) { SendToConnection(0, payload, length); }

// What the last guest sends that a guest must not: each is refused by the
// host or dropped by every computer alike.
void SendBadInput(uint32_t f) {
  const int other = UserTableCount > 2 ? UserTable[1].ucid : UserTable[0].ucid;
  const int32_t local = LocalFrameNumber();
  switch (f) {
    case 2000: {  // a packet shorter than its type
      const uint8_t laps[3] = {MPT_LAPS, 0, 5};
      QueueGamePacket(laps, sizeof laps);
      break;
    }
    case 2010:  // the host's allowed cars, from a guest
      Queue({MPT_ALLOWED_CARS, 0, 0, 0, 0, 0, 0, 0});
      break;
    case 2020: {  // a frame block 30000 frames ahead
      const uint16_t ahead = static_cast<uint16_t>(local + 30000);
      const uint8_t block[5] = {PAYLOAD_FRAME_BLOCK, static_cast<uint8_t>(ahead), static_cast<uint8_t>(ahead >> 8), 0,
                                0};
      SendRaw(block, sizeof block);
      break;
    }
    case 2030: {  // a relay inside a relay, naming another source
      const uint8_t nested[9] = {PAYLOAD_RELAY, static_cast<uint8_t>(other), PAYLOAD_RELAY, 1, PAYLOAD_FRAME_BLOCK,
                                 0, 0, 0, 0};
      SendRaw(nested, sizeof nested);
      break;
    }
    case 2040: {  // a bye for another guest, relayed to him
      const uint8_t bye[7] = {PAYLOAD_RELAY, static_cast<uint8_t>(other), PAYLOAD_CONTROL, MPT_BYE,
                              static_cast<uint8_t>(other), 0, 0};
      SendRaw(bye, sizeof bye);
      break;
    }
    case 2050: {  // a penalty for another guest's player (whichever joined first)
      const Race* race = CurrentRace;
      for (int i = 0; race && i < race->playerCount; ++i) {
        if (race->players[i].info.connection == OwnConnectionId) continue;
        Queue({MPT_PENALTY, race->players[i].info.playerId, 1, 0});
        break;
      }
      break;
    }
    case 2060:  // another user's leaving mark
      Queue({MPT_LEAVE, other, 0, 0});
      break;
    case 2070:  // a sync check of its own
      Queue({MPT_SYNC_CHECK, 0, 0, 0, 1, 2, 3, 4});
      break;
    default:
      break;
  }
}

void HostScript(uint32_t f) {
  if (run.plan.laps) {
    if (f == 20) Queue({MPT_LAPS, 0, run.plan.laps, 0});
    if (f == 25) Queue({MPT_WIND, 0, 0, 0});
    if (f % 300 == 150) Queue({MPT_PPS, 6, 0, 0});
    return;
  }
  if (f == 20) {
    Queue({MPT_ALLOWED_CARS, 0, 0, 0, 0xFF, 0xFF, 0x03, 0});
    Queue({MPT_HOST_FLAGS, 0, 0, 0, 1, 0, 0, 0});
  }
  if (f % 300 == 150) Queue({MPT_PPS, run.plan.race ? 6 : static_cast<int>(3 + (f / 300) % 4), 0, 0});
  if (f == 1500 || f == 3000 || f == 4200) Queue({MPT_LAPS, 0, static_cast<int>(f / 150), 0});
  if (f == 1550 || f == 3050) Queue({MPT_WIND, static_cast<int>(f / 1500), 0, 0});
  if (f == 1600) Queue({MPT_QUALIFY_TIME, 5, 0, 0});
}

void GuestScript(uint32_t f) {
  const int g = OwnConnectionId;
  RacePlayer* own = OwnPlayer();
  if (f == static_cast<uint32_t>(10 + 5 * g)) {
    PlayerInfo info;
    PlayerInfo::SetLocal(info);
    memset(info.name, 0, sizeof info.name);
    snprintf(info.name, sizeof info.name, "%s", run.plan.name);
    if (run.plan.laps) {
      // The aids, fuel and tyres of the drivers whose controls were
      // recorded.
      info.flags = PF_AI_CONTROLS;
      info.fuelStart = info.fuelPit = 50;
      info.tyreLimit = 30;
    }
    uint8_t packet[PLAYER_INFO_PACKET_SIZE];
    BuildPlayerInfoPacket(info, packet);
    packet[0] = MPT_JOIN_RACE;
    SendToHost(packet, sizeof packet);
  }
  if (own && f == static_cast<uint32_t>(200 + 5 * g)) SendCarData(*own, 0);
  if (f == static_cast<uint32_t>(300 + g) || f == 3100) Queue({MPT_READY, 1, 0, 0});
  // A race of laps is driven and nothing else.
  if (run.plan.laps) return;
  if (f == static_cast<uint32_t>(1650 + g)) Queue({MPT_READY, 0, 0, 0});
  if (own && f % 97 == static_cast<uint32_t>(g)) {
    Queue({MPT_PLAYER_INFO, own->info.playerId, 0, 0, static_cast<int>(f % 100), 50, 30, g});
  }
  if (f % 53 == 0) Queue({MPT_HORN, static_cast<int>(f % 9), 0, 0});
  if (f % 400 == static_cast<uint32_t>(7 * g)) Queue({MPT_BLOCK_MESSAGES, static_cast<int>((f / 400) % 2), 0, 0});
  if (f % 211 == static_cast<uint32_t>(g)) {
    uint8_t chat[CHAT_PACKET_SIZE];
    char text[64];
    snprintf(text, sizeof text, "frame %u from %s", f, run.plan.name);
    BuildChatPacket(text, chat);
    SendToHost(chat, sizeof chat);
  }
  if (own && f % 150 == static_cast<uint32_t>(g)) {
    Queue({MPT_SKIN_INFO, own->info.playerId, 0, 0, static_cast<int>(f & 0xFF), 0, 0, 0, 'D', 'E', 'F', 'A', 'U', 'L',
           'T'});
  }
  if (run.plan.bad && g == UserTableCount - 1) SendBadInput(f);
}

// The host's load: processor time per frame played and bytes a second
// sent to each guest.
void ReportLoad() {
  if (!run.host || Connections.count == 0) return;
  // Game time: at speed 1 the session's real time.
  const double seconds = (GameClockMs - run.startMs) * 0.001;
  const uint32_t frames = NetworkFrame - run.framesAtStart;
  uint64_t bytes = 0;
  for (int i = 0; i < Connections.count; ++i) bytes += Connections.records[i].bytesSent;
  const double cpu = ProcessCpuSeconds() - run.cpuAtStart;
  Print("nettest load seconds=%.1f frames=%u cpu_ms_per_frame=%.4f bytes_per_guest_per_s=%.1f\n", seconds, frames,
        frames ? cpu * 1000.0 / frames : 0.0, seconds > 0 ? bytes / seconds / Connections.count : 0.0);
}

void Summarise() {
  const Race* race = CurrentRace;
  Print("nettest summary frame=%u users=%d players=%d laps=%d wind=%d qual=%d allowed=%x flags=%x pps=%d "
        "refused_packets=%u refused_blocks=%u sync_replies=%d oos=%u\n",
        NetworkFrame, UserTableCount, race ? race->playerCount : 0, race ? race->laps : 0, race ? race->wind : 0,
        race ? race->qualifyingMinutes : 0, AllowedCarsMask, HostFlags, PositionPacketsPerSecond, RefusedGamePackets,
        RefusedFrameBlocks, run.syncReplies, OutOfSyncCount);
  if (race) {
    int finished = 0;
    for (int i = 0; i < race->playerCount; ++i) {
      const Car* car = race->players[i].car.get();
      if (car && car->finished) ++finished;
    }
    Print("nettest race laps=%d finished=%d results=%d\n", race->NumLaps(), finished, race->resultsCount);
    for (int r = 0; r < race->resultsCount; ++r) {
      const RaceResult& row = race->results[r];
      Print("nettest result %d %s laps=%d time=%d best=%d\n", r + 1, row.name, row.laps, row.totalTime, row.bestLap);
    }
    if (const RacePlayer* own = OwnPlayer(); own && own->car) {
      Print("nettest own car=%s laps=%d top=%.1f\n", own->carData.carName, own->car->lapsDone, recorded.topSpeed);
    }
  }
  Print("nettest positions received=%u taken=%u old=%u future=%u relayed=%u\n", PositionStats.received,
        PositionStats.taken, PositionStats.tooOld, PositionStats.future, PositionStats.relayed);
}

// The race starts on every computer right after this frame is played.
constexpr uint32_t RACE_START_FRAME = 600;

// Every car of the race has finished.
bool RaceOver() {
  const Race* race = CurrentRace;
  if (!race || !CurrentSession || race->playerCount == 0) return false;
  for (int i = 0; i < race->playerCount; ++i) {
    const Car* car = race->players[i].car.get();
    if (!car || !car->finished) return false;
  }
  return true;
}

// The race step, six seconds after the lights, at which a car driven by a
// recording tells where it is: the recording's own race had its car there.
constexpr uint32_t RECORDING_CHECK_STEP = 1200;

// At the start of every race step the recorded controls due hold the
// player's car.
void DriveFromRecording(GameSession*, int) {
  RacePlayer* own = OwnPlayer();
  const Race* race = CurrentRace;
  if (!own || !own->car || !race) return;
  while (recorded.next < recorded.changes.size() && recorded.changes[recorded.next].step <= race->stepCounter) {
    const ControlChange& c = recorded.changes[recorded.next++];
    recorded.held[c.index] = c.value;
  }
  const Car& car = *own->car;
  own->car->controls = recorded.held;
  recorded.topSpeed = std::max(recorded.topSpeed, car.speed);
  // How near the others came while it raced (not as it stood on the grid,
  // nor once it finished): a car in another's wake or touching it leaves
  // its recording's race.
  const bool racing = CurrentWorld && CurrentWorld->startLightState == START_LIGHTS_GREEN && !car.finished &&
                      car.speed > 1.0f;
  for (int i = 0; i < race->playerCount && racing; ++i) {
    const Car* other = race->players[i].car.get();
    if (!other || other == &car) continue;
    FloatVector d = MetresBetween(other->position, car.position);
    d.z = 0;
    recorded.nearest = std::min(recorded.nearest, Length(d));
  }
  // Where the car is to the bit (16.16 m) when checked and when it has
  // just finished: a car that met nothing matches its recording's exactly.
  if (race->stepCounter == RECORDING_CHECK_STEP) {
    Print("nettest own step=%u place=%d x=%d y=%d z=%d\n", race->stepCounter, own->info.gridPlace + 1,
          car.position.x, car.position.y, car.position.z);
  }
  if (car.finished && !recorded.finishTold) {
    recorded.finishTold = true;
    Print("nettest own finished step=%u laps=%d time=%d x=%d y=%d z=%d nearest=%.1f\n", race->stepCounter,
          car.lapsDone, car.totalTime, car.position.x, car.position.y, car.position.z, recorded.nearest);
  }
}

// The host's AI drivers join before any guest: one a frame, each with the
// car data of its name once its player is in the race.
void AddHostAi(uint32_t played, int wanted) {
  static bool carSent[256];
  if (!run.host || !CurrentRace || played < 5) return;
  int ai = 0;
  for (int i = 0; i < CurrentRace->playerCount; ++i) {
    RacePlayer& p = CurrentRace->players[i];
    if (p.info.kind != PLAYER_LOCAL_AI) continue;
    if (!carSent[p.info.playerId]) SendCarData(p, ai);
    carSent[p.info.playerId] = true;
    ++ai;
  }
  if (ai >= wanted || played % 10 != 0 || run.aiRequested >= wanted) return;
  PlayerInfo info;
  const AiNameRecord& name = AiNameTable[run.aiRequested];
  PlayerInfo::SetAi(info, name, name.sex);
  info.connection = static_cast<uint8_t>(OwnConnectionId);
  uint8_t packet[PLAYER_INFO_PACKET_SIZE];
  BuildPlayerInfoPacket(info, packet);
  packet[0] = MPT_JOIN_RACE;
  SendToHost(packet, sizeof packet);
  run.aiRequested++;
}

void ScriptFrame(uint32_t played) {
  if (!run.base) {
    AddHostAi(played, run.plan.ai);
    if (run.host && !run.markerSent && UserTableCount == run.plan.guests + 1 && JoinerState == JS_NONE &&
        (!CurrentRace || CurrentRace->playerCount >= run.plan.ai)) {
      Queue({MPT_HOST_OPTIONS, 0, SCRIPT_MARKER & 0xFF, SCRIPT_MARKER >> 8});
      run.markerSent = true;
    }
    if (HostOptions != SCRIPT_MARKER) return;
    run.base = played + 1;
    run.startMs = GameClockMs;
    run.cpuAtStart = ProcessCpuSeconds();
    run.framesAtStart = NetworkFrame;
    Print("nettest started user %d of %d\n", OwnConnectionId, UserTableCount);
    return;
  }
  if (played < run.base) return;
  const uint32_t f = played - run.base;
  if (run.plan.debug && f % 100 == 0) {
    Print("nettest frame %u players %d users %d session %d refused %u\n", f, CurrentRace ? CurrentRace->playerCount : -1,
          UserTableCount, SessionState, RefusedGamePackets);
    for (int i = 0; CurrentRace && i < CurrentRace->playerCount; ++i) {
      const Car* car = CurrentRace->players[i].car.get();
      if (car) {
        Print("nettest car %d laps %d speed %.1f finished %d step %u lights %d gear %d rpm %.0f throttle %d kind %d\n", i,
              car->lapsDone, car->speed, car->finished, CurrentRace->stepCounter,
              CurrentWorld ? CurrentWorld->startLightState : -1, car->gear, car->engine.speed, car->controls[CTL_THROTTLE],
              CurrentRace->players[i].info.kind);
      }
    }
  }
  if (run.host) {
    HostScript(f);
    if (run.plan.lateAi && f >= 100) AddHostAi(f, run.plan.ai + run.plan.lateAi);
    // Once every car has finished, the script ends at a frame that every
    // computer plays alike.
    if (run.plan.laps && !run.markerSent2 && RaceOver()) {
      Queue({MPT_HOST_OPTIONS, 0, RACE_OVER_MARKER & 0xFF, RACE_OVER_MARKER >> 8});
      run.markerSent2 = true;
    }
  } else {
    GuestScript(f);
  }
  if (run.plan.race && f == RACE_START_FRAME) run.raceDue = true;
  if (HostOptions == RACE_OVER_MARKER && !run.raceOverFrame) {
    run.raceOverFrame = played;
    run.plan.frames = static_cast<int>(played - run.base);
  }
  // A driver always at work: the car sends at the game's full rate.
  if (RacePlayer* own = OwnPlayer(); own && own->car) own->car->activityCountdown = 0;
}

void Begin() {
  NetworkGame = 1;
  FrameDelay = 0;
  SessionState = SESSION_NONE;
  RaceKind = RACE_KIND_NONE;
  RacePlayerLimit = RACE_MAX_PLAYERS;
  CarsInRace = RACE_MAX_PLAYERS;
  if (CarsPerGuest < 1) CarsPerGuest = 1;
  AllowedCarsMask = 0x3FFFF;
  TimeSpeed = run.plan.speed;
  if (run.host) {
    // The host's track; a guest loads it while it joins.
    CurrentRace = new Race();
    snprintf(TrackSelection.trackName, sizeof TrackSelection.trackName, "DQ1");
    TrackSelection.configuration = run.plan.config;
    TrackSelection.reversed = 0;
    TrackSelection.weather = 0;
    LoadSelectedTrack();
    CurrentRace->configuration = run.plan.config;
    if (run.plan.skill >= 0) CurrentRace->skillLevel = static_cast<uint8_t>(run.plan.skill);
    if (run.plan.laps) CurrentRace->wind = 0;
    while (CurrentWorld && CurrentWorld->IsLoading()) CurrentWorld->LoadStep();
  }
  SyncReplyObserver = PrintSyncReply;
  FramePlayedObserver = ScriptFrame;
  Print("nettest joined user %d of %d\n", OwnConnectionId, UserTableCount);
  if (!run.host) Print("nettest joined with %d players\n", CurrentRace ? CurrentRace->playerCount : 0);
  run.phase = RUNNING;
}

void PlayFrames() {
  ServiceHostConnections();
  if (LocalFrameNumber() > LastFrameSent) UpdateNetwork();
  PollGuestSockets();
  if (CurrentWorld && CurrentWorld->IsLoading()) {
    CurrentWorld->LoadStep();
    return;
  }
  while (static_cast<int32_t>(NetworkFrame) < LocalFrameNumber() - FrameDelay && AllUsersReady() && !run.raceDue) {
    PlayMultiplayerFrame();
    SendFrameRateReport();
    if (run.base && NetworkFrame >= run.base + static_cast<uint32_t>(run.plan.frames)) break;
  }
  CheckEmergencyRestart();
}

void StartTestRace(Screen* screen) {
  run.raceDue = false;
  if (CurrentRace) CurrentRace->carsLoaded = 1;
  GameSession::Create(screen, SESSION_KIND_RACE, 0);
  // The race starts at the real time's pace; the plan's runs on.
  TimeSpeed = run.plan.speed;
  // A race of laps is driven on every computer, headless as they are.
  if (run.plan.laps) GameSession::StepNetworkRacesFully(true);
  if (run.plan.controls[0]) {
    char path[sizeof run.plan.controls + 8];
    // The recordings were made car by car from the grid: the one for the
    // place this computer's car starts from, whichever user it is.
    const RacePlayer* own = OwnPlayer();
    const int place = own ? own->info.gridPlace + 1 : 0;
    const char* mark = strstr(run.plan.controls, "%d");
    if (mark) {
      snprintf(path, sizeof path, "%.*s%d%s", static_cast<int>(mark - run.plan.controls), run.plan.controls, place,
               mark + 2);
    } else {
      snprintf(path, sizeof path, "%s", run.plan.controls);
    }
    if (ReadRecordedControls(path)) {
      GameSession::WatchRaceSteps(DriveFromRecording);
    } else {
      Print("nettest failed: no recorded controls in %s\n", path);
    }
  }
  Print("nettest race at frame %u with %d players\n", NetworkFrame, CurrentRace ? CurrentRace->playerCount : 0);
}

Screen* NetTestFrame(Screen* screen) {
  if (!screen->alive) {
    Print("nettest closed at frame %u\n", NetworkFrame);
    delete screen;
    return nullptr;
  }
  if (run.phase == CONNECTING) {
    // Guests that start together wait their turn: the host takes one
    // joiner at a time.
    if (run.retryMs) {
      if (static_cast<int32_t>(timeGetTime() - run.retryMs) < 0) return screen;
      run.retryMs = 0;
      StartJoinClient(ServerName, GamePort);
    }
    const JoinResult r = UpdateJoinClient();
    const bool notYet = r == JOIN_BACK && strcmp(JoinClient.message, "ClientConnect : connect failed") == 0 &&
                        static_cast<int32_t>(timeGetTime() - run.giveUpMs) < 0;
    if ((r == JOIN_FAILED && strcmp(JoinClient.message, GetMessageText(2)) == 0) || notYet) {
      AbandonJoinClient();
      run.retryMs = timeGetTime() + 300;
      return screen;
    }
    if (r == JOIN_FAILED || r == JOIN_BACK) {
      Print("nettest failed: %s\n", JoinClient.message);
      AbandonJoinClient();
      Screen::Close(screen);
      return screen;
    }
    if (r == JOIN_DONE) Begin();
    return screen;
  }
  if (GameSession* session = CurrentSession) {
    GameSession::Frame(session);
  } else {
    PlayFrames();
    if (run.raceDue) StartTestRace(screen);
  }
  const bool hostGone = !run.host && (Connections.count == 0 || Connections.records[0].fatal || !MultiplayerGameOn);
  if (!run.summarised && run.base && NetworkFrame >= run.base + static_cast<uint32_t>(run.plan.frames)) {
    Summarise();
    ReportLoad();
    run.summarised = true;
    // Everyone plays on a little, so that the last frames reach all.
    run.endFrame = NetworkFrame + 300;
  }
  if (hostGone || (run.summarised && run.host && NetworkFrame >= run.endFrame) ||
      (run.summarised && NetworkFrame >= run.endFrame + 3000)) {
    if (!run.summarised) {
      Print("nettest lost the host at frame %u (connections %d, fatal %d, multiplayer %d, sent %d, host frames %d)\n",
            NetworkFrame, Connections.count, Connections.count ? Connections.records[0].fatal : -1, MultiplayerGameOn,
            LastFrameSent, UserTable[0].frameCount);
    }
    Print("nettest end\n");
    GameSession::WatchRaceSteps(nullptr);
    if (GameSession* session = CurrentSession) {
      session->running = 0;
      GameSession::Frame(session);
    }
    CloseNetwork();
    delete CurrentRace;
    CurrentRace = nullptr;
    Screen::Close(screen);
  }
  return screen;
}

}  // namespace

Screen* OpenNetTestScreen() {
  const char* spec = getenv("QOV_NET_TEST");
  if (!spec || (StartKind != START_HOST && StartKind != START_JOIN)) return nullptr;
  run = TestRun();
  ReadPlan(spec, run.plan);
  run.host = StartKind == START_HOST;
  if (run.plan.debug) {
    NetworkDebug = 1;
    MessageLineSink = [](const char* text) { Print("nettest line %s\n", text); };
  }
#ifdef QOV_TEST_HOOKS
  dropPercent = run.plan.drop;
  dropState = 12345u + static_cast<uint32_t>(strlen(run.plan.name)) * 7919u + static_cast<uint32_t>(run.plan.name[0]);
  if (dropPercent > 0) SetDatagramDropHook(DropDatagram);
#endif
  bool started = false;
  if (run.host) {
    MaxGuests = run.plan.guests + 1 > MAX_USERS ? MAX_USERS : run.plan.guests + 1;
    Init(1, nullptr);
    if (NetworkRunning) {
      StartLocalHostSession(1);
      Begin();
      started = true;
    }
  } else {
    snprintf(PlayerProfile.name.name, sizeof PlayerProfile.name.name, "%s", run.plan.name);
    started = StartJoinClient(ServerName, GamePort);
    run.giveUpMs = timeGetTime() + 20000;
  }
  if (!started) Print("nettest failed: %s\n", run.host ? "the host's sockets could not be opened" : JoinClient.message);
  Screen* screen = new Screen();
  Screen::Init(screen, nullptr, NetTestFrame, Screen::DefaultEvent, nullptr, 0);
  SetFocusScreen(screen);
  if (!started) Screen::Close(screen);
  return screen;
}

}  // namespace qov
