/*
 * Keeps the users in step by giving each one a ring of numbered frames and playing one frame
 * number for the whole table at a time. UpdateNetwork sends the outgoing block and files it as the
 * local user's frame; ForwardGuestPackets sorts incoming payloads, and ReceiveFrameBlock files a
 * peer's block. AllUsersReady tells whether frame NetworkFrame is complete and should be asked
 * before PlayMultiplayerFrame, which does not wait and passes over a user whose frame is absent.
 * Empty frames are stored too, so that a place in the ring stands for a frame number.
 */
#include "net/frame_stream.h"

#include <cstdio>
#include <cstring>

#include "core/little_endian.h"
#include "core/frame_clock.h"
#include "graphics/colours.h"
#include "net/connection.h"
#include "net/control_packets.h"
#include "net/net_links.h"
#include "net/net_services.h"
#include "net/position_packets.h"
#include "ui/message_lines.h"

namespace qov {

MultiplayerUser UserTable[MAX_USERS];
int UserTableCount = 1;
// The frame to be played next; it rises by one in PlayMultiplayerFrame.
uint32_t NetworkFrame = 0;
int32_t FrameDelay = 0;
int32_t RaceStartFrame = 0;
// Counts every frame filed for the local user, empty ones included.
int32_t LastFrameSent = 0;
int32_t FramesDue = 0;
// The game clock at which local frame 0 begins.
uint32_t InitTime = 0;
int32_t FrameBase = 0;
int32_t LocalBase = 0;
int GuestJoining = 0;
int ClockStarted = 0;
int ChangingTrack = 0;
int TrackLoading = 0;
int JoinRequested = 0;
int HostRestartPending = 0;
int PositionPacketsPerSecond = 6;
int HostOptions = 0;
int LastSystemMessageFlag = 0;
int LeaveSent = 0;
int ReconnectRequested = 0;
NetGameLinks NetLinks;
void (*FramePlayedObserver)(uint32_t frame) = nullptr;

namespace {

void Debug(const char* text) {
  if (NetworkDebug) ShowMessage(text, &NamedColours[COLOUR_LIGHT_GREY], -1);
}

void Say(const char* text) { ShowMessage(text, &NamedColours[COLOUR_LIGHT_GREY], -1); }

bool InMultiplayer() { return MultiplayerGameOn && !MultiplayerReplayPlaying; }

// Sends the finished block to every open connection, each copy with the
// timing word of the user it goes to: how far his blocks lag behind here.
void SendBlockToConnections() {
  uint8_t* b = OutgoingBlock.bytes;
  // The size byte does not count itself.
  b[0] = static_cast<uint8_t>(OutgoingBlock.fill - 1);
  for (int i = 0; i < Connections.count; ++i) {
    IPClientInfo& r = Connections.records[i];
    if (!r.open) continue;
    const int user = r.connIndex;
    if (user >= 0 && user < UserTableCount && UserTable[user].leaving) {
      Debug("Won't send to leaving guest");
      continue;
    }
    if (r.fatal) {
      Debug("Won't send to guest with fatal error");
      continue;
    }
    const int16_t lag = user >= 0 && user < UserTableCount ? UserTable[user].frameLag : 0;
    // Low byte first, patched into the shared block before each send: a lag of -2 goes out as FE
    // FF.
    b[4] = static_cast<uint8_t>(lag);
    b[5] = static_cast<uint8_t>(static_cast<uint16_t>(lag) >> 8);
    SendWithBacklog(i, b, OutgoingBlock.fill, 0);
  }
}

// Files the block as the local user's next frame, then empty frames up to
// the local clock. Empty frames leave room for a block: a ring that fills
// takes the rest once frames have been played.
void FileLocalFrame(int32_t local) {
  MultiplayerUser& me = UserTable[OwnConnectionId];
  if (StoreUserFrame(OwnConnectionId, OutgoingBlock.Packets(), OutgoingBlock.PacketBytes())) {
    ++LastFrameSent;
  } else {
    Say("Local frame lost : ring full");
  }
  // One block can stand for several ticks. With LocalBase 0, local 8 and LastFrameSent 6 after the
  // block, two empty frames follow.
  while (LocalBase + local > LastFrameSent && me.ring.Free() > RING_BLOCK_RESERVE) {
    SkipUserFrame(OwnConnectionId);
    ++LastFrameSent;
  }
}

void SendByeTo(int connection, int ucid, const char* line) {
  const uint8_t bye[4] = {MPT_BYE, static_cast<uint8_t>(ucid), 0, 0};
  SendControlPacketTo(connection, bye, 4);
  Debug(line);
}

// The host passes a guest's block on to the connections it goes to,
// as a relay naming the guest: every block reaches a guest on its one
// connection to the host, and only the relay tells it whose block it is.
void RelayBlock(int user, int length, const uint8_t* payload) {
  MultiplayerUser& u = UserTable[user];
  // numToForward covers the connections from index 0 up, so it may not exceed their number, or the
  // loop below would run past the open records.
  if (u.numToForward > Connections.count) {
    u.numToForward = static_cast<uint8_t>(Connections.count);
    char line[48];
    snprintf(line, sizeof line, "Corrected %d's NumToFoward", user);
    Say(line);
  }
  const int own = FindConnectionOfUser(user);
  if (length + 2 > MAX_FRAME_PAYLOAD) return;
  uint8_t frame[MAX_FRAME_PAYLOAD + 1];
  // Counts the relay kind, the ucid and the payload: 20 payload bytes give 22 here and 23 bytes to
  // send.
  frame[0] = static_cast<uint8_t>(length + 2);
  frame[1] = PAYLOAD_RELAY;
  frame[2] = u.ucid;
  memcpy(frame + 3, payload, static_cast<size_t>(length));
  for (int i = 0; i < u.numToForward; ++i) {
    if (i == own) continue;
    IPClientInfo& r = Connections.records[i];
    const int target = r.connIndex;
    if (target >= 0 && target < UserTableCount && UserTable[target].leaving) {
      // Instead of relaying to a user who is leaving, the host reminds the block's sender that
      // this user is going.
      if (own >= 0) SendByeTo(own, UserTable[target].ucid, "Sent client leave packet again [2]");
      continue;
    }
    if (r.fatal) {
      Debug("Won't forward to guest with fatal error [2]");
      continue;
    }
    SendWithBacklog(i, frame, length + 3, 0);
  }
}

}  // namespace

// An entry is a length byte followed by the packets, so an empty frame costs one byte and may pass
// null. Nothing is written unless the whole entry fits.
bool UserPacketRing::Put(const uint8_t* packets, int n) {
  if (n < 0 || n > 255 || n + 1 > Free()) return false;
  bytes[write] = static_cast<uint8_t>(n);
  write = (write + 1) % USER_RING_SIZE;
  for (int i = 0; i < n; ++i) {
    bytes[write] = packets[i];
    write = (write + 1) % USER_RING_SIZE;
  }
  used += n + 1;
  return true;
}

// Returns 0 both for an empty ring and for an empty frame, so the caller has to tell them apart by
// frameCount. The buffer must hold up to 255 bytes.
int UserPacketRing::Take(uint8_t* out) {
  if (used == 0) return 0;
  const int n = bytes[read];
  read = (read + 1) % USER_RING_SIZE;
  for (int i = 0; i < n; ++i) {
    out[i] = bytes[read];
    read = (read + 1) % USER_RING_SIZE;
  }
  used -= n + 1;
  return n;
}

int32_t LocalFrameNumber() {
  if (!InMultiplayer()) return FramesDue;
  // Keeps the unsigned subtraction below from wrapping to a huge frame number.
  if (GameClockMs <= InitTime) return 0;
  // A frame lasts 10 ms: 237 ms after InitTime the number is 23.
  return static_cast<int32_t>((GameClockMs - InitTime) / 10);
}

bool IsHostOrSinglePlayer() { return !IsMultiplayerGuest(); }

void StartMultiplayerSession(int userCount, int localUser) {
  for (MultiplayerUser& u : UserTable) u = MultiplayerUser();
  UserTableCount = userCount < 1 ? 1 : userCount > MAX_USERS ? MAX_USERS : userCount;
  // Checked against the count just clamped above, so the local index lies inside the table; a bad
  // one falls back to 0.
  OwnConnectionId = localUser >= 0 && localUser < UserTableCount ? localUser : 0;
  NetworkFrame = 0;
  LastFrameSent = 0;
  RaceStartFrame = 0;
  FrameDelay = 0;
  FrameBase = 0;
  LocalBase = 0;
  InitTime = GameClockMs;
  GuestJoining = ChangingTrack = TrackLoading = 0;
  HostRestartPending = 0;
  ClockStarted = 0;
  LastSystemMessageFlag = 0;
  LeaveSent = 0;
  ResetSyncState();
  ResetClockCorrection();
  ResetKickVote();
  OutgoingBlock.Clear();
}

// Starts the numbering again with the same users. InitTime, FrameBase and LocalBase are left as
// they are.
void ResetFrameStream() {
  NetworkFrame = 0;
  RaceStartFrame = 0;
  LastFrameSent = 0;
  for (MultiplayerUser& u : UserTable) {
    u.ring.Clear();
    u.frameCount = 0;
  }
  OutgoingBlock.Clear();
}

bool StoreUserFrame(int user, const uint8_t* packets, int n) {
  if (user < 0 || user >= MAX_USERS) return false;
  MultiplayerUser& u = UserTable[user];
  // A frame already played is counted but not stored, as nothing would take it out of the ring
  // again. On a full ring the count stays put, so count and ring do not drift apart.
  if (u.frameCount >= static_cast<int32_t>(NetworkFrame)) {
    if (!u.ring.Put(packets, n)) return false;
  }
  ++u.frameCount;
  return true;
}

// The result is not passed on, so callers make sure of the room first.
void SkipUserFrame(int user) { StoreUserFrame(user, nullptr, 0); }

bool AllUsersReady() {
  for (int i = 0; i < UserTableCount; ++i) {
    const MultiplayerUser& u = UserTable[i];
    // Frame numbers start at 0, so frame 10 is there only once frameCount is 11. A leaving user
    // does not hold up the others.
    if (!u.leaving && u.frameCount <= static_cast<int32_t>(NetworkFrame)) return false;
  }
  return true;
}

// Closes one local tick: the header is written, the block sent, then filed for local play, and
// only then cleared, because sending and filing read the same bytes.
void UpdateNetwork() {
  const int32_t local = LocalFrameNumber();
  uint8_t* b = OutgoingBlock.bytes;
  b[1] = PAYLOAD_FRAME_BLOCK;
  b[2] = static_cast<uint8_t>(local);
  b[3] = static_cast<uint8_t>(local >> 8);
  b[4] = b[5] = 0;
  if (InMultiplayer() && Connections.count > 0) {
    if (IsMultiplayerHost()) RunSyncTimer();
    SendBlockToConnections();
  }
  FileLocalFrame(local);
  OutgoingBlock.Clear();
  if (InMultiplayer()) CheckJoiner();
}

void PlayMultiplayerFrame() {
  if (NetLinks.recording && NetLinks.recording() && NetLinks.recordReplaySteps) {
    NetLinks.recordReplaySteps(static_cast<int32_t>(NetworkFrame) - FrameBase - 100);
  }
  for (int i = 0; i < UserTableCount; ++i) {
    MultiplayerUser& u = UserTable[i];
    // Nothing may be taken for a user whose frame has not come, or his later packets would be
    // played under the wrong number.
    if (u.frameCount <= static_cast<int32_t>(NetworkFrame)) continue;
    uint8_t packets[256];
    const int n = u.ring.Take(packets);
    if (n == 0) continue;
    if (NetLinks.recording && NetLinks.recording() && NetLinks.recordGameBlock) {
      NetLinks.recordGameBlock(NetworkFrame, i, n, packets);
    }
    ProcessGamePackets(i, packets, static_cast<size_t>(n));
  }
  // Raised after the packets are processed, so they are recorded and handled under their own frame
  // number. Marked users go only now, when the loop over the table is done.
  ++NetworkFrame;
  RemoveMarkedUsers();
  if (NetLinks.removeStrayPlayers) NetLinks.removeStrayPlayers(UserTableCount);
  if (NetLinks.afterFrame) NetLinks.afterFrame();
  if (FramePlayedObserver) FramePlayedObserver(NetworkFrame);
}

// Files one block from a peer, followed by empty frames for the ticks it stands for. The host
// relays it only after it has been found to fit.
void ReceiveFrameBlock(int user, int length, const uint8_t* payload, bool relay) {
  if (user < 0 || user >= UserTableCount || user == OwnConnectionId) return;
  MultiplayerUser& u = UserTable[user];
  if (u.leaving) return;
  if (length < PACKET_BLOCK_HEADER - 1) {
    Debug("Short frame block");
    return;
  }
  const uint16_t frame = GetU16(payload + 1);
  const int16_t timing = static_cast<int16_t>(GetU16(payload + 3));
  // Before the clock starts, a user's first block sets where his count begins, so the frames
  // before it are not taken for a gap.
  if (!ClockStarted && NetworkFrame == 0 && !u.firstFrameSet) {
    u.firstFrame = frame;
    u.firstFrameSet = 1;
    u.frameCount = frame;
    if (NetworkDebug) ShowMessageF("SET Deduct %d", frame);
  }
  // The gap: how many frames this block brings, counted round the 16-bit
  // circle of frame numbers. The empty frames it asks for must fit the
  // ring, or a peer could write over frames not played yet.
  const int16_t gap = static_cast<int16_t>(static_cast<uint16_t>(LocalBase + frame - u.frameCount));
  // The payload starts at the kind byte, without the size byte that the header length includes;
  // hence the - 1 here and below.
  const int packetBytes = length - (PACKET_BLOCK_HEADER - 1);
  // The block needs its bytes and a length byte, and each empty frame one more: 10 packet bytes
  // with a gap of 4 need 14.
  const int needed = packetBytes + 1 + (gap > 1 ? gap - 1 : 0);
  if (needed > u.ring.Free() - (gap > 1 ? RING_BLOCK_RESERVE : 0)) {
    ++RefusedFrameBlocks;
    if (NetworkDebug) ShowMessageF("Refused block of %d : gap %d", user, gap);
    return;
  }
  u.frameLag = static_cast<int16_t>(static_cast<uint16_t>(LocalFrameNumber() - frame));
  if (relay) RelayBlock(user, length, payload);
  u.reportedLag = timing;
  // Only the host's blocks steer a guest's clock, using the lag seen here and the one the host
  // reports.
  if (user == 0 && !IsMultiplayerHost()) CorrectClock(u.frameLag, u.reportedLag);
  StoreUserFrame(user, payload + PACKET_BLOCK_HEADER - 1, packetBytes);
  // The block itself is the first frame of the gap: a gap of 4 adds three empty ones. A gap of 1
  // or less adds none.
  for (int i = 1; i < gap; ++i) SkipUserFrame(user);
}

void ForwardGuestPackets(int connectionUser, int length, const uint8_t* payload) {
  if (length < 1) return;
  // Someone still joining has the index one past the table. His payloads go to the joiner's
  // handler and never reach the kinds below; without a handler they are dropped.
  if (IsMultiplayerHost() && connectionUser == UserTableCount && JoinerState != JS_NONE) {
    if (JoinerPacketHandler) JoinerPacketHandler(length, payload);
    return;
  }
  if (connectionUser < 0 || connectionUser > UserTableCount) {
    Say("Player number out of bounds");
    return;
  }
  // The top bit of the kind byte is ignored when choosing.
  switch (payload[0] & 0x7F) {
    case PAYLOAD_RELAY:
      ReceiveRelay(connectionUser, length, payload);
      return;
    case PAYLOAD_POSITIONS:
      if (!IsMultiplayerHost()) ReceiveTCPPositions(payload + 1, length - 1);
      return;
    case PAYLOAD_CONTROL:
      // The kind byte is taken off, so at least one byte must be left for the packet type.
      if (length >= 2) RXPacket(connectionUser, payload + 1, length - 1);
      return;
    case PAYLOAD_FRAME_BLOCK:
      // A block that comes straight from a connection is relayed only when this machine is the
      // host.
      ReceiveFrameBlock(connectionUser, length, payload, IsMultiplayerHost());
      return;
    default:
      Debug("Unknown payload kind");
      return;
  }
}

}  // namespace qov
