/*
 * Turns player and car records into fixed byte layouts and back, and fills the player record of a
 * local human or an AI. Pack and Unpack mirror each other offset by offset, so a change to one
 * needs the same change in the other. Unpack also repairs the texts it reads, while Pack writes
 * the fields as they stand. The packet functions put a four-byte header, its first byte the type,
 * before these bytes and check type and size before reading. SetLocal and SetAi start from a blank
 * record, let SetCommon fill the shared part from the global settings, then add their own fields.
 */
#include "session/player_info.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "ai/ai.h"
#include "core/config.h"
#include "core/data_file.h"
#include "core/little_endian.h"
#include "core/player_profile.h"
#include "graphics/gfx_services.h"
#include "world/human_model_system.h"
#include "net/net_services.h"
#include "platform/files.h"

namespace qov {

namespace {

// A fixed text field that becomes part of a file name: at most `n`
// characters, cleaned of everything that could lead outside its folder,
// zero-padded again. A full field keeps its n characters unterminated.
void CleanNameField(char* field, int n) {
  // Holds n characters and a terminator, so n may be at most 31; both callers pass 16-byte fields.
  char text[32];
  int length = 0;
  while (length < n && field[length]) ++length;
  memcpy(text, field, static_cast<size_t>(length));
  text[length] = 0;
  CleanOutsideName(text);
  // Cleared first, so that no tail of the old text stays behind a shorter cleaned one.
  memset(field, 0, static_cast<size_t>(n));
  memcpy(field, text, strlen(text));
}

}  // namespace

// ---- PlayerInfo ----

void PlayerInfo::Pack(uint8_t out[SIZE]) const {
  // The fields fill the 64 bytes without a gap: the name ends at 24, the plate at 32, the single
  // bytes and flags at 44, the time at 48.
  memcpy(out, name, PLAYER_NAME_SIZE);
  memcpy(out + 24, plate, PLAYER_PLATE_SIZE);
  out[32] = connection;
  out[33] = kind;
  PutU16(out + 34, flags);
  out[36] = driverModel;
  out[37] = playerId;
  out[38] = gridPlace;
  out[39] = zero39;
  out[40] = fuelStart;
  out[41] = fuelPit;
  out[42] = tyreLimit;
  out[43] = strategy;
  PutU32(out + 44, helmetSkinTime);
  memcpy(out + 48, helmetSkin, HELMET_SKIN_SIZE);
}

void PlayerInfo::Unpack(const uint8_t in[SIZE]) {
  memcpy(name, in, PLAYER_NAME_SIZE);
  name[PLAYER_NAME_SIZE - 1] = 0;
  memcpy(plate, in + 24, PLAYER_PLATE_SIZE);
  connection = in[32];
  kind = in[33];
  flags = GetU16(in + 34);
  driverModel = in[36];
  playerId = in[37];
  gridPlace = in[38];
  zero39 = in[39];
  fuelStart = in[40];
  fuelPit = in[41];
  tyreLimit = in[42];
  strategy = in[43];
  helmetSkinTime = GetU32(in + 44);
  memcpy(helmetSkin, in + 48, HELMET_SKIN_SIZE);
  // Must follow the copy, as it works on the field in place.
  CleanNameField(helmetSkin, HELMET_SKIN_SIZE);
}

namespace {

// What the local driver and an AI share: the driver position, this
// program's connection, the pit strategy and the helmet skin.
void SetCommon(PlayerInfo& info) {
  if (PlayerProfile.driverPosition) info.flags |= PF_DRIVER_LEFT;
  info.connection = static_cast<uint8_t>(OwnConnectionId);
  info.fuelStart = PitStrategy.fuelStart;
  info.fuelPit = PitStrategy.fuelPit;
  info.tyreLimit = PitStrategy.tyreLimit;
  info.strategy = PitStrategy.strategy;
  char skin[HELMET_SKIN_SIZE + 1];
  memcpy(skin, PlayerProfile.helmetSkin, HELMET_SKIN_SIZE);
  skin[HELMET_SKIN_SIZE] = 0;
  CleanOutsideName(skin);
  // Copies no terminator: the rest of the field is zero only because both callers blank the record
  // first. A 16-character skin fills it completely.
  memcpy(info.helmetSkin, skin, strlen(skin));
  info.helmetSkinTime = 0;
  // The comparison ignores case, so "default" also keeps the time at 0.
  if (skin[0] && strcasecmp(skin, "DEFAULT") != 0) {
    char path[64];
    snprintf(path, sizeof path, "data\\skins\\%s_%s.jpg", HELMET_CODE, skin);
    info.helmetSkinTime = FileTimeMinutes(path);
  }
}

}  // namespace

void PlayerInfo::SetLocal(PlayerInfo& info) {
  info = PlayerInfo();
  info.kind = PLAYER_LOCAL;
  SetCommon(info);
  info.flags = static_cast<uint16_t>(info.flags | GetPlayerControlFlags());
  // The style picks one bit by shifting: SteerKb 2 gives 0x0400 << 2 = 0x1000, PF_STEER_KB_2. The
  // range check keeps other values from setting bits outside the three styles.
  if (ControlType == 0 && SteerKb >= 0 && SteerKb <= 2) info.flags = static_cast<uint16_t>(info.flags | (PF_STEER_KB_0 << SteerKb));
  memcpy(info.name, PlayerProfile.name.name, PLAYER_NAME_SIZE);
  info.name[PLAYER_NAME_SIZE - 1] = 0;
  memcpy(info.plate, PlayerProfile.name.plate, PLAYER_PLATE_SIZE);
  info.driverModel = static_cast<uint8_t>(PlayerProfile.driverModel);
}

void PlayerInfo::SetAi(PlayerInfo& info, const AiNameRecord& record, int skeleton) {
  info = PlayerInfo();
  info.kind = PLAYER_LOCAL_AI;
  SetCommon(info);
  info.flags |= PF_AI_CONTROLS;
  memcpy(info.name, record.name, PLAYER_NAME_SIZE);
  info.name[PLAYER_NAME_SIZE - 1] = 0;
  memcpy(info.plate, record.plate, PLAYER_PLATE_SIZE);
  info.driverModel = static_cast<uint8_t>(HumanModelSystem::LastModelWithSkeleton(skeleton));
}

// ---- CarData ----

void PackCarColours(const CarColours& colours, uint8_t out[CAR_COLOURS_SIZE]) {
  memcpy(out, colours.name, sizeof colours.name);
  for (int i = 0; i < 8; ++i) {
    const Colour& c = colours.colours[i];
    // Colour 7 starts at 16 + 28 = 44 and ends the block at 48.
    uint8_t* p = out + 16 + 4 * i;
    p[0] = c.red;
    p[1] = c.green;
    p[2] = c.blue;
    p[3] = c.flags;
  }
}

void UnpackCarColours(CarColours& colours, const uint8_t in[CAR_COLOURS_SIZE]) {
  // The name may fill its field without a terminator; CarData::Unpack cleans it after this call.
  memcpy(colours.name, in, sizeof colours.name);
  for (int i = 0; i < 8; ++i) {
    Colour& c = colours.colours[i];
    const uint8_t* p = in + 16 + 4 * i;
    c.red = p[0];
    c.green = p[1];
    c.blue = p[2];
    c.flags = p[3];
  }
}

void CarData::Pack(uint8_t out[SIZE]) const {
  PutU32(out, skinPictureTime);
  memcpy(out + 4, carName, CAR_NAME_SIZE);
  // Four bytes of time and 32 of name put the colours at 36; their 48 bytes end at 84, which is
  // SETUP_OFFSET.
  PackCarColours(colours, out + 36);
  setup.Pack(out + SETUP_OFFSET);
}

void CarData::Unpack(const uint8_t in[SIZE]) {
  skinPictureTime = GetU32(in);
  memcpy(carName, in + 4, CAR_NAME_SIZE);
  carName[CAR_NAME_SIZE - 1] = 0;
  UnpackCarColours(colours, in + 36);
  CleanNameField(colours.name, static_cast<int>(sizeof colours.name));
  setup.Unpack(in + SETUP_OFFSET);
  // Every set-up a program of the game could have chosen is already
  // within its ranges; a value outside them (or not a number) was never
  // chosen in a car and must not reach the physics.
  setup.Validate();
}

// ---- Packets 1 and 4 ----

void BuildChatPacket(const char* text, uint8_t out[CHAT_PACKET_SIZE]) {
  memset(out, 0, CHAT_PACKET_SIZE);
  out[0] = MPT_CHAT;
  // At most 63 characters are copied, the last to byte 66, so byte 67 stays zero and ends the
  // text. A null text gives an empty message.
  for (int i = 0; text && i < CHAT_TEXT_SIZE - 1 && text[i]; ++i) out[4 + i] = static_cast<uint8_t>(text[i]);
}

bool ReadChatPacket(const uint8_t* data, size_t size, char text[CHAT_TEXT_SIZE]) {
  // Emptied before the checks, so a refused packet leaves an empty string.
  text[0] = 0;
  if (!data || size != CHAT_PACKET_SIZE || data[0] != MPT_CHAT) return false;
  memcpy(text, data + 4, CHAT_TEXT_SIZE);
  text[CHAT_TEXT_SIZE - 1] = 0;
  return true;
}

void BuildPlayerInfoPacket(const PlayerInfo& info, uint8_t out[PLAYER_INFO_PACKET_SIZE]) {
  // Only the header needs clearing, since Pack writes all 64 bytes after it.
  memset(out, 0, 4);
  out[0] = MPT_PLAYER;
  info.Pack(out + 4);
}

bool ReadPlayerInfoPacket(const uint8_t* data, size_t size, PlayerInfo& info) {
  // The size is compared before the type byte is read, so an empty packet is refused unread; a
  // refusal leaves info unchanged.
  if (!data || size != PLAYER_INFO_PACKET_SIZE || data[0] != MPT_PLAYER) return false;
  info.Unpack(data + 4);
  return true;
}

}  // namespace qov
