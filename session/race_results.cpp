// The race's result table: in a race rows are entered as cars finish, in
// practice and qualifying as cars set times. A row becomes final once no
// car still running can take its place; final rows are announced, give
// the local player credits, set the cars' result texts and are reported to
// the outside program and the master server.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "car/car.h"
#include "core/car_tables.h"
#include "core/little_endian.h"
#include "core/player_profile.h"
#include "graphics/colours.h"
#include "karvo/karvo.h"
#include "net/net_services.h"
#include "net/track_table.h"
#include "session/game_session.h"
#include "session/lesson_run.h"
#include "session/race.h"
#include "sound/effects.h"
#include "ui/message_lines.h"
#include "ui/text_helpers.h"
#include "ui/text_table.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {

namespace {

// AwardCredits caps the profile's total here; a finish that would pass the cap saves exactly this
// number.
constexpr int CREDITS_LIMIT = 1000000;
// Steps a car may stand still after a finish before the host removes it.
constexpr int32_t STALLED_STEPS = 800;
// The track of the track table whose other configurations pay one credit
// to a winner only.
constexpr int TRACK_QB = 3;

// Each entry is the address of a text pointer, not the text itself, so FinishPositionName reads
// whatever text is current at the call. Entry 0 belongs to first place, so the order here is the
// order of positions.
const char* const* const POSITION_NAMES[RACE_MAX_PLAYERS] = {
    &TX_3a_fnsh_1st, &TX_3a_fnsh_2nd, &TX_3a_fnsh_3rd, &TX_3a_fnsh_4th, &TX_3a_fnsh_5th, &TX_3a_fnsh_6th,
    &TX_3a_fnsh_7th, &TX_3a_fnsh_8th, &TX_3a_fnsh_9th, &TX_3a_fnsh10th, &TX_3a_fnsh11th, &TX_3a_fnsh12th,
    &TX_3a_fnsh13th, &TX_3a_fnsh14th, &TX_3a_fnsh15th, &TX_3a_fnsh16th, &TX_3g_fnsh17th, &TX_3g_fnsh18th,
    &TX_3g_fnsh19th, &TX_3g_fnsh20th, &TX_3g_fnsh21st, &TX_3g_fnsh22nd, &TX_3g_fnsh23rd, &TX_3g_fnsh24th,
};

// The clamp keeps row insertion and the position names within RACE_MAX_PLAYERS entries, whatever
// RacePlayerLimit holds.
int ResultLimit() { return std::clamp(RacePlayerLimit, 0, RACE_MAX_PLAYERS); }

bool Qualifying() { return RaceKind == 2; }

void PlayEffect(int sample) { PlaySound(sample, 0.5f, 0.5f); }

void ShowLine(const char* text) { ShowMessage(text, &NamedColours[COLOUR_LIGHT_GREY], -1); }

void SetResultText(Car& car, const char* text) { CopyStringPadded(car.resultText, text, sizeof car.resultText); }

void FillRowNames(RaceResult& row, const RacePlayer& player) {
  CopyStringPadded(row.name, player.info.name, sizeof row.name);
  // A player without a car leaves the engine name as the fresh row had it.
  if (player.car) memcpy(row.engineName, player.car->engineName, sizeof row.engineName);
}

}  // namespace

const char* FinishPositionName(int position) {
  // Positions count from 1. With a limit of 16, position 16 reads entry 15, while 0 and 17 both
  // give TX_3a_fnshuncl.
  if (position < 1 || position > ResultLimit()) return TX_3a_fnshuncl;
  return *POSITION_NAMES[position - 1];
}

// ---- Finishing ----

namespace {

// The penalty a finisher still owes decides its flags and time.
uint8_t FinishFlags(Car& car, int32_t& time) {
  uint8_t flags = 0;
  // The time is the caller's variable, so added time also counts when the row is sorted. Times are
  // in hundredths of a second: state 5 turns 58000 into 61000, 30 s more. States 1 to 4 leave the
  // time alone and only set a flag.
  switch (car.penaltyState) {
    case 1: case 2: flags = RF_PENALTY_DRIVE; break;
    case 3: case 4: flags = RF_PENALTY_STOP; break;
    case 5: time += 3000; flags = RF_ADDED_30; break;
    case 6: time += 4500; flags = RF_ADDED_45; break;
    default: break;
  }
  // The missing stop is flagged only in a multiplayer game whose host demands one, and only if no
  // disqualifying flag is set already.
  if (MultiplayerGameOn && (HostFlags & HOST_PIT_STOP_REQUIRED) && !(flags & RF_DISQUALIFIED) && car.pitStopCount == 0) {
    flags = static_cast<uint8_t>(flags | RF_NO_PIT_STOP);
  }
  if (flags & RF_DISQUALIFIED) SetResultText(car, TX_3a_dsqulcap);
  return flags;
}

}  // namespace

