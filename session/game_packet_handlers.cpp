// The race's side of the game packets: each handler plays one packet of a
// user's block at its frame, on every computer alike. The dispatcher has
// already checked the packet's length, that a guest names only his own
// players and that he sends none of the types the host alone decides.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/little_endian.h"
#include "ai/ai.h"
#include "car/car.h"
#include "car/car_packets.h"
#include "core/car_tables.h"
#include "core/player_profile.h"
#include "graphics/colours.h"
#include "net/frame_stream.h"
#include "net/master_link.h"
#include "net/net_links.h"
#include "net/net_services.h"
#include "net/track_table.h"
#include "screens/screen_services.h"
#include "session/game_session.h"
#include "session/karvo_events.h"
#include "session/player_info.h"
#include "session/race.h"
#include "session/screen_links.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"
#include "world/layout.h"
#include "world/layout_messages.h"
#include "world/track_path.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {

namespace {

// Race steps from the start before timing and penalty packets count.
constexpr uint32_t TIMING_START_STEPS = 600;
// Both limits keep a lap count within the single byte in which SetLaps stores it in the race.
// PlayLaps applies 238 to a 16-bit count, PlayLapsStep 190 to a one-byte count.
constexpr int LAPS_LIMIT = 238, LAPS_STEP_LIMIT = 190;
// The fourth track of the track table (QB) has no race length of its own.
constexpr int QB_TRACK = 3;

// The bytes are put together as a little-endian integer and copied bit for bit, so the packet
// needs no alignment. Every bit pattern gets through, infinities and NaN included, so a caller has
// to limit the value before the simulation uses it.
float F32(const uint8_t* p) {
  const uint32_t bits = GetU32(p);
  float v;
  memcpy(&v, &bits, sizeof v);
  return v;
}

// A format with a single %s leaves b unused, so one function serves both kinds of message. A text
// longer than 159 characters is cut.
void Say(const char* format, const char* a, const char* b = "") {
  char line[160];
  snprintf(line, sizeof line, format, a, b);
  ShowMessage(line, &NamedColours[COLOUR_LIGHT_GREY], -1);
}

// Copies the whole fixed-size field and adds a zero of its own, so a name that fills the field
// still ends. The buffer needs PLAYER_NAME_SIZE + 1 bytes.
void NameOf(const RacePlayer& p, char out[PLAYER_NAME_SIZE + 1]) {
  memcpy(out, p.info.name, PLAYER_NAME_SIZE);
  out[PLAYER_NAME_SIZE] = 0;
}

// Gives null outside a race, so the handlers can look a player up first and need only the one
// test.
RacePlayer* PlayerById(int id) { return CurrentRace ? CurrentRace->FindPlayerById(id) : nullptr; }

// The human (local or remote) player of a user.
RacePlayer* HumanOf(int user) {
  Race* race = CurrentRace;
  if (!race) return nullptr;
  for (int i = 0; i < race->playerCount; ++i) {
    RacePlayer& p = race->players[i];
    // A user's computer-driven players can share his connection number, but their kinds come after
    // PLAYER_REMOTE. The first match wins, as a user is taken to have one human player.
    if (p.info.connection == user && p.info.kind <= PLAYER_REMOTE) return &p;
  }
  return nullptr;
}

int SenderOf(int user) { return user == 0 ? TRUSTED_SENDER : user; }

// An open path, a missing path and a missing world all count as having no laps; the lap handlers
// then set a length of exactly 1.
bool PathHasLaps() {
  const TrackPath* path = CurrentWorld ? CurrentWorld->drivingPath : nullptr;
  return path && path->IsClosed();
}

// 4: a player record; in a race, the update of a user's controls.
void PlayPlayer(int user, uint8_t* p, int n) {
  Race* race = CurrentRace;
  PlayerInfo info;
  if (!race || !ReadPlayerInfoPacket(p, static_cast<size_t>(n), info)) return;
  // The connection number comes out of the packet and serves as an index into the user table
  // later, so it is checked before the record reaches the race.
  if (info.connection >= UserTableCount) return;
  // In the race setup the race itself decides whether the record changes a player or adds one. The
  // rest of this function is for a running race only; a replay session ignores the packet.
  if (SessionState == SESSION_NONE) {
    race->UpdatePlayerInfo(info, SenderOf(user));
    return;
  }
  if (SessionState != SESSION_RACE) return;
  bool matched = false;
  for (int i = 0; i < race->playerCount; ++i) {
    RacePlayer& slot = race->players[i];
    if (slot.info.connection != info.connection || slot.info.kind > PLAYER_REMOTE) continue;
    // The slot keeps what the race gave it: its kind, grid place and id.
    PlayerInfo kept = info;
    kept.kind = slot.info.kind;
    kept.gridPlace = slot.info.gridPlace;
    kept.playerId = slot.info.playerId;
    slot.info = kept;
    SetControlLetters(slot);
    char name[PLAYER_NAME_SIZE + 1];
    NameOf(slot, name);
    Say(slot.car ? TX_3a_upc_unkn : TX_3a_x_no_car, name);
    // The new flags are in the slot already, but a car that has been built must be told of them
    // separately.
    if (slot.car) slot.car->ApplyPlayerFlags(slot.info.flags);
    matched = true;
  }
  // A user with a human player in the race has only had him updated. Anyone else joins as a new
  // player while the count is below the smaller of the two limits: with 20 players and a limit of
  // 20 the packet is dropped.
  if (matched || race->playerCount >= std::min(RacePlayerLimit, RACE_MAX_PLAYERS)) return;
  RacePlayer* added = race->AddPlayer(info, SenderOf(user));
  if (!added) return;
  char name[PLAYER_NAME_SIZE + 1];
  NameOf(*added, name);
  Say(TX_3a_x_jn_ses, name);
  // Only the computer of the joining user sends the car data. It comes back to every computer as a
  // car packet, and PlayCarData then puts the car on the track.
  if (added->info.connection == OwnConnectionId) SendCarData(*added, 0);
  SetControlLetters(*added);
  // The pointer difference is the slot's index in the player array.
  KarvoPlayerJoined(static_cast<int>(added - race->players));
}

// The host tells the master what its human players drive: in a race the
// car (statistics), and once per change the skins of car and helmet.
void ReportCarChoice(const RacePlayer& player, const uint8_t* p) {
  if (!IsMultiplayerHost() || player.info.kind > PLAYER_REMOTE || !CanReportToMaster()) return;
  char name[CAR_NAME_SIZE + 1];
  memcpy(name, p + 12, CAR_NAME_SIZE);
  name[CAR_NAME_SIZE] = 0;
  const int car = FindCarName(name);
  if (car < 0) return;
  const int user = player.info.connection;
  // In the race setup the car itself is not reported, since it may still be changed; the skins
  // below are reported in both states.
  if (SessionState == SESSION_RACE) ReportCarToMaster(user, car);
  // Only names that end within their 16 bytes.
  if (memchr(p + 44, 0, 16)) ReportSkinToMaster(user, CarCodes[car], reinterpret_cast<const char*>(p + 44));
  if (memchr(player.info.helmetSkin, 0, sizeof player.info.helmetSkin)) {
    ReportSkinToMaster(user, HELMET_CODE, player.info.helmetSkin);
  }
}

// Laps and splits count for the statistics on a track of the table
// without a layout, for cars of the car table.
int StatisticsCarIndex(const RacePlayer& player) {
  // A result of -1 means that nothing is to be reported. The test for a car also protects the
  // carCode read at the end.
  if (!IsMultiplayerHost() || !CanReportToMaster() || !player.car) return -1;
  if (CurrentWorld && CurrentWorld->layoutObjectCount > 0) return -1;
  return FindCarCode(player.car->carCode);
}

// The car of a car data packet must be one of the host's cars.
bool CarAllowed(const uint8_t* p) {
  char name[CAR_NAME_SIZE + 1];
  memcpy(name, p + 12, CAR_NAME_SIZE);
  name[CAR_NAME_SIZE] = 0;
  const int car = FindCarName(name);
  // Each car of the table has one bit: car 3 is allowed when the mask contains 8. An unknown name
  // gives a negative index and is refused before the shift.
  return car >= 0 && (AllowedCarsMask & (1u << car)) != 0;
}

// 5: a player's car data.
void PlayCarData(int user, uint8_t* p, int n) {
  Race* race = CurrentRace;
  if (!race) return;
  RacePlayer* player = race->FindPlayerById(p[1]);
  if (!player) {
    ShowMessage(TX_3a_nocrukid, &NamedColours[COLOUR_PASTEL_RED], -1);
    return;
  }
  // While this computer is still joining, car data is dropped for every player; only the local
  // driver gets a message and his garage released.
  if (GuestJoining) {
    if (player->info.kind == PLAYER_LOCAL) {
      char line[96];
      snprintf(line, sizeof line, TX_3a_cantjoin, "update car");
      ShowMessage(line, &NamedColours[COLOUR_PASTEL_RED], -1);
      if (ScreensAbove.clearGarageOpenFlag) ScreensAbove.clearGarageOpenFlag();
    }
    return;
  }
  // The host checks cars only for users other than 0. A refused car marks its user for removal,
  // and nothing of the packet is stored.
  if (IsMultiplayerHost() && user != 0 && !CarAllowed(p)) {
    ShowMessage(TX_3a_unkcdisc, &NamedColours[COLOUR_PASTEL_RED], -1);
    if (user < UserTableCount) UserTable[user].remove = 1;
    return;
  }
  player->carDataSent = 0;
  if (player->info.kind == PLAYER_LOCAL && ScreensAbove.closeGarage) ScreensAbove.closeGarage();
  if (SessionState == SESSION_NONE) {
    CarListReady = 1;
    // The car is built only once the race has accepted the data, and only if a session exists to
    // hold it.
    if (race->ReceiveCarDataPacket(p, static_cast<size_t>(n), SenderOf(user)) && CurrentSession) {
      GameSession::AddCar(CurrentSession, race->IndexOf(player));
    }
    ReportCarChoice(*player, p);
    return;
  }
  if (SessionState != SESSION_RACE) return;
  char name[PLAYER_NAME_SIZE + 1];
  NameOf(*player, name);
  // A car already on the track keeps its data: the check comes before ReceiveCarDataPacket, so the
  // packet cannot change a car that is being driven.
  if (player->car) {
    Say(TX_3a_x_alredy, name);
    return;
  }
  if (!race->ReceiveCarDataPacket(p, static_cast<size_t>(n), SenderOf(user))) return;
  Say(TX_3a_x_lftpot, name);
  // The car data must be in the player's record by now, because the car is built from it.
  AddPlayerCar(*player);
  ReportCarChoice(*player, p);
}

// 6: the sending user's driver name and plate.
void PlayName(int user, uint8_t* p, int) {
  Race* race = CurrentRace;
  if (user < 0 || user >= UserTableCount) return;
  const char* name = reinterpret_cast<const char*>(p + 4);
  char plate[PLAYER_PLATE_SIZE + 1];
  memcpy(plate, p + 28, PLAYER_PLATE_SIZE);
  plate[PLAYER_PLATE_SIZE] = 0;
  // A name held by another user is refused as a whole, plate included. Every computer comes to
  // this result, but only the sender's shows the message.
  if (race && race->IsNameInUse(name, user)) {
    if (user == OwnConnectionId) ShowMessage(TX_3a_nosharnm, &NamedColours[COLOUR_PASTEL_RED], -1);
    return;
  }
  MultiplayerUser& u = UserTable[user];
  // The old name is saved before the table entry is overwritten; the messages and the Karvo event
  // below still need it.
  char old[PLAYER_NAME_SIZE + 1];
  memcpy(old, u.driverName, PLAYER_NAME_SIZE);
  old[PLAYER_NAME_SIZE] = 0;
  if (strcmp(old, name) != 0) {
    // A non-zero byte here marks a driver taking over, which is worded with the new name first; a
    // plain rename puts the old name first.
    if (p[1]) {
      Say(TX_3g_xtakovrx, name, old);
    } else {
      Say(TX_3a_xrenamex, old, name);
    }
  }
  memset(u.driverName, 0, sizeof u.driverName);
  // driverName holds two fields one after the other: the name with its closing zero within
  // PLAYER_NAME_SIZE bytes, then the plate. A longer name is cut so that it cannot run into the
  // plate.
  snprintf(u.driverName, PLAYER_NAME_SIZE, "%s", name);
  memcpy(u.driverName + PLAYER_NAME_SIZE, plate, PLAYER_PLATE_SIZE);
  RacePlayer* renamed = HumanOf(user);
  if (strcmp(old, name) != 0) KarvoPlayerRenamed(user, old, name, renamed ? renamed->info.playerId : 0);
  // The user table and the player record each hold a copy of the name, and both must change. A
  // spectator has no player, so only his table entry does.
  if (RacePlayer* player = renamed) {
    memset(player->info.name, 0, sizeof player->info.name);
    snprintf(player->info.name, sizeof player->info.name, "%s", name);
    memcpy(player->info.plate, p + 28, PLAYER_PLATE_SIZE);
  }
}

// 8: the driver model of a player.
void PlayChangePlayer(int, uint8_t* p, int) {
  if (RacePlayer* player = PlayerById(p[1])) {
    player->info.driverModel = p[2];
    if (player->car) player->car->driverModel = p[2];
  }
}

// 9: the sending user's driver side.
void PlaySwapSide(int user, uint8_t* p, int) {
  RacePlayer* player = HumanOf(user);
  if (!player) return;
  // The side can change only while no car exists. The refusal is shown to the sender alone.
  if (player->car) {
    if (user == OwnConnectionId) {
      char line[96];
      snprintf(line, sizeof line, "Can't %s - car is on the track", "swap side");
      ShowMessage(line, &NamedColours[COLOUR_PASTEL_RED], -1);
    }
    return;
  }
  // Only the PF_DRIVER_LEFT bit is taken from the packet; the player's other flags stay as they
  // are.
  player->info.flags = static_cast<uint16_t>((player->info.flags & ~PF_DRIVER_LEFT) | (p[1] & PF_DRIVER_LEFT));
}

// 10: the host's track change, in the race setup.
void PlayTrack(int, uint8_t* p, int) {
  if (SessionState != SESSION_NONE || TrackLoading) return;
  const char* code = reinterpret_cast<const char*>(p + 4);
  if (IsMultiplayerHost()) ChangingTrack = 1;
  // This must be worked out before the selection is overwritten below. A change of direction or
  // weather alone does not count, so the players then stay.
  const bool changed = strcasecmp(TrackSelection.trackName, code) != 0 || TrackSelection.configuration != p[1];
  // Coming from the track without a length of its own, the setup needs a usable one again and gets
  // 5 laps. Hot laps keep their setting.
  if (FindTrackCode(TrackSelection.trackName) == QB_TRACK && FindTrackCode(code) != QB_TRACK &&
      !HotlapMode) {
    SetupRaceLength = 5;
  }
  if (CurrentWorld) CurrentWorld->ClearLayout();
  snprintf(TrackSelection.trackName, sizeof TrackSelection.trackName, "%s", code);
  TrackSelection.configuration = p[1];
  TrackSelection.reversed = p[2];
  TrackSelection.weather = p[3];
  TrackLoading = 1;
  // The host (or this computer alone) waits for every user's word that
  // he has the track before it sends the layout and ends the change.
  if (IsHostOrSinglePlayer() && !MultiplayerReplayPlaying) {
    ClearUserTrackFlags();
    if (ScreensAbove.raceSetupTrackChanging) ScreensAbove.raceSetupTrackChanging();
  }
  UpdateTrackSelection();
  // If nothing is left to load, the host is told at once that this computer has the track.
  // Otherwise the message cannot go out from here yet.
  if (!WorldLoadUnfinished()) {
    const uint8_t loaded[4] = {MPT_TRACK_LOADED, 0, 0, 0};
    SendToHost(loaded, sizeof loaded);
  }
  ClearUserStatusByte();
  // Another track or configuration empties the player list. Players are taken from the end, so no
  // remaining slot has to move.
  if (changed && CurrentRace) {
    while (CurrentRace->playerCount > 0) CurrentRace->RemovePlayer(CurrentRace->playerCount - 1);
    AiNameIndex = 0;
    KarvoPlayersCleared();
  }
}

// 11: remove a player, or swap two, in the race setup.
void PlayRemovePlayer(int, uint8_t* p, int) {
  Race* race = CurrentRace;
  if (!race || SessionState != SESSION_NONE) return;
  if (p[1] == 0) {
    race->RemovePlayer(race->PlayerIndexById(p[2]));
  } else if (p[1] == 1) {
    // The packet names ids, not slots. Unless both are found and differ, nothing is swapped.
    const int a = race->PlayerIndexById(p[2]), b = race->PlayerIndexById(p[3]);
    if (a < 0 || b < 0 || a == b) return;
    std::swap(race->players[a], race->players[b]);
    // The swap moves whole player records to other slots, so the links between cars and controls
    // must be made again.
    race->LinkCarControls();
  }
  // The players left may all be ready.
  if (NetLinks.readyChanged) NetLinks.readyChanged();
}

// 15: the start order.
void PlayGridOrder(int, uint8_t* p, int) {
  Race* race = CurrentRace;
  if (!race) return;
  const int count = std::min<int>(p[1], RACE_MAX_PLAYERS);
  int slot = 0;
  // Each listed player is swapped into the next free slot. With ids 7, 8, 9 and the order 9, 7,
  // the first step gives 9, 8, 7 and the second 9, 7, 8. Unknown ids use up no slot, and players
  // the packet does not name end up behind.
  for (int k = 0; k < count && slot < race->playerCount; ++k) {
    const int index = race->PlayerIndexById(p[4 + k]);
    if (index < 0) continue;
    if (index != slot) std::swap(race->players[index], race->players[slot]);
    ++slot;
  }
  race->LinkCarControls();
}

// 17: race requests.
void PlayRaceRequest(int user, uint8_t* p, int) {
  // Before the race only request 0 has an effect; once a session runs, the session handles them
  // all.
  if (SessionState == SESSION_NONE) {
    if (p[1] == 0) RaceKind = RACE_KIND_NONE;
  } else if (CurrentSession) {
    HandleSessionPacket(CurrentSession->owner, CurrentSession, user, p);
  }
}

void PlayPit(int user, uint8_t*, int) {
  if (SessionState == SESSION_NONE) {
    // In the race setup there is no car to pit, so the packet only takes back the user's ready
    // mark.
    if (user >= 0 && user < UserTableCount) UserTable[user].ready = 0;
  } else {
    PitUserCars(user);
    KarvoUserPitted(user);
  }
  // The driver who went to the pits is in the garage, from the race too:
  // its OK takes him back into the race with the car chosen.
  if (user == OwnConnectionId && !MultiplayerReplayPlaying && ScreensAbove.raceSetupOpenGarage) {
    ScreensAbove.raceSetupOpenGarage();
  }
}

// 26: the player's control flags; the other bits stay the race's.
void PlayPlayerFlags(int, uint8_t* p, int) {
  RacePlayer* player = PlayerById(p[1]);
  if (!player) return;
  player->info.flags =
      static_cast<uint16_t>((player->info.flags & ~PLAYER_CONTROL_FLAG_MASK) | (GetU16(p + 2) & PLAYER_CONTROL_FLAG_MASK));
  if (player->car) player->car->ApplyPlayerFlags(player->info.flags);
}

void PlayQualifyTime(int, uint8_t* p, int) {
  const int minutes = std::min<int>(p[1], 60);
  SetupQualifyingMinutes = minutes;
  if (CurrentRace) CurrentRace->qualifyingMinutes = static_cast<uint8_t>(minutes);
}

// Sets the setup's length and the running race's together, so they cannot drift apart. The race
// keeps one byte, so callers must limit the count first.
void SetLaps(int laps) {
  SetupRaceLength = laps;
  if (CurrentRace) CurrentRace->laps = static_cast<uint8_t>(laps);
}

void PlayLaps(int, uint8_t* p, int) {
  if (!CurrentWorld || HotlapMode) return;
  // On a closed path a request for 300 laps becomes 238; on an open one any request becomes 1.
  SetLaps(PathHasLaps() ? std::min<int>(GetU16(p + 2), LAPS_LIMIT) : 1);
}

void PlayLapsStep(int, uint8_t* p, int) {
  if (HotlapMode) return;
  // This way of setting the laps also ends qualifying: old results go, and the minutes are cleared
  // in the race and in the setup.
  if (CurrentRace) {
    CurrentRace->ClearResults();
    CurrentRace->qualifyingMinutes = 0;
  }
  SetupQualifyingMinutes = 0;
  SetLaps(PathHasLaps() ? std::min<int>(p[1], LAPS_STEP_LIMIT) : 1);
}

void PlayWind(int, uint8_t* p, int) {
  const int wind = std::min<int>(p[1], 2);
  SetupWind = wind;
  if (CurrentRace) CurrentRace->wind = static_cast<uint8_t>(wind);
}

// 30 and 31: the sending user's car sounds its horn or flashes, on the
// other computers.
void PlayHornOrFlash(int user, uint8_t* p, int) {
  if (user == OwnConnectionId) return;
  RacePlayer* player = HumanOf(user);
  if (!player || !player->car) return;
  if (p[0] == MPT_HORN) {
    player->car->horn = std::min<int>(p[1], 5);
  } else {
    player->car->flashOn = p[1] ? 1 : 0;
  }
}

void PlaySetupSent(int user, uint8_t* p, int) {
  // The byte names the receiver's connection. All computers get the packet, but only the receiver
  // shows the message and marks the sender.
  if (p[1] != OwnConnectionId || user < 0 || user >= UserTableCount) return;
  RacePlayer* player = HumanOf(user);
  if (!player || !player->car) return;
  char name[PLAYER_NAME_SIZE + 1];
  NameOf(*player, name);
  Say(TX_3a_xss_unkn, name);
  UserTable[user].setupSent = 1;
}

RacePlayer* TimedPlayer(const uint8_t* p) {
  RacePlayer* player = PlayerById(p[1]);
  // Step 600 is still too early; 601 is the first that counts. A non-null result guarantees both a
  // race and a car, which the callers use without testing again.
  if (!player || !player->car || !CurrentRace || CurrentRace->stepCounter <= TIMING_START_STEPS) return nullptr;
  return player;
}

// 38: a split time; a remote car takes it into its timing.
void PlaySplit(int, uint8_t* p, int) {
  RacePlayer* player = TimedPlayer(p);
  if (!player) return;
  Car& car = *player->car;
  car.AdvancePenalty();
  const int32_t time = static_cast<int32_t>(GetU32(p + 4));
  if (player->info.kind <= PLAYER_REMOTE && StatisticsCarIndex(*player) >= 0) {
    ReportSplitToMaster(player->info.connection, p[2], time);
  }
  // A car driven on this computer has its own timing. The packet's time may only overwrite that of
  // cars simulated from another computer's data.
  if (!car.drivenElsewhere) return;
  car.lastTime = time;
  // The lap start is reckoned back from the current step, so the running lap time agrees with the
  // split: at step 5000 a split of 3200 puts the start at 1800.
  car.lapStartStep = static_cast<int32_t>(CurrentRace->stepCounter) - time;
  // Splits 1 to 4 fill entries 0 to 3; any other number would write outside the array.
  if (p[2] >= 1 && p[2] <= 4) car.splitTimes[p[2] - 1] = time;
}

// 39: a lap time; laps known, best lap, and the finish.
void PlayLap(int, uint8_t* p, int) {
  RacePlayer* player = TimedPlayer(p);
  if (!player) return;
  Race& race = *CurrentRace;
  Car& car = *player->car;
  const int32_t lap = static_cast<int32_t>(GetU32(p + 4));
  const int32_t total = static_cast<int32_t>(GetU32(p + 8));
  const uint16_t laps = GetU16(p + 2);
  if (RaceKind == RACE_KIND_QUALIFYING) race.UpdateResult(*player, lap, 0);
  // A negative bestLap means that no lap is known yet, so the first positive time is taken.
  if (lap > 0 && (car.bestLap < 0 || lap < car.bestLap)) car.bestLap = lap;
  const int carIndex = StatisticsCarIndex(*player);
  if (carIndex >= 0) {
    const int user = player->info.connection;
    const bool human = player->info.kind <= PLAYER_REMOTE && user < UserTableCount;
    ReportLapToMaster(user, human ? UserTable[user].masterId : 0, carIndex, lap);
  }
  // The published values are set for every car, the car's own counters below only for cars driven
  // elsewhere.
  car.publishedTotalTime = total;
  car.lapsKnown = laps;
  if (car.drivenElsewhere) {
    car.lastTime = lap;
    car.lapStartStep = static_cast<int32_t>(race.stepCounter);
    car.lapsDone = laps;
    car.totalTime = total;
  }
  if (!IsRaceRunning()) return;
  // With a start set by the layout, the race ends at exactly the set number of laps, and the
  // result uses the best lap and the total with penalty time added.
  if (LayoutStartSet) {
    if (laps == race.NumLaps()) {
      car.MarkFinished();
      race.UpdateResult(*player, car.bestLap, total + car.penaltyTime);
    }
    return;
  }
  if (car.resultFinal) return;
  // A car finishes when it has done the distance, or when the first result has a smaller total. If
  // the winner has 90000 and a lapped car crosses the line at 90500, its race is over too.
  if (HasRaceFinished(laps, total) || (race.resultsCount != 0 && race.results[0].totalTime < total)) {
    car.MarkFinished();
    race.FinishPlayer(race.IndexOf(player), total, laps);
  }
}

// 40: the host's wind and the state of the world's wind generator, only
// with a wind the host's draw can make.
void PlayWorldState(int, uint8_t* p, int) {
  if (!CurrentWorld) return;
  const float strength = F32(p + 4), heading = F32(p + 8);
  // The check comes before the first write, so a refused packet leaves both the generator and the
  // wind as they were.
  if (!WindInRange(strength, heading)) return;
  WorldRandom = GetU16(p + 2);
  CurrentWorld->SetWind(strength, heading);
}

void PlayLayoutEdit(int user, uint8_t* p, int n) { ApplyLayoutEdit(p, static_cast<size_t>(n), user); }

void PlayLayoutBlock(int user, uint8_t* p, int n) {
  // A guest in a live game answers the block; a replay has nobody to answer.
  const bool reply = IsMultiplayerGuest() && !MultiplayerReplayPlaying;
  ReceiveLayoutObjects(p, static_cast<size_t>(n), user, reply);
}

void PlayTimeAdd(int, uint8_t* p, int) {
  RacePlayer* player = TimedPlayer(p);
  if (!player) return;
  player->car->AddPenaltySeconds(p[2]);
  // The penalty goes to the car on every computer; the sound is only for a car driven elsewhere
  // that is in view here.
  if (player->car->drivenElsewhere && player->car.get() == GetViewedCar()) PlayViewedCarSound(player->car.get());
}

// 55: a player's helmet skin.
void PlaySkinInfo(int, uint8_t* p, int) {
  RacePlayer* player = PlayerById(p[1]);
  if (!player) return;
  player->info.helmetSkinTime = GetU32(p + 4);
  memcpy(player->info.helmetSkin, p + 8, HELMET_SKIN_SIZE);
  // The name becomes part of a file name.
  uint8_t record[PlayerInfo::SIZE];
  player->info.Pack(record);
  // This must come before the car copies the name below, so that the car gets it as Unpack leaves
  // it.
  player->info.Unpack(record);
  if (Car* car = player->car.get()) {
    snprintf(car->helmetSkin, sizeof car->helmetSkin, "%.16s", player->info.helmetSkin);
    car->helmetSkinTime = player->info.helmetSkinTime;
    car->LoadHelmetSkin();
  }
}

// 56: a player's pit strategy bytes.
void PlayPlayerInfo(int, uint8_t* p, int) {
  if (RacePlayer* player = PlayerById(p[1])) {
    // Only the player's record changes. PlaceCarOnGrid reads the starting fuel and tyre limit from
    // it, so a car already driving keeps its fuel.
    player->info.fuelStart = p[4];
    player->info.fuelPit = p[5];
    player->info.tyreLimit = p[6];
    player->info.strategy = p[7];
  }
}

// 69: an in-car adjustment of brake balance and anti-roll stiffness.
void PlayCarAdjust(int, uint8_t* p, int) {
  RacePlayer* player = PlayerById(p[1]);
  if (!player || !player->car || !player->car->setup) return;
  Car& car = *player->car;
  CarSetup& s = *car.setup;
  s.brakeBalance = p[4];
  s.axles[0].antiRoll = F32(p + 8);
  s.axles[1].antiRoll = F32(p + 12);
  // The values come from another computer: into their ranges, finite.
  s.Validate();
  // The cockpit values are copied after Validate, so the driver sees the limited figures that the
  // car uses and not those of the packet.
  car.cockpitBalance = s.brakeBalance;
  car.cockpitAntiRoll[0] = s.axles[0].antiRoll;
  car.cockpitAntiRoll[1] = s.axles[1].antiRoll;
  car.ApplyBrakeBalance();
}

void PlayCarFlags(int, uint8_t* p, int) {
  RacePlayer* player = PlayerById(p[1]);
  if (!player || !player->car) return;
  // The fourth byte is a mask: a non-zero third byte sets its bits, zero clears them. With flags 5
  // and mask 4, clearing leaves 1.
  if (p[2]) {
    player->car->packetByte |= p[3];
  } else {
    player->car->packetByte &= static_cast<uint8_t>(~p[3]);
  }
}

// 71: handing a car from one user to another when both agree.
void PlayTakeOver(int user, uint8_t* p, int) {
  // takeOver[0] holds the id of the user who asks for the car, takeOver[1] the id its driver
  // offers it to, and 255 means neither. The car changes hands once both agree: user 7 asks and
  // gives 7, 255; the driver's offer to 7 makes it 7, 7.
  Race* race = CurrentRace;
  if (!race || user < 0 || user >= UserTableCount) return;
  RacePlayer* own = HumanOf(user);
  if (p[1] == 0) {
    // Request 0 withdraws both halves on the sender's own car.
    if (own && own->car) own->car->takeOver[0] = own->car->takeOver[1] = 255;
    return;
  }
  const int other = FindAnyUserByUCID(p[2]);
  if (other < 0 || other == user) return;
  // An asking user means the other user's car, an offering one his own.
  RacePlayer* player = p[1] == 1 ? HumanOf(other) : own;
  if (!player || !player->car) return;
  Car& car = *player->car;
  if (p[1] == 1) {
    car.takeOver[0] = UserTable[user].ucid;
  } else if (p[1] == 2) {
    car.takeOver[1] = static_cast<uint8_t>(p[2]);
  } else {
    return;
  }
  // With only one side agreed, the other is told of the wish on his own computer, and the car
  // stays where it is.
  if (car.takeOver[0] != car.takeOver[1]) {
    char name[32];
    snprintf(name, sizeof name, "%s", UserTable[p[1] == 1 ? user : player->info.connection].driverName);
    if (p[1] == 1 && player->info.connection == OwnConnectionId) Say(TX_3g_xwantsto, name);
    if (p[1] == 2 && other == OwnConnectionId) Say(TX_3g_xwantuto, name);
    return;
  }
  const int driver = FindAnyUserByUCID(car.takeOver[0]);
  // The new driver must still be connected and have no player of his own, since a user is to have
  // one human player.
  if (driver < 0 || HumanOf(driver)) return;
  const int previous = player->info.connection;
  char oldName[PLAYER_NAME_SIZE + 1];
  NameOf(*player, oldName);
  player->info.connection = static_cast<uint8_t>(driver);
  car.takeOver[0] = car.takeOver[1] = 255;
  // In a replay nobody here drives, so kinds and controls are left alone. In a live game the old
  // driver's computer lets go of the car and the new driver's takes it up; the others change only
  // the connection.
  if (!MultiplayerReplayPlaying) {
    if (previous == OwnConnectionId) {
      player->info.kind = PLAYER_REMOTE;
      ReleaseOwnCar();
    } else if (driver == OwnConnectionId) {
      player->info.kind = PLAYER_LOCAL;
      TakeOwnCar(*player);
    }
  }
  Say(TX_3g_xtakovrx, UserTable[driver].driverName, oldName);
  if (IsMultiplayerHost()) ReportTakeOverToMaster(driver, previous);
  memset(player->info.name, 0, sizeof player->info.name);
  snprintf(player->info.name, sizeof player->info.name, "%.23s", UserTable[driver].driverName);
}

// 73: a race control message for one player's car display, or everyone's.
void PlayRaceControlMessage(int, uint8_t* p, int) {
  const char* text = reinterpret_cast<const char*>(p + 4);
  RacePlayer* player = p[1] ? PlayerById(p[1]) : nullptr;
  // Id 0 addresses everyone. For any other id, only the computer whose connection owns that player
  // shows the text.
  if (p[1] && (!player || player->info.connection != OwnConnectionId)) return;
  ShowMessage(text, &NamedColours[COLOUR_YELLOW], -1);
}

void PlayWear(int user, uint8_t* p, int n) { ReceiveConditionPacket(p, static_cast<size_t>(n), user); }
void PlayCarEvents(int user, uint8_t* p, int n) { ReceiveCarEventsPacket(p, static_cast<size_t>(n), user); }
void PlayPitStop(int user, uint8_t* p, int n) { ReceivePitStopPacket(p, static_cast<size_t>(n), user); }
void PlayPenalty(int user, uint8_t* p, int n) { ReceivePenaltyPacket(p, static_cast<size_t>(n), user); }
void PlayCarSettings(int user, uint8_t* p, int n) { ReceiveCarSettingsPacket(p, static_cast<size_t>(n), user); }

}  // namespace

