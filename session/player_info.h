// Who drives a race player and what is driven: the 64-byte player
// information and the 204-byte car data. Both travel to the other programs
// of a multiplayer game (player info packet 4, car data packet 5), into
// replays and into race setup files, so their bytes are fixed; in memory
// they are plain records, packed and unpacked field by field. The chat
// packet (type 1) travels in the same packet stream.
#pragma once
#include <cstddef>
#include <cstdint>

#include "car/car_setup.h"
#include "graphics/car_colours.h"
#include "net/game_packets.h"

namespace qov {

struct AiNameRecord;
struct RacePlayer;

// Kinds of player. The sender always writes a local kind; the receiver
// turns it into the remote one.
enum PlayerKind : uint8_t {
  PLAYER_LOCAL = 0,     // a human at this program
  PLAYER_REMOTE = 1,    // a human at another program
  PLAYER_LOCAL_AI = 2,  // an AI driven by this program
  PLAYER_REMOTE_AI = 3, // an AI driven by another program
};

// Bits of the player flags word besides the control bits of the player
// profile (PlayerControlFlag, core/player_profile.h).
enum PlayerFlag : uint16_t {
  PF_DRIVER_LEFT = 0x0001,      // the driver sits on the left
  PF_WAITING_FOR_CAR = 0x0100,  // joined by a game packet, its car not added yet
  PF_STEER_KB_0 = 0x0400,       // keyboard steering style ("Control Type " 0)
  PF_STEER_KB_1 = 0x0800,
  PF_STEER_KB_2 = 0x1000,
};
// An AI always has the throttle cut, the blip, automatic gears and the
// automatic clutch.
constexpr uint16_t PF_AI_CONTROLS = 0x020e;

constexpr int PLAYER_NAME_SIZE = 24;
constexpr int PLAYER_PLATE_SIZE = 8;
constexpr int HELMET_SKIN_SIZE = 16;

struct PlayerInfo {
  char name[PLAYER_NAME_SIZE] = {};    // zero-terminated, colour codes allowed
  char plate[PLAYER_PLATE_SIZE] = {};  // number plate, not terminated
  uint8_t connection = 0;   // connection id of the program the player belongs to
  uint8_t kind = 0;         // PlayerKind
  uint16_t flags = 0;       // PlayerFlag and control bits
  uint8_t driverModel = 0;  // driver body model number
  uint8_t playerId = 0;     // given by the host, unique in the race
  uint8_t gridPlace = 0;    // set at each race start
  uint8_t zero39 = 0;
  uint8_t fuelStart = 0;    // percent of the tank at the start (default 50)
  uint8_t fuelPit = 0;      // percent added at a pit stop (default 50)
  uint8_t tyreLimit = 0;    // percent of wear that calls for new tyres (default 30)
  uint8_t strategy = 0;
  uint32_t helmetSkinTime = 0;  // minutes: last write of data\skins\HEL_<skin>.jpg, 0 "DEFAULT" or absent
  char helmetSkin[HELMET_SKIN_SIZE] = {};  // not always terminated

  static constexpr int SIZE = 64;
  void Pack(uint8_t out[SIZE]) const;
  // Every source of these bytes is outside the program (packets, replays,
  // race setup files): the name is forced to end within its field and the
  // helmet skin name, which becomes a file name, is cleaned.
  void Unpack(const uint8_t in[SIZE]);

  // The local driver: the profile's name, plate and driver model, the
  // control settings, the pit strategy and the helmet skin; kind 0 on this
  // program's connection.
  static void SetLocal(PlayerInfo& info);
  // An AI driver of one of the AI name records, with the last driver model
  // of the given skeleton; kind 2 on this program's connection.
  static void SetAi(PlayerInfo& info, const AiNameRecord& name, int skeleton);
};

// The car a player drives (204 bytes).
constexpr int CAR_NAME_SIZE = 32;
struct CarData {
  uint32_t skinPictureTime = 0;     // minutes: last write of data\skins\<car code>_<colour name>.jpg, 0 "DEFAULT" or absent
  char carName[CAR_NAME_SIZE] = {};  // the car model's full name, zero-padded
  CarColours colours;
  CarSetup setup;