void Race::FinishPlayer(int index, int32_t time, int laps) {
  // A full table, a bad index or a player without a car enters nothing. The limit check also
  // leaves room for the shift by one row below.
  if (resultsCount >= ResultLimit() || index < 0 || index >= playerCount) return;
  RacePlayer& player = players[index];
  Car* car = player.car.get();
  if (!car) return;
  const uint8_t flags = FinishFlags(*car, time);
  // Disqualified rows go last; the others by laps, then time.
  int at = resultsCount;
  // A new row goes before the first one it beats; on equal laps and time it stays behind the
  // earlier row. With rows of 10 laps at 60000 and 61000, a car finishing 10 laps at 58000 plus
  // 3000 added has 61000 too and lands third.
  if (!(flags & RF_DISQUALIFIED)) {
    for (int r = 0; r < resultsCount; ++r) {
      const RaceResult& row = results[r];
      if ((row.resultFlags & RF_DISQUALIFIED) || row.laps < laps || (row.laps == laps && row.totalTime > time)) {
        at = r;
        break;
      }
    }
  }
  std::move_backward(results + at, results + resultsCount, results + resultsCount + 1);
  RaceResult& row = results[at];
  row = RaceResult();
  FillRowNames(row, player);
  row.laps = static_cast<uint16_t>(std::clamp(laps, 0, 65535));
  row.playerFlags = player.info.flags;
  row.resultFlags = flags;
  row.pitStops = car->pitStopCount;
  row.totalTime = time;
  row.bestLap = car->bestLap;
  // Marks the car as entered, which keeps it out of the loop below and stops it from holding back
  // rows in RowHeldBack or being picked by CheckStalledCars.
  car->resultFinal = 1;
  // Each finish moves the timer to 100 frames from now, replacing the value an earlier finish set.
  resultsTimer = static_cast<int32_t>(NetworkFrame + 100);
  // Has to be read before the count goes up: only the call that fills an empty table goes on to
  // enter the other cars.
  const bool winner = resultsCount == 0;
  ++resultsCount;
  // Everyone already past the winner's time has finished behind it.
  if (!winner) return;
  // Copied out because the calls below can shift the rows, after which `row` may refer to another
  // player's result. The time includes any penalty seconds.
  const int32_t winnerTime = row.totalTime;
  for (int i = 0; i < playerCount; ++i) {
    Car* other = players[i].car.get();
    if (i == index || !other || other->resultFinal || other->publishedTotalTime <= winnerTime) continue;
    other->MarkFinished();
    // The nested call finds a table that is no longer empty, so it enters its one car and returns
    // without starting this loop again.
    FinishPlayer(i, other->publishedTotalTime, other->lapsKnown);
  }
}

// ---- Practice and qualifying ----

void Race::UpdateResult(RacePlayer& player, int32_t bestLap, int32_t total) {
  // A player has one row here, found by name without regard to case. A better result takes the old
  // row out and inserts a new one, so the table stays sorted; an equal or worse one changes
  // nothing.
  for (int r = 0; r < resultsCount; ++r) {
    RaceResult& row = results[r];
    // One byte more than the field, zeroed, so a name that fills its field still ends in a
    // terminator for strcasecmp.
    char name[sizeof row.name + 1] = {};
    memcpy(name, row.name, sizeof row.name);
    char own[PLAYER_NAME_SIZE + 1] = {};
    memcpy(own, player.info.name, PLAYER_NAME_SIZE);
    if (strcasecmp(name, own) != 0) continue;
    // A total other than zero means rows are ranked by total time; zero means they are ranked by
    // best lap. InsertResult makes the same choice.
    if (total != 0 ? total >= row.totalTime : bestLap >= row.bestLap) return;
    // Closes the gap and clears the slot left over at the end. This frees a place, so the
    // insertion that follows needs no check against ResultLimit.
    std::move(results + r + 1, results + resultsCount, results + r);
    --resultsCount;
    results[resultsCount] = RaceResult();
    InsertResult(player, bestLap, total);
    return;
  }
  if (resultsCount < ResultLimit()) InsertResult(player, bestLap, total);
}

