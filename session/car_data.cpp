// A player's car data: filled from the local choices or an AI's, sent to
// the other programs in packet 5 with its set-up block enciphered, taken
// back from received packets, and fed into the game-state check.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "ai/ai.h"
#include "car/car.h"
#include "car/car_definition.h"
#include "core/car_tables.h"
#include "core/config.h"
#include "core/crc_tea.h"
#include "core/data_file.h"
#include "core/little_endian.h"
#include "net/net_services.h"
#include "platform/files.h"
#include "session/race.h"
#include "session/replay_blocks.h"
#include "ui/message_lines.h"
#include "ui/text_helpers.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

// ---- The set-up block's cipher ----

void CarDataPacket::MakeKey(const PlayerInfo& info, uint32_t keyWord, uint32_t key[4]) {
  // Not a secret: every input travels in clear with the packet or the
  // player's info, so any program that knows the player reads the block.
  // It only keeps the set-up from being read off the wire at a glance.
  // Programs of a game and replays rely on exactly these words. The name
  // is taken to its end within 23 characters (the receiver cuts it there),
  // and the waiting-for-car bit is left out: the receiver sets it alone.
  uint32_t nameWord = 0;
  for (int i = 0; i < PLAYER_NAME_SIZE - 1 && info.name[i]; ++i) {
    nameWord = Crc32AddByte(nameWord, static_cast<uint8_t>(info.name[i]));
  }
  uint32_t flags = info.flags & ~static_cast<uint32_t>(PF_WAITING_FOR_CAR);
  key[0] = nameWord;
  key[1] = flags | static_cast<uint32_t>(info.playerId) << 16 | static_cast<uint32_t>(info.driverModel) << 24;
  key[2] = keyWord;
  key[3] = nameWord ^ 0x9E3779B9u;
}

namespace {

enum class Cipher { Encipher, Decipher };

// The 120 bytes as replay player blocks encipher theirs.
void RunSetupCipher(const PlayerInfo& info, uint8_t packet[CAR_DATA_PACKET_SIZE], Cipher way) {
  uint32_t key[4];
  CarDataPacket::MakeKey(info, GetU32(packet + CarDataPacket::KEY_WORD_OFFSET), key);
  uint8_t* setup = packet + CarDataPacket::SETUP_OFFSET;
  if (way == Cipher::Encipher) {
    EncipherSetupBytes(setup, key);
  } else {
    DecipherSetupBytes(setup, key);
  }
}

}  // namespace

void CarDataPacket::EncipherSetup(const PlayerInfo& info, uint8_t packet[CAR_DATA_PACKET_SIZE]) {
  RunSetupCipher(info, packet, Cipher::Encipher);
}

void CarDataPacket::DecipherSetup(const PlayerInfo& info, uint8_t packet[CAR_DATA_PACKET_SIZE]) {
  RunSetupCipher(info, packet, Cipher::Decipher);
}

void CarDataPacket::Build(const PlayerInfo& info, const CarData& data, uint8_t packet[CAR_DATA_PACKET_SIZE]) {
  memset(packet, 0, CAR_DATA_OFFSET);
  packet[0] = MPT_CAR;
  packet[1] = info.playerId;
  data.Pack(packet + CAR_DATA_OFFSET);
  EncipherSetup(info, packet);
}

void CarDataPacket::FromPlayer(const RacePlayer& player, uint8_t packet[CAR_DATA_PACKET_SIZE]) {
  Build(player.info, player.carData, packet);
}

void RacePlayer::ReceiveCarData(const uint8_t packet[CAR_DATA_PACKET_SIZE]) {
  uint8_t plain[CAR_DATA_PACKET_SIZE];
  memcpy(plain, packet, sizeof plain);
  CarDataPacket::DecipherSetup(info, plain);
  carData.Unpack(plain + CarDataPacket::CAR_DATA_OFFSET);
}

// ---- Filling car data from the local choices ----

