// Recording single-player replays and keeping them.
#include <cstdio>
#include <cstring>
#include <vector>

#include "car/car.h"
#include "core/car_tables.h"
#include "core/data_file.h"
#include "core/frame_clock.h"
#include "core/little_endian.h"
#include "core/text_codes.h"
#include "graphics/colours.h"
#include "net/net_services.h"
#include "session/game_session.h"
#include "session/race.h"
#include "session/replay_blocks.h"
#include "session/replay_files.h"
#include "session/replay_spr.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"
#include "world/layout.h"
#include "world/world_links.h"

namespace qov {

namespace {

const char MAGIC[] = "QOVSPR";
// RenameTempSpr names this same file by its parts, "spr" and "temp_spr", so the two must change
// together.
const char TEMP_PATH[] = "data\\spr\\temp_spr.spr";

// One recording at a time moves from OFF to ON in StartSpRecording, to FINISHED in CloseSpReplay
// and back to OFF once RenameTempSpr has kept the file. The record writers do nothing unless the
// state is ON.
struct SprRecorder {
  int state = SPR_RECORDER_OFF;
  DataFile file;
  // The player section as the race started: the end writes it again with
  // its check words and enciphered set-ups, so it keeps its size and its
  // players whatever happened to the grid during the race.
  std::vector<uint8_t> section;
  // Grid size when the section was built. The summary stores this count, not the current one,
  // because playback uses it to read the start positions and player blocks.
  int players = 0;
  char lastSaved[REPLAY_NAME_LIMIT + 16] = {};
};

SprRecorder recorder;

// The header from offset 8 to the summary.
void WriteHeader(DataFile& file, const Race& race) {
  char version[REPLAY_VERSION_TEXT_SIZE];
  ReplayVersionText(version);
  file.WriteByte(SPR_FORMAT);
  // Playback reads these two bytes as the first two of its seven settings and does not use them.
  file.WriteShort(0);
  file.WriteByte(RaceKind == 2 ? race.qualifyingMinutes : 0);
  file.WriteByte(race.laps);
  file.WriteByte(race.skillLevel);
  file.WriteByte(race.wind);
  file.WriteByte(race.hotLapMode);
  file.WriteBytes(version, REPLAY_VERSION_TEXT_SIZE);
  file.WriteString(race.trackName, 32);
  // Holds the summary's place until CloseSpReplay writes over it at SPR_SUMMARY_OFFSET.
  file.WriteZeros(SPR_SUMMARY_SIZE);
}

void WriteRecordHeader(int type, int player) {
  const Race* race = CurrentRace;
  // Only the low 16 bits of the step are stored, so step 65541 is written as 5; PlaySprStep masks
  // its own step the same way before comparing.
  recorder.file.WriteShort(race ? static_cast<int>(race->stepCounter & 0xFFFF) : 0);
  recorder.file.WriteByte(type);
  recorder.file.WriteByte(player);
}

// The player the summary describes: the last local human.
const RacePlayer* SummaryPlayer(const Race& race) {
  const RacePlayer* found = nullptr;
  for (int i = 0; i < race.playerCount && i < RACE_MAX_PLAYERS; ++i) {
    // The loop runs on after a match, so a later local player replaces an earlier one; null is
    // left when there is none.
    if (race.players[i].info.kind == PLAYER_LOCAL) found = &race.players[i];
  }
  return found;
}

// The last stored split time that goes into the set-up key. The reader
// finds the stored times again only in hot lap mode, so outside it the key
// takes 0: every replay can then be deciphered.
int32_t LastSplitForKey(const Race& race) {
  if (!race.hotLapMode) return 0;
  int32_t last = 0;
  for (int k = 0; k < race.bestValidSplitCount && k < 4; ++k) {
    // Empty slots are skipped: with a count of 3 and times 30000, 61000, 0 the result is 61000.
    // ReadSprRaceSetup picks its value by the same rule, and the keys match only if both agree.
    if (race.bestValidTimes[k]) last = race.bestValidTimes[k];
  }
  return last;
}

// Offsets follow the order in which OpenSpReplay and ReadSprRaceSetup read the fields, so moving
// one means changing both readers. Whatever is not filled in stays zero from the memset.
void BuildSummary(const Race& race, uint8_t out[SPR_SUMMARY_SIZE]) {
  memset(out, 0, SPR_SUMMARY_SIZE);
  const RacePlayer* player = SummaryPlayer(race);
  if (player) {
    char name[PLAYER_NAME_SIZE + PLAYER_PLATE_SIZE + 1] = {};
    memcpy(name, player->info.name, PLAYER_NAME_SIZE);
    StripColourCodes(reinterpret_cast<char*>(out), name, 32);
    memcpy(out + 32, player->carData.carName, CAR_NAME_SIZE);
    // The flags also go into the set-up key, which playback rebuilds from these stored bytes.
    PutU16(out + 68, player->info.flags);
  }
  out[64] = static_cast<uint8_t>(race.configuration);
  out[65] = static_cast<uint8_t>(race.reversed);
  out[66] = static_cast<uint8_t>(race.lighting);
  out[67] = static_cast<uint8_t>(recorder.players);
  if (race.hotLapMode) {
    // The summary has room for four times, so the count is held to 0 to 4.
    const int count = race.bestValidSplitCount < 0 ? 0 : race.bestValidSplitCount > 4 ? 4 : race.bestValidSplitCount;
    out[70] = static_cast<uint8_t>(race.bestValidLap);
    out[71] = static_cast<uint8_t>(count);
    // Four bytes per time: a count of 3 fills offsets 72, 76 and 80 and leaves the slot at 84
    // zero.
    for (int k = 0; k < count; ++k) PackRaceTime(race.bestValidTimes[k], out + 72 + 4 * k);
  } else if (player && player->car) {
    // Outside hot lap mode the best lap goes in as a single time; playback skips these bytes and
    // the key does not use them.
    const int32_t best = player->car->bestLap;
    if (best > 0) {
      out[71] = 1;
      PackRaceTime(best, out + 72);
    }
  }
  const char* user = UserName(0);
  // At most 31 bytes are copied, so the 32-byte field keeps a closing zero.
  memcpy(out + 96, user, strnlen(user, 31));
}

}  // namespace

int SprRecorderState() { return recorder.state; }
bool IsSprRecording() { return recorder.state == SPR_RECORDER_ON; }

void StartSpRecording() {
  // A running recording is ended properly first, since the new one writes to the same temporary
  // file.
  if (recorder.state == SPR_RECORDER_ON) CloseSpReplay();
  recorder.state = SPR_RECORDER_OFF;
  const Race* race = CurrentRace;
  if (!race || !recorder.file.Create(nullptr, TEMP_PATH, MAGIC, 0, SPR_VERSION)) {
    ShowMessage(TX_3a_nocrtspr, &NamedColours[COLOUR_PASTEL_RED], -1);
    return;
  }
  WriteHeader(recorder.file, *race);
  recorder.section = BuildReplayPlayers(*race);
  recorder.players = race->playerCount < 0 ? 0 : race->playerCount > RACE_MAX_PLAYERS ? RACE_MAX_PLAYERS : race->playerCount;
  recorder.file.WriteBytes(recorder.section.data(), static_cast<int>(recorder.section.size()));
  WriteLayoutObjects(recorder.file);
  // Set last, so that no step record can get in among the header, player section and layout, which
  // playback reads in that fixed order.
  recorder.state = SPR_RECORDER_ON;
}

// Each change takes four bytes, and only the first entry carries the count. Control 3 set to
// 0x0102 and control 5 set to 7 give 02 03 02 01, then 00 05 07 00. ApplyControls takes the count
// from the first byte and ignores that byte in later entries.
void WriteSprControls(const SprControlChange* changes, int count, int player) {
  if (!IsSprRecording() || count <= 0) return;
  WriteRecordHeader(SPR_CONTROLS, player);
  for (int i = 0; i < count; ++i) {
    recorder.file.WriteByte(i == 0 ? count : 0);
    recorder.file.WriteByte(changes[i].index);
    recorder.file.WriteShort(changes[i].value);
  }
}

void WriteSprMessage(const char* text) {
  if (!IsSprRecording()) return;
  WriteRecordHeader(SPR_CHAT, 0);
  // The text field and the zero after it make up the fixed SPR_CHAT_SIZE bytes that playback
  // reads; another length would shift every record behind it.
  recorder.file.WriteString(text, SPR_CHAT_SIZE - 1);
  recorder.file.WriteByte(0);
}

void WriteSprCheck(uint32_t value) {
  if (!IsSprRecording()) return;
  WriteRecordHeader(SPR_CHECK, 0);
  recorder.file.WriteInt(static_cast<int32_t>(value));
}

// Writes only the controls that differ from lastControls, so it must run before KeepSprControls
// copies the new values, or the changes are lost. Record headers take their step from CurrentRace,
// which must therefore be the race passed in.
void RecordSprStep(const Race& race) {
  if (!IsSprRecording()) return;
  for (int i = 0; i < race.playerCount && i < RACE_MAX_PLAYERS; ++i) {
    const RacePlayer& player = race.players[i];
    if (!player.car) continue;
    SprControlChange changes[CAR_CONTROL_COUNT];
    int n = 0;
    for (int k = 0; k < CAR_CONTROL_COUNT; ++k) {
      const uint16_t value = player.car->controls[k];
      if (value != player.lastControls[k]) changes[n++] = {static_cast<uint8_t>(k), value};
    }
    // With no changes n is 0 and no record is written.
    WriteSprControls(changes, n, i);
  }
  // The regular check also keeps the gap between records within SPR_CHECK_STEPS, the furthest
  // ahead that playback accepts a waiting record.
  if (race.stepCounter % SPR_CHECK_STEPS == 0) WriteSprCheck(race.ConsistencyValue());
}

void KeepSprControls(Race& race) {
  if (!IsSprRecording()) return;
  for (int i = 0; i < race.playerCount && i < RACE_MAX_PLAYERS; ++i) {
    RacePlayer& player = race.players[i];
    if (player.car) player.lastControls = player.car->controls;
  }
}

// Also closes any playback, even when nothing is being recorded. The order matters: the end record
// completes the length, the length goes into the key, and the key is needed to finish the player
// section before it is written back.
void CloseSpReplay() {
  CloseSprPlayback();
  if (recorder.state != SPR_RECORDER_ON) return;
  DataFile& file = recorder.file;
  // The step of the end record does not matter, as playback stops on its type alone.
  file.WriteShort(0);
  file.WriteByte(SPR_END);
  file.WriteByte(0);
  // Playback derives the same number from the size of the opened file, so nothing may be appended
  // after this; the WriteAt calls below only replace bytes already there.
  const long length = file.WrittenLength();
  uint8_t summary[SPR_SUMMARY_SIZE] = {};
  uint32_t key[4];
  const uint32_t check1 = NextSharedRandom() & 0xFFFF;
  if (const Race* race = CurrentRace) {
    BuildSummary(*race, summary);
    MakeReplayKey(reinterpret_cast<const char*>(summary), check1, GetU16(summary + 68), LastSplitForKey(*race),
                  static_cast<uint32_t>(length), key);
  } else {
    MakeReplayKey(reinterpret_cast<const char*>(summary), check1, 0, 0, static_cast<uint32_t>(length), key);
  }
  FinishReplayPlayers(recorder.section, check1, key);
  file.WriteAt(SPR_SUMMARY_OFFSET, summary, SPR_SUMMARY_SIZE);
  file.WriteAt(SPR_PLAYER_SECTION_OFFSET, recorder.section.data(), static_cast<int>(recorder.section.size()));
  file.Close();
  recorder.section.clear();
  recorder.state = SPR_RECORDER_FINISHED;
}

// Joins player, track, car code and time with underscores, such as Ann_TRK_CAR_time, leaving out a
// car or time it cannot find. Without a race the name is empty.
void DefaultSprName(char* out, size_t size) {
  out[0] = 0;
  const Race* race = CurrentRace;
  if (!race) return;
  const RacePlayer* player = SummaryPlayer(*race);
  char name[PLAYER_NAME_SIZE + 1] = {};
  if (player) {
    memcpy(name, player->info.name, PLAYER_NAME_SIZE);
    StripColourCodes(name, name, PLAYER_NAME_SIZE);
    name[PLAYER_NAME_SIZE] = 0;
  }
  char track[16];
  WorldFormatCurrentTrack(track, sizeof track);
  snprintf(out, size, "%s_%s", name, track);
  if (player) {
    const int model = FindCarName(player->carData.carName);
    // A name missing from the car names is tried as a car code; either result indexes CarCodes,
    // and a negative one drops the part.
    const int code = model >= 0 ? model : FindCarCode(player->carData.carName);
    if (code >= 0) snprintf(out + strlen(out), size - strlen(out), "_%s", CarCodes[code]);
  }
  const int splits = race->bestValidSplitCount;
  // The range check guards the index: 3 splits take the time at index 2, and 0 or 5 fall through
  // to the car's result text.
  if (race->bestValidLap > 0 && splits >= 1 && splits <= 4) {
    char time[16];
    FormatReplayTime(time, sizeof time, race->bestValidTimes[splits - 1]);
    snprintf(out + strlen(out), size - strlen(out), "_%s", time);
  } else if (player && player->car && player->car->resultText[0]) {
    snprintf(out + strlen(out), size - strlen(out), "_%.31s", player->car->resultText);
  }
}

bool SaveSpReplay() {
  char name[256];
  DefaultSprName(name, sizeof name);
  return RenameTempSpr(name);
}

// On failure the state and last saved name stay as they were, so the call can be repeated with
// another name.
bool RenameTempSpr(const char* name) {
  char chosen[REPLAY_NAME_LIMIT + 16];
  // The lessons keep their replays without a word.
  if (!KeepTempReplay("spr", "temp_spr", "spr", name, LessonPhase == 0 ? TX_3a_savedspr : nullptr, TX_3a_nornmspr,
                      chosen, sizeof chosen)) {
    return false;
  }
  snprintf(recorder.lastSaved, sizeof recorder.lastSaved, "%s", chosen);
  if (recorder.state == SPR_RECORDER_FINISHED) recorder.state = SPR_RECORDER_OFF;
  return true;
}

const char* LastSprName() { return recorder.lastSaved; }

}  // namespace qov