// The handlers above are private to this file, so this table is the only way to reach them; it
// must be registered before packets are played. Horn and flash share one handler, which tells them
// apart by the type byte.
void RegisterRacePacketHandlers() {
  const struct {
    int type;
    GamePacketHandler handler;
  } table[] = {
      {MPT_WEAR, PlayWear},
      {MPT_PLAYER, PlayPlayer},
      {MPT_CAR, PlayCarData},
      {MPT_NAME, PlayName},
      {MPT_CHANGE_PLAYER, PlayChangePlayer},
      {MPT_SWAP_SIDE, PlaySwapSide},
      {MPT_TRACK, PlayTrack},
      {MPT_REMOVE_PLAYER, PlayRemovePlayer},
      {MPT_GRID_ORDER, PlayGridOrder},
      {MPT_RACE_REQUEST, PlayRaceRequest},
      {MPT_PIT, PlayPit},
      {MPT_PLAYER_FLAGS, PlayPlayerFlags},
      {MPT_QUALIFY_TIME, PlayQualifyTime},
      {MPT_LAPS, PlayLaps},
      {MPT_WIND, PlayWind},
      {MPT_HORN, PlayHornOrFlash},
      {MPT_FLASH, PlayHornOrFlash},
      {MPT_SETUP_SENT, PlaySetupSent},
      {MPT_SPLIT, PlaySplit},
      {MPT_LAP, PlayLap},
      {MPT_WORLD_STATE, PlayWorldState},
      {MPT_LAYOUT_EDIT, PlayLayoutEdit},
      {MPT_LAYOUT_BLOCK, PlayLayoutBlock},
      {MPT_TIME_ADD, PlayTimeAdd},
      {MPT_LAPS_STEP, PlayLapsStep},
      {MPT_SKIN_INFO, PlaySkinInfo},
      {MPT_PLAYER_INFO, PlayPlayerInfo},
      {MPT_CAR_EVENTS, PlayCarEvents},
      {MPT_PIT_STOP, PlayPitStop},
      {MPT_PENALTY, PlayPenalty},
      {MPT_CAR_SETTINGS, PlayCarSettings},
      {MPT_CAR_ADJUST, PlayCarAdjust},
      {MPT_CAR_FLAGS, PlayCarFlags},
      {MPT_TAKE_OVER, PlayTakeOver},
      {MPT_RACE_CONTROL_MESSAGE, PlayRaceControlMessage},
  };
  for (const auto& row : table) RegisterGamePacketHandler(row.type, row.handler);
}

}  // namespace qov