namespace {

// The text of a fixed field of up to 16 characters.
void NameText(char out[17], const char* field) {
  memcpy(out, field, 16);
  out[16] = 0;
}

// The car table index of "Selected Car " (its name, or its code), -1 for
// a car outside the table.
int SelectedCarIndex() {
  int car = FindCarName(SelectedCar);
  return car >= 0 ? car : FindCarCode(SelectedCar);
}

// data\settings\<car code>_<name>.<extension> of a chosen file name.
void SettingsPath(char* path, size_t size, int car, const char* nameField, const char* extension) {
  char name[17];
  NameText(name, nameField);
  CleanOutsideName(name);
  snprintf(path, size, "data\\settings\\%s_%s.%s", CarCodes[car], name, extension);
}

// The chosen set-up and colours, from their files unless built-in
// ones are chosen. A file that cannot be read leaves a cleared record and
// chooses the first built-in one instead.
void LoadChosenSetup(CarData& data, int car) {
  data.setup = CarSetup();
  if (SetupIndex != -1 || car < 0) return;
  char path[96];
  SettingsPath(path, sizeof path, car, SetupName, "set");
  if (data.setup.Load(path)) return;
  data.setup = CarSetup();
  SetupIndex = 0;
  memset(SetupName, 0, sizeof SetupName);
  ShowErrorMessage("Could not load settings - using default");
}

void LoadChosenColours(CarData& data, int car) {
  data.colours = CarColours();
  if (ColoursIndex != -1 || car < 0) return;
  char path[96];
  SettingsPath(path, sizeof path, car, ColoursName, "col");
  if (CarColours::Load(data.colours, path, nullptr)) return;
  data.colours = CarColours();
  ColoursIndex = 0;
  memset(ColoursName, 0, sizeof ColoursName);
  ShowErrorMessage("Could not load colours - using default");
}

// A built-in set-up or colour set, from the car definition's
// header. A definition always holds a set-up; one without colour sets
// leaves the colours cleared.
void CopyBuiltIns(CarData& data, int car) {
  if ((SetupIndex == -1 && ColoursIndex == -1) || car < 0) return;
  Car scratch;
  CarLoadRequest request;
  request.car = CarCodes[car];
  request.headerOnly = true;
  if (!CarDefinition::Load(scratch, request)) return;
  if (SetupIndex != -1 && !scratch.setups.empty()) {
    size_t i = SetupIndex >= 0 && static_cast<size_t>(SetupIndex) < scratch.setups.size() ? static_cast<size_t>(SetupIndex) : 0;
    data.setup = scratch.setups[i].setup;
  }
  if (ColoursIndex != -1 && !scratch.colourSets.empty()) {
    const size_t n = scratch.colourSets.size();
    const size_t i = static_cast<size_t>(ColoursIndex < 0 ? 0 : ColoursIndex) % n;
    data.colours = scratch.colourSets[i];
  }
}

// When the car's skin picture was last written.
uint32_t SkinPictureTime(const CarData& data, int car) {
  char name[17];
  NameText(name, data.colours.name);
  CleanOutsideName(name);
  if (car < 0 || !name[0] || strcasecmp(name, "DEFAULT") == 0) return 0;
  char path[96];
  snprintf(path, sizeof path, "data\\skins\\%s_%s.jpg", CarCodes[car], name);
  return FileTimeMinutes(path);
}

}  // namespace

void CarDataPacket::SetLocal(CarData& data) {
  data = CarData();
  const int car = SelectedCarIndex();
  CopyStringPadded(data.carName, car >= 0 ? CarNames[car] : SelectedCar, CAR_NAME_SIZE);
  LoadChosenSetup(data, car);
  LoadChosenColours(data, car);
  CopyBuiltIns(data, car);
  data.skinPictureTime = SkinPictureTime(data, car);
}

void CarDataPacket::SetForAi(CarData& data, int aiIndex) {
  const int savedSetupIndex = SetupIndex, savedColoursIndex = ColoursIndex;
  char savedSetupName[sizeof SetupName], savedColoursName[sizeof ColoursName];
  memcpy(savedSetupName, SetupName, sizeof SetupName);
  memcpy(savedColoursName, ColoursName, sizeof ColoursName);

  // Rough tracks get the second built-in set-up.
  if (!AiUsePlySetup) SetupIndex = CurrentWorld && CurrentWorld->HasLowRoadShare() ? 1 : 0;
  const int index = aiIndex >= 0 && aiIndex < AI_NAME_COUNT ? aiIndex : 0;
  char aiName[AI_NAME_SIZE + 1];
  memcpy(aiName, AiNameTable[index].name, AI_NAME_SIZE);
  aiName[AI_NAME_SIZE] = 0;
  CleanOutsideName(aiName);
  const int car = SelectedCarIndex();
  char path[96] = {};
  if (car >= 0 && aiName[0] && strlen(aiName) < 16) {
    SettingsPath(path, sizeof path, car, aiName, "col");
  }
  if (path[0] && FileExists(path)) {
    ColoursIndex = -1;
    CopyStringPadded(ColoursName, aiName, sizeof ColoursName);
  } else if (!AiUsePlyColours) {
    ColoursIndex = aiIndex;
  }
  SetLocal(data);

  SetupIndex = savedSetupIndex;
  ColoursIndex = savedColoursIndex;
  memcpy(SetupName, savedSetupName, sizeof SetupName);
  memcpy(ColoursName, savedColoursName, sizeof ColoursName);
}

void SendCarData(RacePlayer& player, int aiIndex) {
  if (player.info.kind == PLAYER_LOCAL) {
    CarDataPacket::SetLocal(player.carData);
  } else {
    CarDataPacket::SetForAi(player.carData, aiIndex);
  }
  uint8_t packet[CAR_DATA_PACKET_SIZE];
  CarDataPacket::FromPlayer(player, packet);
  player.carDataSent = 1;
  QueueGamePacket(packet, sizeof packet);
  UpdateNetwork();
}

// ---- The game-state check ----

void RacePlayer::AddToStateCheck(uint32_t& playerWord, uint32_t& colourWord, uint32_t& setupWord) const {
  char name[PLAYER_NAME_SIZE + 1];
  memcpy(name, info.name, PLAYER_NAME_SIZE);
  name[PLAYER_NAME_SIZE] = 0;
  playerWord = Crc32AddString(playerWord, name);
  playerWord = Crc32AddByte(playerWord, info.connection);
  playerWord = Crc32AddWord(playerWord, info.flags);
  playerWord = Crc32AddByte(playerWord, info.driverModel);
  playerWord = Crc32AddByte(playerWord, info.playerId);
  playerWord = Crc32AddByte(playerWord, info.gridPlace);
  playerWord = Crc32AddBytes(playerWord, carData.carName, CAR_NAME_SIZE);
  uint8_t colours[CAR_COLOURS_SIZE];
  PackCarColours(carData.colours, colours);
  colourWord = Crc32AddBytes(colourWord, colours, sizeof colours);
  uint8_t setup[CAR_SETUP_SIZE];
  carData.setup.Pack(setup);
  setupWord = Crc32AddBytes(setupWord, setup, sizeof setup);
}

}  // namespace qov
