/*
 * Checks and plays the packets of one user's block, and gathers this computer's own packets for
 * its next one. One table, indexed by type, holds what each packet may look like and who may send
 * it; a second holds the function that plays it. ProcessGamePackets walks a block entry by entry
 * through both, so a packet reaches its handler after passing the table's checks.
 * AddToOutgoingBlock writes the same entry form into OutgoingBlock, which UpdateNetwork sends and
 * files as a frame.
 */
#include "net/game_packets.h"

#include <cstdio>
#include <cstring>

#include "graphics/colours.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"

namespace qov {

PacketBlock OutgoingBlock;
// Goes up once for each packet that fails the checks and once for a broken entry that ends a
// block. Packets dropped because a guest is joining are not counted.
uint32_t RefusedGamePackets = 0;

namespace {

constexpr uint8_t B = IN_BLOCK, C = AS_CONTROL, I = IN_INITIAL_STATE, H = IN_HANDSHAKE;
constexpr uint8_t ANY = SENT_BY_ANYONE, HOST = SENT_BY_HOST, PLAYER = OWN_PLAYER_AT_1, USER = OWN_USER_AT_1,
                  INFO = OWN_PLAYER_INFO;

// Action words of the refusal while a guest joins.
constexpr const char* UPDATE_PLAYER = "update player";
constexpr const char* CHANGE_NAME = "change name";
constexpr const char* CHANGE_PLAYER = "change player";
constexpr const char* SWAP_SIDE = "swap side";
constexpr const char* CHANGE_TRACK = "change track";
constexpr const char* REMOVE_PLAYER = "remove player";
constexpr const char* SET_READY = "set ready";
constexpr const char* PIT = "pit";
constexpr const char* CHANGE_QUALIFYING = "change qualifying time";
constexpr const char* CHANGE_LAPS = "change laps";
constexpr const char* CHANGE_WIND = "change wind";
constexpr const char* CHANGE_INFO = "change info";
// Types 12 and 42 are ignored while a guest joins, without a word.
constexpr const char* SILENT = "";

// The type stands beside its rules, so rows need no order and unused numbers need no row.
struct Row {
  uint8_t type;
  GamePacketSpec spec;
};

// size, transport, sender, dirty, refused while joining, text, second text
constexpr Row ROWS[] = {
    {MPT_CHAT, {68, C, ANY, 0, nullptr, 0, 0, 0, 0}},
    {MPT_WEAR, {52, B | I, PLAYER, 0, nullptr, 0, 0, 0, 0}},
    {MPT_JOIN_RACE, {68, C, ANY, 0, nullptr, 0, 0, 0, 0}},
    {MPT_PLAYER, {68, B | I, INFO, 1, UPDATE_PLAYER, 0, 0, 0, 0}},
    {MPT_CAR, {212, B | I, PLAYER, 1, nullptr, 0, 0, 0, 0}},
    {MPT_NAME, {36, B, ANY, 1, CHANGE_NAME, 4, 24, 0, 0}},
    {MPT_CONNECTION, {60, I, ANY, 0, nullptr, 0, 0, 0, 0}},
    {MPT_CHANGE_PLAYER, {4, B, PLAYER, 0, CHANGE_PLAYER, 0, 0, 0, 0}},
    {MPT_SWAP_SIDE, {4, B, ANY, 0, SWAP_SIDE, 0, 0, 0, 0}},
    {MPT_TRACK, {36, C | B, HOST, 1, CHANGE_TRACK, 4, 32, 0, 0}},
    {MPT_REMOVE_PLAYER, {4, B, HOST, 1, REMOVE_PLAYER, 0, 0, 0, 0}},
    {MPT_FRAME_DELAY, {4, B, HOST, 0, SILENT, 0, 0, 0, 0}},
    {MPT_USER_STAT, {4, B, ANY, 0, nullptr, 0, 0, 0, 0}},
    {MPT_READY, {4, B, ANY, 1, SET_READY, 0, 0, 0, 0}},
    {MPT_GRID_ORDER, {28, B, HOST, 0, nullptr, 0, 0, 0, 0}},
    {MPT_RACE_REQUEST, {4, B, ANY, 0, nullptr, 0, 0, 0, 0}},
    {MPT_PIT, {4, B, ANY, 1, PIT, 0, 0, 0, 0}},
    {MPT_GAME_STATE, {16, I, ANY, 0, nullptr, 0, 0, 0, 0}},
    {MPT_NEW_USER, {60, B, HOST, 1, nullptr, 4, 32, 36, 24}},
    {MPT_VOTE, {8, C, ANY, 0, nullptr, 0, 0, 0, 0}},
    {MPT_STATE_REQUEST, {4, H, ANY, 0, nullptr, 0, 0, 0, 0}},
    {MPT_TRACK_LOADED, {4, C | B, HOST, 1, nullptr, 0, 0, 0, 0}},
    {MPT_NEW_USER_REQUEST, {36, H, ANY, 0, nullptr, 0, 0, 0, 0}},
    {MPT_BYE, {4, C, ANY, 0, nullptr, 0, 0, 0, 0}},
    {MPT_PLAYER_FLAGS, {4, B, PLAYER, 0, nullptr, 0, 0, 0, 0}},
    {MPT_QUALIFY_TIME, {4, B, HOST, 1, CHANGE_QUALIFYING, 0, 0, 0, 0}},
    {MPT_LAPS, {4, B, HOST, 1, CHANGE_LAPS, 0, 0, 0, 0}},
    {MPT_WIND, {4, B, HOST, 1, CHANGE_WIND, 0, 0, 0, 0}},
    {MPT_HORN, {4, B, ANY, 0, nullptr, 0, 0, 0, 0}},
    {MPT_FLASH, {4, B, ANY, 0, nullptr, 0, 0, 0, 0}},
    {MPT_GUEST_CONNECTING, {8, B, HOST, 1, nullptr, 0, 0, 0, 0}},
    {MPT_GUEST_FAILED, {8, B, HOST, 1, nullptr, 0, 0, 0, 0}},
    {MPT_CLOCK, {12, C, ANY, 0, nullptr, 0, 0, 0, 0}},
    {MPT_SETUP_SENT, {4, B, ANY, 0, nullptr, 0, 0, 0, 0}},
    {MPT_SYNC_CHECK, {8, B, HOST, 0, nullptr, 0, 0, 0, 0}},
    {MPT_VOTE_STATE, {8, C, ANY, 0, nullptr, 0, 0, 0, 0}},
    {MPT_SPLIT, {8, B, PLAYER, 0, nullptr, 0, 0, 0, 0}},
    {MPT_LAP, {12, B, PLAYER, 0, nullptr, 0, 0, 0, 0}},
    {MPT_WORLD_STATE, {12, B, HOST, 0, nullptr, 0, 0, 0, 0}},
    {MPT_WORLD_STATE_REQUEST, {4, C, ANY, 0, nullptr, 0, 0, 0, 0}},
    {MPT_PPS, {4, B, HOST, 0, SILENT, 0, 0, 0, 0}},
    {MPT_SYSTEM_MESSAGE, {68, C, ANY, 0, nullptr, 0, 0, 0, 0}},
    {MPT_USE_TCP, {4, C, ANY, 0, nullptr, 0, 0, 0, 0}},
    {MPT_LAYOUT_EDIT, {12, B, HOST, 1, nullptr, 0, 0, 0, 0}},
    {MPT_LAYOUT_BLOCK, {132, B | I, HOST, 1, nullptr, 0, 0, 0, 0}},
    {MPT_SYNC_REPLY, {24, B, ANY, 0, nullptr, 0, 0, 0, 0}},
    {MPT_STATS_REQUEST, {4, C, ANY, 0, nullptr, 0, 0, 0, 0}},
    {MPT_RESULT, {56, I, ANY, 0, nullptr, 0, 0, 0, 0}},
    {MPT_TIME_ADD, {4, B, HOST, 0, nullptr, 0, 0, 0, 0}},
    {MPT_LAPS_STEP, {4, B, HOST, 1, CHANGE_LAPS, 0, 0, 0, 0}},
    {MPT_ALLOWED_CARS, {8, B, HOST, 0, CHANGE_INFO, 0, 0, 0, 0}},
    {MPT_HOST_FLAGS, {8, B, HOST, 0, CHANGE_INFO, 0, 0, 0, 0}},
    {MPT_SKIN_INFO, {24, B, PLAYER, 0, CHANGE_INFO, 0, 0, 0, 0}},
    {MPT_PLAYER_INFO, {8, B, PLAYER, 0, CHANGE_INFO, 0, 0, 0, 0}},
    {MPT_CAR_EVENTS, {8, B, PLAYER, 0, nullptr, 0, 0, 0, 0}},
    {MPT_DAMAGE, {68, I, ANY, 0, nullptr, 0, 0, 0, 0}},
    {MPT_RESULTS, {132, C | I, ANY, 0, nullptr, 0, 0, 0, 0}},
    {MPT_PIT_STOP, {4, B, PLAYER, 0, nullptr, 0, 0, 0, 0}},
    {MPT_LEAVE, {4, B, USER, 0, nullptr, 0, 0, 0, 0}},
    {MPT_BLOCK_MESSAGES, {4, B, ANY, 0, nullptr, 0, 0, 0, 0}},
    {MPT_SKIN_MISSING, {24, C, ANY, 0, nullptr, 0, 0, 0, 0}},
    {MPT_PENALTY, {4, B, PLAYER, 0, nullptr, 0, 0, 0, 0}},
    {MPT_CAR_SETTINGS, {124, B, PLAYER, 0, nullptr, 0, 0, 0, 0}},
    {MPT_WRONG_WAY, {4, C, ANY, 0, nullptr, 0, 0, 0, 0}},
    {MPT_CAR_ADJUST, {16, B, PLAYER, 0, nullptr, 0, 0, 0, 0}},
    {MPT_CAR_FLAGS, {4, B, PLAYER, 0, nullptr, 0, 0, 0, 0}},
    {MPT_TAKE_OVER, {4, B, ANY, 0, CHANGE_PLAYER, 0, 0, 0, 0}},
    {MPT_HOST_OPTIONS, {4, B, HOST, 0, nullptr, 0, 0, 0, 0}},
    {MPT_RACE_CONTROL_MESSAGE, {68, B, HOST, 0, nullptr, 4, 64, 0, 0}},
};

// Spreads the rows into an array indexed by type. Numbers without a row, such as 16, 51, 61 and
// 62, stay all zero; their transport has no block bit, so AcceptGamePacket turns them away.
struct SpecTable {
  GamePacketSpec specs[MPT_LAST + 1] = {};
  SpecTable() {
    for (const Row& r : ROWS) specs[r.type] = r.spec;
  }
};
const SpecTable TABLE;

// The frame stream's own types are handled in the network code; the rest
// by whoever registers them.
struct HandlerTable {
  // A type left null here and never registered still passes through the dispatcher: nothing is
  // called, but its dirty mark still counts.
  GamePacketHandler h[MPT_LAST + 1] = {};
  HandlerTable() {
    h[MPT_FRAME_DELAY] = PlayFrameDelay;
    h[MPT_USER_STAT] = PlayUserStat;
    h[MPT_READY] = PlayReady;
    h[MPT_NEW_USER] = PlayNewUser;
    h[MPT_TRACK_LOADED] = PlayTrackLoaded;
    h[MPT_GUEST_CONNECTING] = PlayGuestConnecting;
    h[MPT_GUEST_FAILED] = PlayGuestFailed;
    h[MPT_SYNC_CHECK] = PlaySyncCheck;
    h[MPT_PPS] = PlayPacketsPerSecond;
    h[MPT_SYNC_REPLY] = PlaySyncReply;
    h[MPT_ALLOWED_CARS] = PlayAllowedCars;
    h[MPT_HOST_FLAGS] = PlayHostFlags;
    h[MPT_LEAVE] = PlayLeave;
    h[MPT_BLOCK_MESSAGES] = PlayBlockMessages;
    h[MPT_HOST_OPTIONS] = PlayHostOptions;
  }
};
// Built during static initialisation. A registration from another file's static constructor would
// have no guaranteed order against it, so handlers are to be registered once the program runs.
HandlerTable handlerTable;
GamePacketHandler* const handlers = handlerTable.h;
// While this is null PlayerOwner gives -1, which matches no user index, so guests' packets that
// name a player are refused.
PlayerOwnerFunction playerOwner = nullptr;

// Counts and ranges the handlers index with.
bool ValuesInRange(const uint8_t* p) {
  // Runs for the host's packets as well as the guests'. It reads up to byte 3, so the size must
  // have been checked first.
  switch (p[0]) {
    case MPT_TRACK:
      return p[1] >= 1 && p[1] <= 15 && p[2] <= 1 && p[3] <= 14;
    case MPT_GRID_ORDER:
      return p[1] <= 24;
    case MPT_LAYOUT_BLOCK:
      return p[1] <= 16;
    default:
      return true;
  }
}

// User 0 is the host and may claim anything. For guests the answer rests on the player owners and
// the user table, which must agree on every computer or they would drop different packets.
bool SenderMayClaim(int user, const uint8_t* p, const GamePacketSpec& spec) {
  if (user == 0) return true;
  switch (spec.sender) {
    case SENT_BY_HOST:
      return false;
    case OWN_PLAYER_AT_1:
      return PlayerOwner(p[1]) == user;
    case OWN_USER_AT_1:
      // Byte 1 holds a UCID, not an index, so it is compared with the sender's table entry; the
      // count test keeps the index inside the users in use.
      return user < UserTableCount && UserTable[user].ucid == p[1];
    case OWN_PLAYER_INFO:
      // The connection byte of the 64-byte record at offset 4.
      return p[4 + 32] == user;
    default:
      return true;
  }
}

void Refuse() { ++RefusedGamePackets; }

}  // namespace

// Any number is allowed: one outside 0 to 73 gets an empty spec, with size 0 and no transport.
const GamePacketSpec& PacketSpec(int type) {
  static const GamePacketSpec none{};
  return type >= 0 && type <= MPT_LAST ? TABLE.specs[type] : none;
}

// One handler per type: a later registration replaces the earlier one, including those set by the
// constructor above. Types out of range are ignored.
void RegisterGamePacketHandler(int type, GamePacketHandler handler) {
  if (type >= 1 && type <= MPT_LAST) handlers[type] = handler;
}

GamePacketHandler RegisteredGamePacketHandler(int type) {
  return type >= 1 && type <= MPT_LAST ? handlers[type] : nullptr;
}

void SetPlayerOwnerFunction(PlayerOwnerFunction function) { playerOwner = function; }
PlayerOwnerFunction GetPlayerOwnerFunction() { return playerOwner; }
int PlayerOwner(int playerId) { return playerOwner ? playerOwner(playerId) : -1; }

// The order matters: the exact size is settled before the value and sender checks read fixed
// offsets in the packet.
bool AcceptGamePacket(int user, const uint8_t* packet, int length) {
  if (length < 1 || !packet) return false;
  const GamePacketSpec& spec = PacketSpec(packet[0]);
  if (!(spec.transport & IN_BLOCK) || length != spec.size) return false;
  if (!ValuesInRange(packet)) return false;
  return SenderMayClaim(user, packet, spec);
}

void ProcessGamePackets(int user, const uint8_t* packets, size_t length) {
  size_t at = 0;
  while (at < length) {
    const size_t n = packets[at];
    // An entry that runs past the block ends it: what follows cannot be
    // told apart from the rest of that entry.
    if (n == 0 || at + 1 + n > length) {
      // With 9 bytes, a first entry of n = 4 moves `at` to 5; a second n = 4 would need 5 + 1 + 4
      // = 10 bytes, so the walk stops there. Entries already played stay played.
      Refuse();
      return;
    }
    uint8_t packet[256];
    // The copy lets the text ends and the handler write without touching the caller's block. n
    // comes from one byte, at most 255, so it fits.
    memcpy(packet, packets + at + 1, n);
    // Moved on before the checks, so a refused packet costs just itself and the next entry is
    // still found.
    at += 1 + n;
    const int size = static_cast<int>(n);
    if (!AcceptGamePacket(user, packet, size)) {
      Refuse();
      continue;
    }
    const GamePacketSpec& spec = PacketSpec(packet[0]);
    // For MPT_NEW_USER the two writes land on bytes 4 + 32 - 1 = 35 and 36 + 24 - 1 = 59, the last
    // of its 60.
    if (spec.textSize) packet[spec.textAt + spec.textSize - 1] = 0;
    if (spec.text2Size) packet[spec.text2At + spec.text2Size - 1] = 0;
    if (GuestJoining && spec.refusedWhileJoining) {
      // The packet is dropped whoever sent it, but just the computer whose user sent it shows the
      // line.
      if (user == OwnConnectionId && spec.refusedWhileJoining[0]) {
        char line[96];
        snprintf(line, sizeof line, TX_3a_cantjoin, spec.refusedWhileJoining);
        ShowMessage(line, &NamedColours[COLOUR_PASTEL_RED], -1);
      }
      continue;
    }
    if (GamePacketHandler h = handlers[packet[0]]) h(user, packet, size);
    // `spec` refers to the table, not to the packet, so a handler that changes the packet cannot
    // alter this.
    if (spec.dirty) MarkGameStateDirty();
  }
}

void AddToOutgoingBlock(const uint8_t* data, size_t length) {
  // The longest packet is 253 - 6 - 1 = 246 bytes, which exactly fills an empty block. Longer ones
  // are dropped without a word, since no send could make room for them.
  if (MultiplayerReplayPlaying || !data || length == 0 ||
      length > static_cast<size_t>(PACKET_BLOCK_LIMIT - PACKET_BLOCK_HEADER - 1)) {
    return;
  }
  // At fill 200 a packet of 52 still fits (200 + 52 + 1 = 253), while one of 53 sends the block
  // first and travels in the following frame. The write below relies on UpdateNetwork having
  // emptied the block.
  if (OutgoingBlock.fill + static_cast<int>(length) + 1 > PACKET_BLOCK_LIMIT) {
    if (NetworkDebug) ShowMessage("Emergency Complete Send", &NamedColours[COLOUR_LIGHT_GREY], -1);
    UpdateNetwork();
  }
  // The length byte does not count itself, as ProcessGamePackets expects.
  OutgoingBlock.bytes[OutgoingBlock.fill] = static_cast<uint8_t>(length);
  memcpy(OutgoingBlock.bytes + OutgoingBlock.fill + 1, data, length);
  OutgoingBlock.fill += static_cast<int>(length) + 1;
}

}  // namespace qov