  static constexpr int SIZE = 204;
  static constexpr int SETUP_OFFSET = 84;
  void Pack(uint8_t out[SIZE]) const;
  // As for PlayerInfo: the car name is forced to end and the colour-set
  // name, which names skin files, is cleaned.
  void Unpack(const uint8_t in[SIZE]);
};

// The colour set as its 48 bytes: the 16-byte name, then eight colours of
// red, green, blue and flags.
constexpr int CAR_COLOURS_SIZE = 48;
void PackCarColours(const CarColours& colours, uint8_t out[CAR_COLOURS_SIZE]);
void UnpackCarColours(CarColours& colours, const uint8_t in[CAR_COLOURS_SIZE]);


// Chat packet: type 1, three zero bytes, a text of at most 63 characters
// zero-filled to 64 bytes.
constexpr int CHAT_PACKET_SIZE = 68;
constexpr int CHAT_TEXT_SIZE = 64;
void BuildChatPacket(const char* text, uint8_t out[CHAT_PACKET_SIZE]);
// False for a packet of another type or size; the text always ends.
bool ReadChatPacket(const uint8_t* data, size_t size, char text[CHAT_TEXT_SIZE]);

// Player info packet: type 4, three zero bytes, the 64-byte PlayerInfo.
constexpr int PLAYER_INFO_PACKET_SIZE = 68;
void BuildPlayerInfoPacket(const PlayerInfo& info, uint8_t out[PLAYER_INFO_PACKET_SIZE]);
bool ReadPlayerInfoPacket(const uint8_t* data, size_t size, PlayerInfo& info);

// Car data packet: type 5, player id, two zero bytes, the key word, then
// the 204 bytes of CarData with its set-up block enciphered.
constexpr int CAR_DATA_PACKET_SIZE = 212;
struct CarDataPacket {
  static constexpr int KEY_WORD_OFFSET = 4;
  static constexpr int CAR_DATA_OFFSET = 8;
  static constexpr int SETUP_OFFSET = CAR_DATA_OFFSET + CarData::SETUP_OFFSET;  // 92

  // Fills car data from the local choices: the selected car, its set-up
  // and colours (built-in or from their files), the skin picture time.
  static void SetLocal(CarData& data);
  // The same for the AI of AI name index `aiIndex`: the built-in set-up
  // that suits the track and the AI's own colours, unless the options ask
  // for the player's.
  static void SetForAi(CarData& data, int aiIndex);
  // Packet 5 of a player's stored car data (the host's initial state).
  static void FromPlayer(const RacePlayer& player, uint8_t packet[CAR_DATA_PACKET_SIZE]);
  // Packet 5 of a player id and car data, its set-up block enciphered
  // under the key of `info`.
  static void Build(const PlayerInfo& info, const CarData& data, uint8_t packet[CAR_DATA_PACKET_SIZE]);

  // The set-up block of a packet, enciphered or deciphered in place under
  // the key of the player's info and the packet's key word.
  static void EncipherSetup(const PlayerInfo& info, uint8_t packet[CAR_DATA_PACKET_SIZE]);
  static void DecipherSetup(const PlayerInfo& info, uint8_t packet[CAR_DATA_PACKET_SIZE]);
  // The 128-bit key of the set-up block.
  static void MakeKey(const PlayerInfo& info, uint32_t keyWord, uint32_t key[4]);
};

// Fills the player's car data (local choices for a local human, the AI's
// of AI name index `aiIndex` otherwise), queues its packet 5, marks it sent
// and runs the network step at once.
void SendCarData(RacePlayer& player, int aiIndex);

}  // namespace qov
