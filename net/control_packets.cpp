/*
 * Carries out the packets that act on arrival rather than in a numbered frame, and sends the
 * replies to them. RXPacket checks size and sender, copies the packet into a buffer its handlers
 * may edit, then calls a registered handler or the built-in one for the type. Votes share
 * CurrentKickVote and the voted flags in UserTable: the host counts ballots and broadcasts the
 * state, guests mirror it, and CountDownKickVote has to be called regularly for an open vote to
 * expire. An accepted track request leaves this path and is queued into the frame stream.
 */
#include "net/control_packets.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/car_tables.h"
#include "core/little_endian.h"
#include "core/frame_clock.h"
#include "graphics/colours.h"
#include "net/connection.h"
#include "net/frame_stream.h"
#include "net/master_link.h"
#include "net/net_links.h"
#include "net/net_services.h"
#include "net/skin_download.h"
#include "net/track_table.h"
#include "platform/files.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"

namespace qov {

// On the host this is the vote being counted; on a guest it is a copy filled from MPT_VOTE_STATE,
// with no countdown of its own.
KickVote CurrentKickVote;
HostCommandFunctionType HostCommandFunction = nullptr;
bool (*JoinScreenMessageHook)(const char* text) = nullptr;

namespace {

// Restarted by each counted ballot that leaves the vote open.
constexpr int VOTE_TIME_MS = 12000;
constexpr uint32_t SKIN_MISSING_REPEAT_MS = 6000;
constexpr int SAMPLE_CHAT = 12;
// Byte 3 of a system message is an index into these seven letters, so 0 to 6 are valid; sizeof
// also counts the closing zero, hence the - 1 where it is checked.
const char CODE_PAGE_LETTERS[] = "LETBJCG";
// The mark that ends a message the host sends in its own words.
constexpr uint8_t PLAIN_TEXT_MARKS[2] = {0x8B, 0x9B};

// Indexed by packet type. A null entry leaves the type to the switch in RXPacket.
ControlPacketHandler handlers[MPT_LAST + 1] = {};

void Say(const char* text) { ShowMessage(text, &NamedColours[COLOUR_LIGHT_GREY], -1); }

void Record(int user, const uint8_t* packet, int length) {
  if (NetLinks.recording && NetLinks.recording() && NetLinks.recordControlPacket) {
    NetLinks.recordControlPacket(NetworkFrame, user, length, packet);
  }
}

bool IsHost() { return IsHostOrSinglePlayer(); }

// "/pass <new>" carries the game password: it never goes into a replay.
bool CarriesPassword(const char* text) {
  // Matches "/pass" alone or followed by a space, so "/password" is not caught. Reading text[5] is
  // within the string because five characters have already matched.
  return strncasecmp(text, "/pass", 5) == 0 && (text[5] == 0 || text[5] == ' ');
}

void ShowChat(int user, const char* text) {
  if (!text[0]) return;
  PlayMessageSample(SAMPLE_CHAT);
  ShowMessage(text, &NamedColours[COLOUR_WHITE], user);
}

// Only a host outside a replay runs commands and relays; otherwise the line is just shown. The
// packet is RXPacket's own copy, so it may be changed here.
void Chat(int user, uint8_t* p, int length) {
  // The text fills bytes 4 to 67 and may arrive without an end, so it is closed before any string
  // function reads it.
  p[67] = 0;
  const char* text = reinterpret_cast<const char*>(p + 4);
  if (!CarriesPassword(text)) Record(user, p, length);
  if (!IsHost() || MultiplayerReplayPlaying) {
    ShowChat(user, text);
    return;
  }
  if (text[0] == '/') {
    char reply[64] = {};
    // Result 0 falls through and is treated as ordinary chat; any other result keeps the line from
    // being shown or relayed.
    const int result = HostCommandFunction ? HostCommandFunction(text, user, reply, sizeof reply) : 1;
    if (result == 2) ReplyToUser(user, reply);
    if (result != 0) return;
  }
  ShowChat(user, text);
  if (!MultiplayerGameOn || user < 0 || user >= UserTableCount) return;
  // The first byte counts what follows it: relay kind, ucid, control kind and the 68 packet bytes
  // make 71, in a frame of 72.
  uint8_t frame[72] = {71, PAYLOAD_RELAY, UserTable[user].ucid, PAYLOAD_CONTROL};
  memcpy(frame + 4, p, 68);
  const int own = FindConnectionOfUser(user);
  for (int i = 0; i < CountConnections(); ++i) {
    // The sender's connection is left out. A negative index, for a user without a connection,
    // matches none and leaves nobody out.
    if (i != own) SendWithBacklog(i, frame, sizeof frame, 0);
  }
}

// One ballot from a guest. The first opens the vote, later ones must name the same kind and
// target, and the result is applied as soon as the tally reaches VotesNeeded.
void Vote(int user, uint8_t* p) {
  const int kind = p[1], target = p[2];
  if (!(HostFlags & 1) || (kind != 1 && kind != 2)) return;
  // The target is a guest: neither the host nor an index outside the table.
  if (target < 1 || target >= UserTableCount || user < 1 || user >= UserTableCount) return;
  if (UserTable[target].admin) return;
  KickVote& v = CurrentKickVote;
  if (v.kind != 0 && (v.kind != kind || v.target != target)) return;
  if (UserTable[user].voted) return;
  // Set before the count below, so that this ballot is part of the tally.
  UserTable[user].voted = 1;
  int votes = 0;
  for (int i = 1; i < UserTableCount; ++i) votes += UserTable[i].voted ? 1 : 0;
  const int needed = VotesNeeded(UserTableCount);
  if (votes >= needed) {
    if (NetLinks.applyVoteResult) NetLinks.applyVoteResult(kind, target);
    CancelVote();
    return;
  }
  // The name is taken only when the vote opens; later ballots keep it.
  if (v.kind == 0) memcpy(v.targetName, UserTable[target].userName, sizeof v.targetName);
  v.kind = kind;
  v.target = target;
  v.remainingMs = VOTE_TIME_MS;
  uint8_t state[8] = {MPT_VOTE_STATE, static_cast<uint8_t>(kind), static_cast<uint8_t>(target),
                      static_cast<uint8_t>(votes), static_cast<uint8_t>(needed), static_cast<uint8_t>(user), 0, 0};
  // The host prints its line from the very packet the guests get, so both show the same numbers.
  ShowVoteState(state);
  for (int i = 0; i < CountConnections(); ++i) SendControlPacketTo(i, state, sizeof state);
}

// The host ignores the packet's contents and marks the sender alone, leaving the removal to the
// end of a played frame. A guest looks up the leaving user by ucid, since byte 1 is not a table
// index.
void Bye(int user, uint8_t* p) {
  if (IsMultiplayerHost()) {
    if (user >= 1 && user < UserTableCount) UserTable[user].remove = 1;
    return;
  }
  const int leaving = FindUserByUCID(p[1]);
  if (leaving < 0) {
    if (NetworkDebug) Say("Can't say bye - Unknown!");
    return;
  }
  UserLeaves(leaving, p[2]);
}

void SystemMessage(uint8_t* p) {
  p[67] = 0;
  LastSystemMessageFlag = p[1];
  char* text = reinterpret_cast<char*>(p + 4);
  const uint8_t first = static_cast<uint8_t>(text[0]);
  // These texts are shown as they stand, without a lookup in the translations.
  if (first == ':' || first == PLAIN_TEXT_MARKS[0] || first == PLAIN_TEXT_MARKS[1]) {
    ShowInfoMessage(text);
    return;
  }
  int found = 0;
  const char* translated = TranslateMessage(text, &found);
  // The join screen gets the translated text, and may take it so that no message line appears.
  if (p[2] && JoinScreenMessageHook && JoinScreenMessageHook(translated)) return;
  // A translated text needs no code page prefix, and an index past the letters has none to give.
  if (found || p[3] >= sizeof CODE_PAGE_LETTERS - 1) {
    ShowInfoMessage(translated);
    return;
  }
  // With p[3] = 2 the line starts "^T". The 64 text bytes follow and bring their own closing zero,
  // set at the top; 66 of the 72 bytes are used.
  char line[72] = {'^', CODE_PAGE_LETTERS[p[3]]};
  memcpy(line + 2, text, 64);
  ShowInfoMessage(line);
}

void VoteState(uint8_t* p) {
  KickVote& v = CurrentKickVote;
  // Kind 0 ends the vote. The host's CancelVote sends zeros throughout, which lands in the
  // cancelled branch; a nonzero byte 2 reports a completed vote with the user in byte 5.
  if (p[1] == 0) {
    if (p[2] && p[5] < UserTableCount) {
      char line[64];
      snprintf(line, sizeof line, TX_3a_xcomplvt, UserTable[p[5]].driverName);
      Say(line);
    } else {
      Say(TX_3a_votecanc);
    }
    v = KickVote();
    for (int i = 0; i < UserTableCount; ++i) UserTable[i].voted = 0;
    return;
  }
  // Checked before the target is used as an index into UserTable.
  if (p[1] > 2 || p[2] >= UserTableCount) return;
  v.kind = p[1];
  v.target = p[2];
  memcpy(v.targetName, UserTable[p[2]].userName, sizeof v.targetName);
  ShowVoteState(p);
}

// MPT_TRACK from a user: only the host decides, and only outside a race.
void TrackRequest(int user, uint8_t* p) {
  p[35] = 0;
  const char* code = reinterpret_cast<const char*>(p + 4);
  // Configuration 1 to 15, reversed 0 or 1, byte 3 up to 14; anything else is dropped without a
  // reply.
  if (p[1] < 1 || p[1] > 15 || p[2] > 1 || p[3] > 14) return;
  if (FindTrackCode(code) < 0) {
    ReplyToUser(user, GetMessageText(39));
    return;
  }
  if (ChangingTrack || TrackLoading) {
    ReplyToUser(user, "Changing track");
    return;
  }
  if (MultiplayerGameOn) {
    const SessionValues s = CurrentSessionValues();
    if (s.sessionState == 2) {
      ReplyToUser(user, "Can't change track during race");
      return;
    }
    if (GuestJoining) {
      ReplyToUser(user, "A player is joining");
      return;
    }
    // CheckTrackAllowed may alter both values, so they are written back into the packet before it
    // is queued.
    int configuration = p[1], reversed = p[2];
    char refusal[64];
    if (!CheckTrackAllowed(code, configuration, reversed, s.track, refusal, sizeof refusal)) {
      ReplyToUser(user, refusal);
      return;
    }
    p[1] = static_cast<uint8_t>(configuration);
    p[2] = static_cast<uint8_t>(reversed);
  }
  // UpdateNetwork sends the block at once instead of at the next tick. The hasTrack flags are
  // cleared afterwards, and each is set again by that user's MPT_TRACK_LOADED.
  QueueGamePacket(p, 36);
  UpdateNetwork();
  for (int i = 0; i < UserTableCount; ++i) UserTable[i].hasTrack = 0;
}

void UseTcp(int user) {
  const int c = FindConnectionOfUser(user);
  if (c < 0) return;
  Connections.records[c].tcpPositions = 1;
  char line[64];
  snprintf(line, sizeof line, "Using TCP packets to %s", UserTable[user].driverName);
  Say(line);
}

}  // namespace

// RXPacket's sender check rests on this list: a type missing here would be accepted from users
// other than the host.
bool IsHostOnlyControlType(int type) {
  switch (type) {
    case MPT_BYE: case MPT_CLOCK: case MPT_VOTE_STATE: case MPT_SYSTEM_MESSAGE: case MPT_RESULTS: case MPT_WRONG_WAY:
      return true;
    default:
      return false;
  }
}

// A registered handler replaces the built-in case for its type, and null brings that case back.
// Types out of range are ignored.
void RegisterControlPacketHandler(int type, ControlPacketHandler handler) {
  if (type >= 1 && type <= MPT_LAST) handlers[type] = handler;
}

namespace {

void ShowSkinMissing(const char* code, const char* skin) {
  char line[96];
  snprintf(line, sizeof line, strcasecmp(code, HELMET_CODE) == 0 ? "Helmet skin not found at the skin service : %s"
                                                                      : "Car skin not found at the skin service : %s",
           skin);
  ShowMessage(line, &NamedColours[COLOUR_PASTEL_YELLOW], -1);
}

// [65][0][0][0][code 4][skin 16]: a skin the service does not have. The
// host tells the users whose players wear it, each at most once in 6 s; a
// guest hears it from the host alone.
void SkinMissing(int user, const uint8_t* p) {
  char code[4];
  // Neither field needs a closing zero in the packet, so both are copied into buffers one byte
  // longer than the part used.
  memcpy(code, p + 4, 3);
  code[3] = 0;
  char skin[17];
  memcpy(skin, p + 8, 16);
  skin[16] = 0;
  if (!IsHost()) {
    if (user == 0) ShowSkinMissing(code, skin);
    return;
  }
  if (!NetLinks.skinWearers) return;
  uint8_t wearers[MAX_USERS] = {};
  NetLinks.skinWearers(code, skin, wearers);
  for (int i = 0; i < UserTableCount; ++i) {
    if (!wearers[i]) continue;
    MultiplayerUser& u = UserTable[i];
    // Zero means never told. A user told at 10000 is passed over until 16000; the unsigned
    // difference stays right when the clock wraps.
    if (u.skinMissingTime && GameClockMs - u.skinMissingTime < SKIN_MISSING_REPEAT_MS) continue;
    // A clock reading of 0 is stored as 1, or it would count as never told.
    u.skinMissingTime = GameClockMs ? GameClockMs : 1;
    if (i == OwnConnectionId) {
      ShowSkinMissing(code, skin);
    } else {
      const int connection = FindConnectionOfUser(i);
      if (connection >= 0) SendControlPacketTo(connection, p, 24);
    }
  }
}

}  // namespace

void ReportSkinsNotFound() {
  SkinRequest missing;
  // Takes the report out before the checks below, so one that arises outside a game is dropped
  // rather than kept for later.
  if (!TakeSkinNotFound(missing)) return;
  if (!MultiplayerGameOn || MultiplayerReplayPlaying || strcasecmp(missing.skinName, "DEFAULT") == 0) return;
  uint8_t p[24] = {MPT_SKIN_MISSING};
  memcpy(p + 4, missing.carCode, 3);
  // A name of 16 characters fills the field with no closing zero; a shorter one is padded by the
  // zeroed packet. SkinMissing adds the end again.
  memcpy(p + 8, missing.skinName, strnlen(missing.skinName, 16));
  SendToHost(p, sizeof p);
}

// Half the users rounded up, at least one: 5 users need 3, 4 need 2, 0 gives 1.
int VotesNeeded(int users) { return (users + 1) / 2 < 1 ? 1 : (users + 1) / 2; }

void RXPacket(int user, const uint8_t* packet, int length) {
  if (!packet || length < 1 || user < 0 || user >= MAX_USERS) return;
  const int type = packet[0];
  const GamePacketSpec& spec = PacketSpec(type);
  // The handlers read fixed offsets without checking the length themselves, so the size must match
  // exactly.
  if (!(spec.transport & AS_CONTROL) || length != spec.size) return;
  uint8_t p[256];
  memcpy(p, packet, static_cast<size_t>(length));
  const bool host = IsHost();
  // What only a host says reaches a guest from the host alone; what only a
  // host answers is not taken by a guest, nor from a guest what a host says.
  if (IsHostOnlyControlType(type)) {
    if (!host && user != 0) return;
    // While playing a replay the host takes these types too, because recorded ones come back
    // through here.
    if (host && type != MPT_BYE && type != MPT_WRONG_WAY && !MultiplayerReplayPlaying) return;
    if (host && type == MPT_WRONG_WAY && user != 0) return;
  }
  if (ControlPacketHandler h = handlers[type]) {
    h(user, p, length);
    return;
  }
  switch (type) {
    case MPT_CHAT:
      Chat(user, p, length);
      break;
    case MPT_TRACK:
      if (host) TrackRequest(user, p);
      break;
    case MPT_VOTE:
      if (host) Vote(user, p);
      break;
    case MPT_TRACK_LOADED:
      if (host && CurrentSessionValues().worldExists && user < UserTableCount) UserTable[user].hasTrack = 1;
      break;
    case MPT_BYE:
      Bye(user, p);
      break;
    case MPT_CLOCK:
      // The clock is taken only before the first frame is played; a later packet would shift a
      // running count.
      if (!host && NetworkFrame == 0) {
        if (NetworkDebug) ShowMessageF("RXPacket %d", type);
        StartGuestClock(GetU32(p + 4), GetU32(p + 8));
        // The race began as many frames back as it has steps: frame 1200 at step 200 gives 1000.
        RaceStartFrame = static_cast<int32_t>(GetU32(p + 4)) - ClockRaceStep(p);
      }
      break;
    case MPT_VOTE_STATE:
      if (!host) VoteState(p);
      break;
    case MPT_SYSTEM_MESSAGE:
      SystemMessage(p);
      break;
    case MPT_USE_TCP:
      if (IsMultiplayerHost()) UseTcp(user);
      break;
    case MPT_STATS_REQUEST:
      if (host && user < UserTableCount) ReportDistanceToMaster(user, p);
      break;
    case MPT_SKIN_MISSING:
      SkinMissing(user, p);
      break;
    case MPT_RESULTS:
      Record(user, p, length);
      if (NetworkDebug) ShowMessageF("Resync RES (%d)", p[1] / 8 + 1);
      if (NetLinks.setResultRows) NetLinks.setResultRows(p, length);
      break;
    default:
      break;
  }
}

void ShowVoteState(const uint8_t p[8]) {
  const int kind = p[1], target = p[2], voter = p[5];
  // Both indexes pick names from UserTable, so a line that names a user outside it is not shown.
  if (voter >= UserTableCount || target >= UserTableCount) return;
  char line[160];
  snprintf(line, sizeof line, TX_3a_vtfmt_s1, UserTable[voter].driverName,
           kind == 1 ? TX_3a_kckdisco : TX_3a_kckbantx, UserTable[target].driverName, UserTable[target].userName,
           p[3], p[4], voter == OwnConnectionId ? "" : " (press 1)");
  Say(line);
}

bool KickVoteRunning() { return CurrentKickVote.kind != 0; }

// The record and the ballots are cleared together: a voted flag left over would count in the next
// vote and bar that user from voting.
void ResetKickVote() {
  CurrentKickVote = KickVote();
  for (MultiplayerUser& u : UserTable) u.voted = 0;
}

// Does nothing when no vote is open, so a caller need not ask first. On the host it also sends the
// cleared state to the guests.
void CancelVote() {
  if (!KickVoteRunning()) return;
  ResetKickVote();
  if (!IsMultiplayerHost()) return;
  const uint8_t cleared[8] = {MPT_VOTE_STATE, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < CountConnections(); ++i) SendControlPacketTo(i, cleared, sizeof cleared);
}

void CountDownKickVote(int ms) {
  if (!KickVoteRunning() || !IsMultiplayerHost()) return;
  CurrentKickVote.remainingMs -= ms;
  if (CurrentKickVote.remainingMs > 0) return;
  CancelVote();
  Say(TX_3a_votecanc);
}

void SendVoteAction() {
  const KickVote& v = CurrentKickVote;
  if (!v.kind) {
    Say(TX_3a_novotepg);
    return;
  }
  // Repeats the open vote's kind and target, since Vote on the host ignores a ballot that differs.
  const uint8_t vote[8] = {MPT_VOTE, static_cast<uint8_t>(v.kind), static_cast<uint8_t>(v.target), 0, 0, 0, 0, 0};
  SendToHost(vote, sizeof vote);
}

void SendSystemMessage(int connection, const char* text, int flag) {
  uint8_t p[68] = {MPT_SYSTEM_MESSAGE, static_cast<uint8_t>(flag), 0, 0};
  // Longer text is cut to 63 characters. Bytes 2 and 3 stay 0, so the receiver's join screen is
  // not asked and an untranslated text gets the first code page letter.
  snprintf(reinterpret_cast<char*>(p + 4), 64, "%s", text);
  SendControlPacketTo(connection, p, sizeof p);
}

// Without a connection for the user the reply is dropped.
void ReplyToUser(int user, const char* text) {
  if (user == OwnConnectionId || !MultiplayerGameOn) {
    ShowMessage(text, &NamedColours[COLOUR_PASTEL_RED], -1);
    return;
  }
  const int c = FindConnectionOfUser(user);
  if (c >= 0) SendSystemMessage(c, text, 0);
}

void FormatTrackName(char out[8], const char* trackCode, int configuration, int reversed) {
  char a = 'X', b = 'X';
  if (trackCode && trackCode[0] && trackCode[1]) {
    a = static_cast<char>(toupper(static_cast<unsigned char>(trackCode[0])));
    b = static_cast<char>(toupper(static_cast<unsigned char>(trackCode[1])));
  }
  // "dq", 2, reversed gives "DQ2R". With the configuration held to 0 to 99 the longest name has
  // five characters and fits the 8 bytes.
  snprintf(out, 8, "%c%c%d%s", a, b, configuration < 0 ? 0 : configuration > 99 ? 99 : configuration,
           reversed ? "R" : "");
}

// Reads the whole list, noting an exact match and the first entry for the wanted track. A match
// wins; otherwise that first entry may stand in, but only when the host is on another track.
bool CheckTrackAllowed(const char* trackCode, int& configuration, int& reversed, const char* hostTrack,
                       char* refusal, size_t size) {
  char wanted[8];
  FormatTrackName(wanted, trackCode, configuration, reversed);
  FILE* f = OpenFile("tracks.txt", "rb");
  if (!f) return true;
  char line[64];
  char firstOfTrack[9] = {};
  bool listed = false;
  while (fgets(line, sizeof line, f)) {
    line[strcspn(line, "\r\n")] = 0;
    // A listed name has at most 8 characters.
    line[8] = 0;
    if (!line[0]) continue;
    if (strcasecmp(line, wanted) == 0) listed = true;
    // The third character must be a digit, because it is turned into the configuration below.
    if (!firstOfTrack[0] && strncasecmp(line, wanted, 2) == 0 && isdigit(static_cast<unsigned char>(line[2]))) {
      memcpy(firstOfTrack, line, sizeof firstOfTrack);
    }
  }
  fclose(f);
  if (listed) return true;
  const bool sameTrack = hostTrack && strncasecmp(hostTrack, wanted, 2) == 0;
  // With "DQ2" listed first, a request for DQ5 from another track becomes configuration 2, not
  // reversed. On DQ already, the request is refused instead of being swapped for something not
  // asked for.
  if (!sameTrack && firstOfTrack[0]) {
    configuration = firstOfTrack[2] - '0';
    reversed = firstOfTrack[3] ? 1 : 0;
    return true;
  }
  snprintf(refusal, size, TX_3g_no_x_car, sameTrack ? wanted : trackCode);
  return false;
}

}  // namespace qov
