// The session's answers to the network layer below it: the settings and
// check words of the game state check, the players of users that come and
// go, result rows, position packets for remote cars, the replay recorder,
// and the handlers of the race's game and control packets.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "car/car.h"
#include "car/car_packets.h"
#include "core/car_tables.h"
#include "core/config.h"
#include "core/crc_tea.h"
#include "core/little_endian.h"
#include "core/frame_clock.h"
#include "core/start_options.h"
#include "graphics/colours.h"
#include "net/connection.h"
#include "net/control_packets.h"
#include "net/frame_stream.h"
#include "net/master_link.h"
#include "net/net_links.h"
#include "net/net_services.h"
#include "screens/screen_services.h"
#include "session/game_session.h"
#include "session/player_info.h"
#include "session/race.h"
#include "session/replay_mpr.h"
#include "session/session_net.h"
#include "session/initial_state.h"
#include "session/karvo_events.h"
#include "session/lesson_run.h"
#include "session/host_commands.h"
#include "ui/chat_line.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"
#include "world/layout.h"
#include "world/world.h"
#include "world/world_links.h"
#include "world/track_world.h"

namespace qov {

namespace {

// Race steps from the start before remote cars take positions.
constexpr uint32_t POSITIONS_START_STEPS = 100;
constexpr int MID_RACE_JOIN = 0x20;

// Adds the bit pattern and not the number, so two sides agree only if their floats are identical
// to the last bit; 0.0 and -0.0 count as different.
uint32_t AddFloat(uint32_t crc, float value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  return Crc32AddDword(crc, bits);
}

// Without a race only the first three values are written, and the rest keeps what the caller put
// there.
void Values(SessionValues& v) {
  v.sessionState = SessionState;
  v.raceKind = RaceKind;
  v.worldExists = CurrentWorld != nullptr;
  if (const Race* race = CurrentRace) {
    v.configuration = race->configuration;
    v.reversed = race->reversed;
    v.weather = race->lighting;
    v.qualifyingMinutes = race->qualifyingMinutes;
    v.raceLength = race->laps;
    v.wind = race->wind;
    v.playerCount = race->playerCount;
    v.raceStep = static_cast<int>(race->stepCounter);
    FormatTrackName(v.track, race->trackName, race->configuration, race->reversed);
  }
}

// The sums are built up player by player, so both sides must hold the players in the same order to
// agree. Player data is added whenever there is a race, but car state, results and wind only while
// SessionState is SESSION_RACE.
void Sums(GameStateSums& g) {
  const Race* race = CurrentRace;
  const TrackWorld* world = CurrentWorld;
  const bool running = SessionState == SESSION_RACE;
  g.race = race ? static_cast<uint32_t>(race->playerCount) : 0;
  g.race = AddFloat(g.race, world ? world->gravity : -9.81f);
  g.race = AddFloat(g.race, TimeSpeed);
  if (running && world) {
    g.race = AddFloat(AddFloat(g.race, world->windBaseStrength), world->windBaseHeading);
    g.wind = AddFloat(AddFloat(0, world->windBaseStrength), world->windBaseHeading);
  }
  g.objects = world ? static_cast<uint32_t>(world->objectCount) : 0;
  if (!race) return;
  for (int i = 0; i < race->playerCount; ++i) {
    const RacePlayer& p = race->players[i];
    p.AddToStateCheck(g.players, g.colours, g.setups);
    const Car* car = p.car.get();
    if (!running || !car) continue;
    car->ChecksumState(g.cars, g.wheels, g.engines, g.results);
    g.r[0] = Crc32AddDword(g.r[0], static_cast<uint32_t>(car->bestLap));
    g.r[1] = Crc32AddDword(g.r[1], static_cast<uint32_t>(car->publishedTotalTime));
    g.r[2] = Crc32AddWord(g.r[2], car->lapsKnown);
    const uint8_t bytes[4] = {car->penaltyState, car->pitStopCount, car->takeOver[0], car->takeOver[1]};
    g.r[3] = Crc32AddBytes(g.r[3], bytes, sizeof bytes);
  }
}

void RemovePlayerAt(Race& race, int index) {
  RemovePlayerCar(race.players[index]);
  race.RemovePlayer(index);
}

void RemoveUserPlayers(int user) {
  Race* race = CurrentRace;
  if (!race) return;
  // Runs backwards so that removing an entry cannot make the loop skip one: going forwards, with
  // entries 1 and 2 of the same user, the second could slide into place 1 after the first removal
  // and be passed over.
  for (int i = race->playerCount - 1; i >= 0; --i) {
    if (race->players[i].info.connection == user) RemovePlayerAt(*race, i);
  }
}

void MoveUserPlayers(int from, int to) {
  Race* race = CurrentRace;
  if (!race) return;
  for (int i = 0; i < race->playerCount; ++i) {
    if (race->players[i].info.connection == from) race->players[i].info.connection = static_cast<uint8_t>(to);
  }
}

// Drops players whose connection number lies outside the user table: with userCount 3, connections
// 3 and up go. Each name is put into the message before the removal, while the entry still exists.
void RemoveStrayPlayers(int userCount) {
  Race* race = CurrentRace;
  if (!race || !MultiplayerGameOn || MultiplayerReplayPlaying) return;
  for (int i = race->playerCount - 1; i >= 0; --i) {
    RacePlayer& p = race->players[i];
    if (p.info.connection < userCount) continue;
    char line[96];
    snprintf(line, sizeof line, TX_3a_rmvxbadc, p.info.name);
    ShowMessage(line, &NamedColours[COLOUR_LIGHT_GREY], -1);
    RemovePlayerAt(*race, i);
  }
}

// Once the results timer has passed, the result rows are checked again: a
// finisher is announced, held back while cars on its lap still run, or
// made final.
void CheckResults() {
  Race* race = CurrentRace;
  // A timer of 0 means none is set. The signed difference must exceed 0, so a timer of 500 lets
  // the check through from network frame 501 on.
  if (race && race->resultsTimer != 0 && static_cast<int32_t>(NetworkFrame) - race->resultsTimer > 0) {
    race->AnnounceResults();
  }
}

// Holds at most one position per player: a newer packet overwrites one not yet applied.
// ApplyQueuedPositions takes it out when the race reaches its step. Returns 1 only for a packet
// that was queued.
int TakePosition(const uint8_t packet[68], int32_t raceStep, int userFilter, const char* source) {
  Race* race = CurrentRace;
  if (!race || SessionState != SESSION_RACE || race->stepCounter <= POSITIONS_START_STEPS) return 0;
  RacePlayer* p = race->FindPlayerById(packet[2]);
  if (!p) return 0;
  // A negative filter accepts any sender; otherwise the player must belong to that user, so one
  // user cannot move another's car.
  if (userFilter >= 0 && p->info.connection != userFilter) return 0;
  if (p->info.connection == OwnConnectionId && OwnConnectionId != 0) return 0;
  // Not newer than the packet already taken: round the 16-bit circle.
  if (p->queuedFlag && PositionPacketAge(static_cast<uint32_t>(raceStep), static_cast<uint32_t>(p->queuedStep)) <= 0) {
    // Step 4 after a held 65530 has age 10 and goes on, while 65525 has age -5 and is dropped
    // here.
    return 0;
  }
  if (!p->car) return 0;
  if (!p->car->drivenElsewhere) {
    char line[96];
    snprintf(line, sizeof line, "%s : PosPacket for non-remote car", source ? source : "");
    ShowMessage(line, &NamedColours[COLOUR_PASTEL_RED], -1);
    return 0;
  }
  p->queuedStep = raceStep;
  p->queuedFlag = 1;
  memcpy(p->queuedPosition, packet, sizeof p->queuedPosition);
  if (IsMprRecording()) StashPosPacket(static_cast<uint32_t>(raceStep), p->info.connection, packet);
  return 1;
}

bool Recording() { return IsMprRecording(); }

void RecordBlock(uint32_t frame, int user, int length, const uint8_t* block) {
  StashGamePacket(frame, user, length, block);
}

void RecordControl(uint32_t frame, int user, int length, const uint8_t* packet) {
  StashControlPacket(frame, user, length, packet);
}

void RecordSteps(int32_t upToFrame) {
  // The replay counts race steps, not network frames: with the race started at frame 1000, frame
  // 1500 is step 500. IsMprRecording is asked again in each round, in case writing a step ends the
  // recording.
  const int32_t step = upToFrame - RaceStartFrame;
  while (IsMprRecording() && LastMprFrameWritten() < step) WriteMprStep();
}

// A target without a connection is passed over. The master server gets the player id before the
// guest is disconnected; kind 2 sets the second argument of DisconnectGuest.
void ApplyVoteResult(int kind, int target) {
  const int connection = FindConnectionOfUser(target);
  if (connection < 0) return;
  if (target >= 0 && target < UserTableCount) SendPlayerIdToMaster(target, LSP_BANNED);
  DisconnectGuest(connection, kind == 2);
}

// Marks the users whose car or helmet wears the skin. Entries are only set to 1 and not cleared,
// so the caller must hand in a zeroed array.
void SkinWearers(const char* code, const char* skin, uint8_t users[MAX_USERS]) {
  if (!CurrentRace) return;
  const bool helmet = strcasecmp(code, HELMET_CODE) == 0;
  for (int i = 0; i < CurrentRace->playerCount; ++i) {
    const RacePlayer& p = CurrentRace->players[i];
    if (!p.car || p.info.kind > PLAYER_REMOTE || p.info.connection >= MAX_USERS) continue;
    const Car& car = *p.car;
    const bool wears = helmet ? strcasecmp(car.helmetSkin, skin) == 0
                              : strncasecmp(car.carCode, code, 3) == 0 && strcasecmp(car.skinName, skin) == 0;
    if (wears) users[p.info.connection] = 1;
  }
}

void UserJoined(int user) {
  WriteHostStatusFile();
  KarvoUserConnected(user);
}

void UserRemoved(int user, const char* userName, const char* driverName) {
  WriteHostStatusFile();
  KarvoUserLeft(user, userName, driverName);
}

void SkinArrived(const char* carCode, const char* skinName) {
  if (!CurrentRace) return;
  // Covers the whole players container and not just the first playerCount entries, so places
  // without a car must be passed over by the test.
  for (RacePlayer& p : CurrentRace->players) {
    if (p.car) p.car->TakeDownloadedSkin(carCode, skinName);
  }
}

// Multiplayer is switched off before the session is asked to end; the session then ends through
// the same two calls as a host restart in BeginFrame.
void NetworkLost() {
  SetMultiplayerOn(0);
  if (CurrentSession) {
    LessonEndSession();
    RequestSessionEnd();
  }
}

int OwnerOfPlayer(int playerId) {
  const RacePlayer* p = CurrentRace ? CurrentRace->FindPlayerById(playerId) : nullptr;
  return p ? p->info.connection : -1;
}

// A player id not in use and not given out lately. Ids go round in turn:
// one given a moment ago is not in use yet while its player packet waits
// for its frame.
int NewPlayerId() {
  // Keeps the last id between calls. The step last % 255 + 1 stays within 1 to 255: 7 gives 8 and
  // 255 gives 1. The 255 tries visit each id once, and 0 tells the caller that none is free.
  static int last = 0;
  Race* race = CurrentRace;
  for (int tries = 0; tries < 255; ++tries) {
    last = last % 255 + 1;
    if ((race && race->FindPlayerById(last)) || IsRecentId(last)) continue;
    return last;
  }
  return 0;
}

int StartPlaces() { return CurrentWorld ? CurrentWorld->GetStartPlaceCount() : 0; }

// 3 to the host: a user asks to add a player to the race.
void ControlJoinRace(int user, uint8_t* p, int n) {
  Race* race = CurrentRace;
  if (!IsHostOrSinglePlayer() || !race) return;
  // The join packet is read as a player packet, so its type byte is rewritten in the caller's
  // buffer before ReadPlayerInfoPacket sees it.
  p[0] = MPT_PLAYER;
  PlayerInfo info;
  if (!ReadPlayerInfoPacket(p, static_cast<size_t>(n), info)) return;
  // The player is the sender's: his connection, a driver or an AI of his.
  info.connection = static_cast<uint8_t>(user);
  // From the sender's kind only the difference between driver and AI is kept, so a
  // PLAYER_REMOTE_AI becomes PLAYER_LOCAL_AI.
  info.kind = info.kind == PLAYER_LOCAL_AI || info.kind == PLAYER_REMOTE_AI ? PLAYER_LOCAL_AI : PLAYER_LOCAL;
  const int limit = std::min(CarsInRace, RACE_MAX_PLAYERS);
  if (!MultiplayerGameOn) {
    if (race->playerCount >= StartPlaces()) return;
  } else if (user != OwnConnectionId) {
    const char* refusal = nullptr;
    // Declared outside the branch that fills it, because refusal may still point into it when
    // ReplyToUser runs.
    char max[48];
    if (ChangingTrack || TrackLoading) {
      refusal = GetMessageText(1);
    } else if (!(HostFlags & MID_RACE_JOIN) && SessionState == SESSION_RACE && RaceKind == RACE_KIND_RACE &&
               race->laps != 0 && race->resultsCount == 0 && LayoutSource == 0) {
      // Reached while a race with laps is on, has no results yet and LayoutSource is 0.
      // Qualifying, a race of 0 laps or one with a first result in does not block a guest here.
      refusal = GetMessageText(33);
    } else if (race->CountConnectionPlayers(user) >= CarsPerGuest) {
      snprintf(max, sizeof max, "Max guest cars : %d", CarsPerGuest);
      refusal = max;
    } else if (race->playerCount >= limit) {
      refusal = GetMessageText(32);
    } else if (race->NameTakenByOther(info.name, user)) {
      refusal = GetMessageText(31);
    }
    if (refusal) {
      ReplyToUser(user, refusal);
      return;
    }
  } else {
    const char* refusal = nullptr;
    if (ChangingTrack || TrackLoading) {
      refusal = "Loading track";
    } else if (!CurrentWorld || race->playerCount >= limit || race->playerCount >= StartPlaces()) {
      refusal = GetMessageTextVar(32);
    } else if (race->NameTakenByOther(info.name, user)) {
      refusal = GetMessageTextVar(31);
    }
    if (refusal) {
      ShowMessage(refusal, &NamedColours[COLOUR_PASTEL_RED], -1);
      return;
    }
  }
  info.playerId = static_cast<uint8_t>(NewPlayerId());
  if (info.playerId == 0) return;
  CarListReady = 1;
  uint8_t packet[PLAYER_INFO_PACKET_SIZE];
  BuildPlayerInfoPacket(info, packet);
  // The player is not added here: he enters the race when the queued packet is played.
  QueueGamePacket(packet, sizeof packet);
  UpdateNetwork();
}

// 41 to the host: a guest that joined a race asks for the world state.
void ControlWorldStateRequest(int, uint8_t*, int) {
  if (!IsMultiplayerHost() || !CurrentWorld || SessionState != SESSION_RACE) return;
  const uint16_t seed = static_cast<uint16_t>(NextSharedRandom());
  // The seed is cut to 16 bits and sent low byte first: 0x1234 goes out as 0x34, 0x12. The two
  // wind floats follow as bit patterns, so the receiver can restore them exactly.
  uint8_t packet[12] = {MPT_WORLD_STATE, 0, static_cast<uint8_t>(seed), static_cast<uint8_t>(seed >> 8)};
  uint32_t bits[2];
  memcpy(&bits[0], &CurrentWorld->windBaseStrength, 4);
  memcpy(&bits[1], &CurrentWorld->windBaseHeading, 4);
  PutU32(packet + 4, bits[0]);
  PutU32(packet + 8, bits[1]);
  QueueGamePacket(packet, sizeof packet);
  WorldStateRequested = 0;
  MarkGameStateDirty();
}

void ControlWrongWay(int user, uint8_t* p, int n) { ReceiveWrongWayPacket(p, static_cast<size_t>(n), user); }

}  // namespace

// Fills the hooks through which the network layer calls into the session. The static flag makes
// further calls do nothing, so the handlers are not registered twice.
void InstallSessionNetLinks() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  InstallHostStatusSource();
  NetLinks.sessionValues = Values;
  NetLinks.gameStateSums = Sums;
  NetLinks.removeUserPlayers = RemoveUserPlayers;
  NetLinks.moveUserPlayers = MoveUserPlayers;
  NetLinks.removeStrayPlayers = RemoveStrayPlayers;
  NetLinks.afterFrame = CheckResults;
  NetLinks.checkResults = CheckResults;
  NetLinks.resultRows = WriteRaceStateRows;
  NetLinks.setResultRows = TakeRaceStateRows;
  NetLinks.takePositionPacket = TakePosition;
  NetLinks.recording = Recording;
  NetLinks.recordGameBlock = RecordBlock;
  NetLinks.recordControlPacket = RecordControl;
  NetLinks.recordReplaySteps = RecordSteps;
  NetLinks.applyVoteResult = ApplyVoteResult;
  NetLinks.userJoined = UserJoined;
  NetLinks.userRemoved = UserRemoved;
  NetLinks.multiplayerSwitched = KarvoMultiplayerSwitched;
  NetLinks.networkLost = NetworkLost;
  NetLinks.voteSettled = RaceVoteSettled;
  NetLinks.raceRunning = RaceRunning;
  NetLinks.qualifyingRunning = IsQualifyingRunning;
  NetLinks.skinArrived = SkinArrived;
  NetLinks.skinWearers = SkinWearers;
  NetLinks.raceFinished = RaceDistanceDone;
  NetLinks.produceInitialState = ProduceInitialState;
  NetLinks.newPlayerId = NewPlayerId;
  // A line the master server sends runs as the master's chat line: never
  // with the host's own rights, which only its console and admins have.
  NetLinks.hostCommand = [](const char* line) { ProcessChatLine(line, CHAT_FROM_MASTER, 0); };
  InstallHostCommands();
  SetPlayerOwnerFunction(OwnerOfPlayer);
  RegisterRacePacketHandlers();
  // Handlers get the sender's user number as their first argument, and ControlJoinRace relies on
  // it rather than on the connection written in the packet.
  RegisterControlPacketHandler(MPT_JOIN_RACE, ControlJoinRace);
  RegisterControlPacketHandler(MPT_WORLD_STATE_REQUEST, ControlWorldStateRequest);
  RegisterControlPacketHandler(MPT_WRONG_WAY, ControlWrongWay);
}

}  // namespace qov