void Race::InsertResult(RacePlayer& player, int32_t bestLap, int32_t total) {
  if (resultsCount >= RACE_MAX_PLAYERS) return;
  int at = resultsCount;
  for (int r = 0; r < resultsCount; ++r) {
    // Strictly greater, so a result equal to a listed one is placed after it.
    if (total != 0 ? results[r].totalTime > total : results[r].bestLap > bestLap) {
      at = r;
      break;
    }
  }
  if (total != 0) {
    // The count is still the one before insertion. A new best over two or more rows plays the win
    // sound; a last place, or the first row of an empty table, plays the message sound; anything
    // between, or a new best over a single row, plays the finish sound.
    if (at == 0 && resultsCount >= 2) {
      PlayEffect(SAMPLE_WIN_RACE);
    } else if (at == resultsCount) {
      PlayEffect(SAMPLE_SYS_MESSAGE);
    } else {
      PlayEffect(SAMPLE_FINISH_RACE);
    }
  }
  std::move_backward(results + at, results + resultsCount, results + resultsCount + 1);
  RaceResult& row = results[at];
  row = RaceResult();
  FillRowNames(row, player);
  row.playerFlags = player.info.flags;
  row.totalTime = total;
  row.bestLap = bestLap;
  ++resultsCount;
  if (Karvo::IsConnected()) Karvo::SendResult(row, &player);
}

// Starts the announcement timer again while some row is not yet final; if all are final, or there
// are none, the timer keeps its value.
void Race::SetResultTimer() {
  for (int r = 0; r < resultsCount; ++r) {
    if (!(results[r].resultFlags & RF_FINAL)) {
      resultsTimer = static_cast<int32_t>(NetworkFrame + 100);
      return;
    }
  }
}

// ---- Announcing ----

