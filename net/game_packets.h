// The one numbering of game packet types, the frame block they travel in,
// and the dispatcher that plays one user's block. Every change that all
// computers must apply at the same frame travels as a game packet inside
// the block of the frame in which it was queued; every computer plays the
// blocks of every user, frame by frame, through ProcessGamePackets, and so
// does the multiplayer replay.
//
// The dispatcher sits below the subsystems whose packets it delivers: each
// registers its handlers (RegisterGamePacketHandler), so the network code
// knows nothing of races, cars or worlds. Before a handler runs the
// dispatcher has checked what the packet may claim: its length (each type
// has one size), who may send it (types only the host decides are dropped
// from a guest's block; a player a guest names must be one of that guest's
// own), and its fixed texts end within their fields. The checks depend on
// shared state alone, so every computer drops the same packets.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qov {

enum GamePacketType : uint8_t {
  MPT_CHAT = 1,
  MPT_WEAR = 2,
  MPT_JOIN_RACE = 3,
  MPT_PLAYER = 4,
  MPT_CAR = 5,
  MPT_NAME = 6,
  MPT_CONNECTION = 7,
  MPT_CHANGE_PLAYER = 8,
  MPT_SWAP_SIDE = 9,
  MPT_TRACK = 10,
  MPT_REMOVE_PLAYER = 11,
  MPT_FRAME_DELAY = 12,
  MPT_USER_STAT = 13,
  MPT_READY = 14,
  MPT_GRID_ORDER = 15,
  MPT_RACE_REQUEST = 17,
  MPT_PIT = 18,
  MPT_GAME_STATE = 19,
  MPT_NEW_USER = 20,
  MPT_VOTE = 21,
  MPT_STATE_REQUEST = 22,
  MPT_TRACK_LOADED = 23,
  MPT_NEW_USER_REQUEST = 24,
  MPT_BYE = 25,
  MPT_PLAYER_FLAGS = 26,
  MPT_QUALIFY_TIME = 27,
  MPT_LAPS = 28,
  MPT_WIND = 29,
  MPT_HORN = 30,
  MPT_FLASH = 31,
  MPT_GUEST_CONNECTING = 32,
  MPT_GUEST_FAILED = 33,
  MPT_CLOCK = 34,
  MPT_SETUP_SENT = 35,
  MPT_SYNC_CHECK = 36,
  MPT_VOTE_STATE = 37,
  MPT_SPLIT = 38,
  MPT_LAP = 39,
  MPT_WORLD_STATE = 40,
  MPT_WORLD_STATE_REQUEST = 41,
  MPT_PPS = 42,
  MPT_SYSTEM_MESSAGE = 43,
  MPT_USE_TCP = 44,
  MPT_LAYOUT_EDIT = 45,
  MPT_LAYOUT_BLOCK = 46,
  MPT_SYNC_REPLY = 47,
  MPT_STATS_REQUEST = 48,
  MPT_RESULT = 49,
  MPT_TIME_ADD = 50,
  MPT_LAPS_STEP = 52,
  MPT_ALLOWED_CARS = 53,
  MPT_HOST_FLAGS = 54,
  MPT_SKIN_INFO = 55,
  MPT_PLAYER_INFO = 56,
  MPT_CAR_EVENTS = 57,
  MPT_DAMAGE = 58,
  MPT_RESULTS = 59,
  MPT_PIT_STOP = 60,
  MPT_LEAVE = 63,
  MPT_BLOCK_MESSAGES = 64,
  MPT_SKIN_MISSING = 65,
  MPT_PENALTY = 66,
  MPT_CAR_SETTINGS = 67,
  MPT_WRONG_WAY = 68,
  MPT_CAR_ADJUST = 69,
  MPT_CAR_FLAGS = 70,
  MPT_TAKE_OVER = 71,
  MPT_HOST_OPTIONS = 72,
  MPT_RACE_CONTROL_MESSAGE = 73,
};
constexpr int MPT_LAST = 73;

// How a type travels and what a sender may claim with it.
enum PacketTransport : uint8_t { IN_BLOCK = 1, AS_CONTROL = 2, IN_INITIAL_STATE = 4, IN_HANDSHAKE = 8 };
enum PacketSender : uint8_t {
  SENT_BY_ANYONE = 0,     // about the sending user himself, or harmless
  SENT_BY_HOST = 1,       // only the host decides it: dropped from a guest's block
  OWN_PLAYER_AT_1 = 2,    // byte 1 names a player, who must be the sender's
  OWN_USER_AT_1 = 3,      // byte 1 names a user by UCID, who must be the sender
  OWN_PLAYER_INFO = 4,    // a player record whose connection byte must be the sender
};
struct GamePacketSpec {
  uint8_t size;       // bytes of the whole packet, type byte included; 0: no such type
  uint8_t transport;  // PacketTransport bits
  uint8_t sender;     // PacketSender of a block packet
  uint8_t dirty;      // the state check waits after it
  const char* refusedWhileJoining;  // the action word while a guest joins; null: not refused
  uint8_t textAt, textSize;         // a fixed text forced to end (size 0: none)
  uint8_t text2At, text2Size;
};
// The size, sender and field rules of a type (all zero for numbers
// without a packet).
const GamePacketSpec& PacketSpec(int type);

// The outgoing block of this frame: [L][0][frame u16][timing u16] then
// [n][packet] entries; never more than 253 bytes.
constexpr int PACKET_BLOCK_LIMIT = 253;
constexpr int PACKET_BLOCK_HEADER = 6;
struct PacketBlock {
  uint8_t bytes[PACKET_BLOCK_LIMIT + 1] = {};
  int fill = PACKET_BLOCK_HEADER;  // offset of the next free byte
  void Clear() { fill = PACKET_BLOCK_HEADER; }
  int PacketBytes() const { return fill - PACKET_BLOCK_HEADER; }
  const uint8_t* Packets() const { return bytes + PACKET_BLOCK_HEADER; }
};
extern PacketBlock OutgoingBlock;

// Appends [length][packet] to this frame's block (nothing while a replay
// plays); a packet that does not fit sends the block at once. The
// network's own path of QueueGamePacket (net/net_services.h).
void QueueGamePacket(const uint8_t* data, size_t length);
void AddToOutgoingBlock(const uint8_t* data, size_t length);

// A handler takes one packet of the block of `user` (the sending user's
// index) after the checks above; `packet` may be changed in place.
using GamePacketHandler = void (*)(int user, uint8_t* packet, int length);
void RegisterGamePacketHandler(int type, GamePacketHandler handler);
GamePacketHandler RegisteredGamePacketHandler(int type);

// Plays one user's block: [n][packet] entries until the length is used up.
// An entry whose length breaks the block, a type that is not a block type,
// a packet of the wrong size or one the sender may not send is skipped.
void ProcessGamePackets(int user, const uint8_t* packets, size_t length);
// The checks alone: true when `user` may send this packet in a block.
bool AcceptGamePacket(int user, const uint8_t* packet, int length);

// Who owns a race player (its connection byte), -1 when no player has the
// id: the race registers it.
using PlayerOwnerFunction = int (*)(int playerId);
void SetPlayerOwnerFunction(PlayerOwnerFunction function);
PlayerOwnerFunction GetPlayerOwnerFunction();
int PlayerOwner(int playerId);

// Every packet the dispatcher skipped, for the tests that show a refusal.
extern uint32_t RefusedGamePackets;

}  // namespace qov