namespace {

// Players that count for the credits: every player on a plain track, only
// the humans where a layout is placed.
int CountingPlayers(const Race& race) {
  if (!CurrentWorld || CurrentWorld->layoutObjectCount == 0) return race.playerCount;
  int h = 0;
  for (int i = 0; i < race.playerCount; ++i) {
    int kind = race.players[i].info.kind;
    h += kind == PLAYER_LOCAL || kind == PLAYER_REMOTE;
  }
  return h;
}

// Credits of a finish at position p (0 the winner).
int CreditsFor(const Race& race, int p) {
  // A track missing from the track table, or no world at all, pays nothing.
  const int track = CurrentWorld ? FindTrackCode(CurrentWorld->trackCode) : -1;
  if (track < 0) return 0;
  if (track == TRACK_QB && race.configuration > 1) return p == 0 && race.playerCount > 1 ? 1 : 0;
  // Third place is the last that can pay, and each counting player short of four takes one off.
  // With four players the first three get 3, 2 and 1; with three they get 2, 1 and 0; a lone
  // driver gets nothing.
  int n = std::max(3 - p, 0) - std::max(4 - CountingPlayers(race), 0);
  if (n <= 0) return 0;
  int k = race.skillLevel;
  if (race.laps == 1) k -= 2;
  if (race.laps == 2) k -= 1;
  // Each skill level doubles the amount, and races of one or two laps lose two levels or one. A
  // winner among four at level 3 over one lap gets 3 << 1 = 6. The clamp rules out a negative
  // shift, which is undefined.
  return n << std::clamp(k, 0, 8);
}

void AwardCredits(int n) {
  if (n <= 0) return;
  // Added in 64 bits so that the sum cannot overflow before it is capped: 999990 plus 24 is stored
  // as 1000000.
  int64_t total = std::clamp<int64_t>(int64_t{PlayerProfile.credits} + n, 0, CREDITS_LIMIT);
  PlayerProfile.credits = static_cast<int32_t>(total);
  char text[MESSAGE_TEXT_SIZE];
  if (n == 1) {
    snprintf(text, sizeof text, TX_3a_onecrttx, PlayerProfile.credits);
  } else {
    snprintf(text, sizeof text, TX_3a_xcrdsttx, n, PlayerProfile.credits);
  }
  ShowLine(text);
  SavePlayerProfile();
}

// The message, sound, credits and result text of a final row at position
// p; `announce` when it was not announced before.
void AnnounceFinish(Race& race, const RaceResult& row, RacePlayer& player, int p, bool announce) {
  char text[MESSAGE_TEXT_SIZE];
  const char* name = NameForText(player.info.name);
  if (race.playerCount == 1) {
    snprintf(text, sizeof text, TX_3a_x_finish, name);
  } else if (p > 0) {
    // A row shown earlier as held back has had its finish message, so now its place is confirmed
    // with the other text.
    snprintf(text, sizeof text, announce ? TX_3a_x_finplc : TX_3g_x_conplc, name, FinishPositionName(p + 1));
  } else {
    snprintf(text, sizeof text, TX_3a_x_wonrac, name);
  }
  ShowLine(text);
  if (player.info.kind == PLAYER_LOCAL) {
    if (announce) PlayEffect(p == 0 && race.playerCount > 1 ? SAMPLE_WIN_RACE : SAMPLE_FINISH_RACE);
    // Credits do not depend on `announce`: a row reaches this point once, when it becomes final,
    // even if its finish was shown before.
    if (SessionState == 2 && !MultiplayerReplayPlaying) AwardCredits(CreditsFor(race, p));
  }
  if (race.playerCount > 1 && player.car) SetResultText(*player.car, p == 0 ? TX_3a_cpwinner : FinishPositionName(p + 1));
  if (IsMultiplayerHost() && CanReportToMaster()) {
    uint8_t bytes[RaceResult::SIZE];
    row.Pack(bytes);
    const int carIndex = player.car ? FindCarCode(player.car->carCode) : -1;
    ReportResultToMaster(bytes, p, race.playerCount, player.info.connection, player.info.kind > PLAYER_REMOTE,
                         carIndex);
  }
}

// A row is held back while a car still running could reach it.
bool RowHeldBack(const Race& race, const RaceResult& row) {
  // These rows wait for nobody and become final at the first pass of AnnounceResults.
  if (Qualifying() || LayoutStartSet || (row.resultFlags & RF_DISQUALIFIED)) return false;
  const bool timeAdded = (row.resultFlags & (RF_ADDED_30 | RF_ADDED_45)) != 0;
  for (int i = 0; i < race.playerCount; ++i) {
    const Car* car = race.players[i].car.get();
    if (!car || car->resultFinal) continue;
    // A running car on at least the row's laps can still finish ahead of it. Added time widens
    // this by one lap: a row of 10 laps with 30 s added may yet be beaten by a car on 9 that
    // completes its tenth within those seconds.
    if (car->lapsKnown >= row.laps || (timeAdded && car->lapsKnown + 1 == row.laps)) return true;
  }
  return false;
}

void ShowHeldBack(Race& race, const RaceResult& row, RacePlayer* player) {
  char text[MESSAGE_TEXT_SIZE];
  const char* name = NameForText(row.name);
  // Laps behind the first row: with 10 laps there and 9 here, the one-lap text is used.
  const int behind = race.results[0].laps - row.laps;
  if (behind <= 0) {
    snprintf(text, sizeof text, TX_3a_x_finish, name);
  } else if (behind == 1) {
    snprintf(text, sizeof text, TX_3g_x_fin1be, name);
  } else {
    snprintf(text, sizeof text, TX_3g_x_finxbe, name, behind);
  }
  ShowLine(text);
  if (player && player->info.kind == PLAYER_LOCAL) PlayEffect(SAMPLE_FINISH_RACE);
}

}  // namespace

void Race::AnnounceResults() {
  // Cleared first and set again below by any row held back, so after the loop it tells whether
  // another pass is needed.
  resultsPending = 0;
  resultsTimer = 0;
  bool anyFinal = false;
  for (int p = 0; p < resultsCount; ++p) {
    RaceResult& row = results[p];
    if (row.resultFlags & RF_FINAL) continue;
    char rowName[sizeof row.name + 1] = {};
    memcpy(rowName, row.name, sizeof row.name);
    // Null when no player of that name is in the race now; the row still becomes final, with the
    // unknown-finisher text.
    RacePlayer* player = FindPlayerByName(rowName);
    if (RowHeldBack(*this, row)) {
      resultsPending = 1;
      if (!(row.resultFlags & RF_ANNOUNCED)) {
        row.resultFlags |= RF_ANNOUNCED;
        ShowHeldBack(*this, row, player);
      }
      continue;
    }
    // Final: announced once, and told to the outside program.
    const bool announce = !(row.resultFlags & RF_ANNOUNCED);
    // RF_ANNOUNCED is read just before because this line drops it. RF_FINAL makes later passes
    // skip the row, so its credits and reports are not repeated.
    row.resultFlags = static_cast<uint8_t>((row.resultFlags | RF_FINAL) & ~RF_ANNOUNCED);
    anyFinal = true;
    if (player) LessonResult(row, p);
    if (Karvo::IsConnected()) Karvo::SendResult(row, player);
    if (!player) {
      ShowLine(TX_3a_unknwfin);
    } else if (row.resultFlags & RF_DISQUALIFIED) {
      if (announce) {
        char text[MESSAGE_TEXT_SIZE];
        snprintf(text, sizeof text, TX_3g_x_disqua, NameForText(player->info.name));
        ShowLine(text);
      }
    } else {
      AnnounceFinish(*this, row, *player, p, announce);
    }
  }
  // One sound for the whole pass, however many rows became final.
  if (anyFinal) PlayEffect(SAMPLE_SYS_MESSAGE);
}

// ---- Stalled cars ----

void Race::CheckStalledCars() {
  // The mask lets the check run on one step in 256, and only while AnnounceResults has left a row
  // waiting.
  if (!IsMultiplayerHost() || !MultiplayerGameOn || MultiplayerReplayPlaying || !resultsPending ||
      (stepCounter & 0xFF) != 0 || Qualifying() || LayoutStartSet) {
    return;
  }
  for (int r = 0; r < resultsCount; ++r) {
    const RaceResult& row = results[r];
    if (row.resultFlags & (RF_FINAL | RF_DISQUALIFIED)) continue;
    for (int i = 0; i < playerCount; ++i) {
      const Car* car = players[i].car.get();
      if (!car || car->resultFinal || !car->stopped || car->lapsKnown > row.laps) continue;
      // The car must have stood for more than 800 steps: stopped at step 1000, it is picked from
      // step 1801 on.
      if (int64_t{car->stepCounter} - car->stoppedStep <= STALLED_STEPS) continue;
      // The race request that takes the car out.
      const uint8_t packet[4] = {17, 9, players[i].info.playerId, 1};
      QueueGamePacket(packet, sizeof packet);
      // At most one car is requested per check; another stalled car waits for a later one.
      return;
    }
  }
}

// ---- The row's bytes ----

void RaceResult::Pack(uint8_t out[SIZE]) const {
  memcpy(out, name, sizeof name);
  memcpy(out + 32, engineName, sizeof engineName);
  PutU16(out + 36, laps);
  PutU16(out + 38, playerFlags);
  out[40] = resultFlags;
  out[41] = pitStops;
  // Written although unused, because AnnounceFinish packs into an uninitialised buffer and these
  // two bytes would otherwise be left undefined.
  PutU16(out + 42, 0);
  PutU32(out + 44, static_cast<uint32_t>(totalTime));
  PutU32(out + 48, static_cast<uint32_t>(bestLap));
}

// Reads the same offsets that Pack writes, so a change to the layout must be made in both.
void RaceResult::Unpack(const uint8_t in[SIZE]) {
  memcpy(name, in, sizeof name);
  // Incoming bytes may fill the whole name field, so the last one is forced to be the terminator.
  name[sizeof name - 1] = 0;
  memcpy(engineName, in + 32, sizeof engineName);
  laps = GetU16(in + 36);
  playerFlags = GetU16(in + 38);
  resultFlags = in[40];
  pitStops = in[41];
  zero42 = 0;
  totalTime = static_cast<int32_t>(GetU32(in + 44));
  bestLap = static_cast<int32_t>(GetU32(in + 48));
}

}  // namespace qov
