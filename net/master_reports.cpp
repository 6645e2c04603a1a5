// What a host tells the master server once the master has accepted it:
// the users with a master id who come and go, the statistics of laps,
// splits, results, pits and bans ("LSP"), the skins its players use, its
// password flag, the statistics queries of the host commands; and the
// joiners the master announces or checks for it.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/config.h"
#include "core/frame_clock.h"
#include "core/little_endian.h"
#include "core/start_options.h"
#include "net/ban_list.h"
#include "net/connection.h"
#include "net/control_packets.h"
#include "net/frame_stream.h"
#include "net/joiner_handshake.h"
#include "net/master_link.h"
#include "net/net_links.h"
#include "net/net_services.h"
#include "net/track_table.h"

namespace qov {

// Builds the host's tagged packets for the master and sends them, and keeps the short list of
// joiners the master has announced. The Build functions fill a caller's buffer and return the
// packet's length; the Report and Send functions gather ids, track and skin data, drop what cannot
// go, and hand the buffer to SendToMaster. Statistics take one more step, through
// SendToMasterForPlayer, which wraps them as "LSP" and renews the user's time-out. Joiners flow
// the other way: AddPendingJoiner stores a ticket and TakePendingJoiner matches it when it is
// presented. The list and the user table are shared state, used here without a lock.
extern int masterJoinerCounter;  // seeded when the network starts

// Oldest first; the entries below PendingJoinerCount are in use, though one whose ticket id is 0
// has been used up and merely waits to be pushed out.
PendingJoiner PendingJoiners[PENDING_JOINERS];
int PendingJoinerCount = 0;

namespace {

// Fills a fixed text field, cutting the text so that a zero always ends it: a 24-byte field takes
// at most 23 characters. A null text leaves the field empty.
void PutText(uint8_t* field, size_t size, const char* text) {
  // Clearing the whole field first keeps leftover stack bytes out of the packet, since the
  // callers' buffers start uninitialised.
  memset(field, 0, size);
  if (!text) return;
  memcpy(field, text, strnlen(text, size - 1));
}

bool ValidUser(int user) { return user >= 0 && user < UserTableCount; }

// The track index, configuration and direction of the host's track; the
// index -1 when the track is not in the table.
struct TrackFields {
  int index = -1;
  int configuration = 1;
  int reversed = 0;
};
// Takes a fresh reading of the session at each call. The first two characters of the track name
// are looked up in the track table; an empty name skips the lookup and leaves the index at -1.
TrackFields CurrentTrackFields() {
  const SessionValues v = CurrentSessionValues();
  TrackFields t;
  const char family[3] = {v.track[0], v.track[1], 0};
  if (family[0]) t.index = FindTrackCode(family);
  // Configurations count from 1, so a missing one becomes 1 and the "configuration - 1" sent with
  // a lap cannot wrap to 255.
  t.configuration = v.configuration > 0 ? v.configuration : 1;
  t.reversed = v.reversed;
  return t;
}

}  // namespace

// ---- Joiners ----

void FreePendingLists() {
  // Resets all six slots, not just the used ones, so no old ticket id survives.
  for (PendingJoiner& p : PendingJoiners) p = PendingJoiner();
  PendingJoinerCount = 0;
}

uint8_t NextMasterJoinerId() {
  // Wraps within a byte: after 255 the mask gives 0, which the next line turns into 1.
  masterJoinerCounter = (masterJoinerCounter + 1) & 0xFF;
  if (masterJoinerCounter == 0) masterJoinerCounter = 1;
  return static_cast<uint8_t>(masterJoinerCounter);
}

// The record is the name in bytes 0 to 23, the ticket id at 24 and its two words at 28 and 30. The
// checks run in order and the first that fails gives the result, so a banned name answers 1 even
// when the host is also full. A refused joiner is not stored and pushes nobody out.
int AddPendingJoiner(const uint8_t record[32]) {
  PendingJoiner joiner;
  memcpy(joiner.userName, record, MASTER_USER_NAME);
  // The name comes off the network and may fill all 24 bytes, so it is ended here before
  // IsNameBanned reads it as a string.
  joiner.userName[MASTER_USER_NAME - 1] = 0;
  joiner.ticket.id = GetU32(record + 24);
  joiner.ticket.word1 = GetU16(record + 28);
  joiner.ticket.word2 = GetU16(record + 30);
  if (IsNameBanned(joiner.userName)) return 1;
  if (Connections.count >= MaxGuests - 1) return 2;
  if (ChangingTrack || TrackLoading) return 3;
  if (JoinerState != JS_NONE || GuestJoining) return 4;
  if (AnyUserLeaving()) return 5;
  // The newest is kept; the oldest of six goes.
  if (PendingJoinerCount == PENDING_JOINERS) {
    // The ranges overlap, hence memmove; the five newer entries move down one and the last slot
    // becomes free.
    memmove(PendingJoiners, PendingJoiners + 1, sizeof(PendingJoiner) * (PENDING_JOINERS - 1));
    PendingJoinerCount--;
  }
  PendingJoiners[PendingJoinerCount++] = joiner;
  return 0;
}

// All three parts of the ticket must match. The returned index holds until the list next changes,
// because a later AddPendingJoiner may shift the entries; read the name before then.
int TakePendingJoiner(uint32_t id, uint16_t word1, uint16_t word2) {
  // Used-up and cleared entries carry id 0, so a presented id of 0 must be turned away before it
  // can match one of them.
  if (id == 0) return -1;
  // Searches from the newest entry, so of two equal tickets the later one is taken.
  for (int i = PendingJoinerCount - 1; i >= 0; --i) {
    const MasterTicket& t = PendingJoiners[i].ticket;
    if (t.id != id || t.word1 != word1 || t.word2 != word2) continue;
    // A ticket admits one connection.
    PendingJoiners[i].ticket.id = 0;
    return i;
  }
  return -1;
}

// ---- Packets ----

int BuildUserJoined(uint32_t masterId, uint8_t out[8]) {
  // Copying four bytes takes the string's closing zero as well, so the tag fills bytes 0 to 3 and
  // the fields begin at 4. The other builders do the same.
  memcpy(out, "JOJ", 4);
  PutU32(out + 4, masterId);
  return 8;
}

int BuildUserLeft(uint32_t masterId, uint8_t out[12]) {
  memcpy(out, "JOL", 4);
  PutU32(out + 4, masterId);
  PutU32(out + 8, 0);
  return 12;
}

int BuildJoinAnswer(uint32_t ticketId, int result, uint8_t out[12]) {
  memcpy(out, "JOK", 4);
  PutU32(out + 4, ticketId);
  PutU16(out + 8, static_cast<uint16_t>(result));
  PutU16(out + 10, 0);
  return 12;
}

// The name field ends at byte 28, where the token goes, followed by a zero, the seed at 30 and the
// proof at 32.
int BuildJoinerLogin(const char* userName, uint8_t token, uint16_t seed, uint32_t proof, uint8_t out[36]) {
  memcpy(out, "JRA", 4);
  PutText(out + 4, MASTER_USER_NAME, userName);
  out[28] = token;
  out[29] = 0;
  PutU16(out + 30, seed);
  PutU32(out + 32, proof);
  return 36;
}

int BuildSkinReport(const char* code, const char* skin, uint8_t out[24]) {
  memset(out, 0, 24);
  memcpy(out, "SK2", 4);
  char text[20];
  // Cuts the joined text to 19 characters: a three-letter code and the underscore leave 15 for the
  // skin name.
  snprintf(text, sizeof text, "%s_%s", code, skin);
  PutText(out + 4, 20, text);
  return 24;
}

int BuildPasswordFlags(uint8_t out[8]) {
  memset(out, 0, 8);
  memcpy(out, "HUF", 4);
  // Bit 0 tells whether a game password is set and 8 is set in every case. With a password and
  // ConnToMaster at 2 the byte is 1 + 8 + 0x80 = 0x89.
  out[4] = static_cast<uint8_t>((GamePass[0] ? 1 : 0) | 8 | (ConnToMaster == 2 ? 0x80 : 0));
  return 8;
}

int BuildMasterQuery(uint32_t masterId, const char* text, uint8_t out[72]) {
  memcpy(out, "UMP", 4);
  PutU32(out + 4, masterId);
  PutText(out + 8, 64, text);
  return 72;
}

int BuildRestartNotice(uint8_t out[8]) {
  memcpy(out, "OOS", 4);
  PutU32(out + 4, 0);
  return 8;
}

void ReportEmergencyRestart() {
  if (!CanReportToMaster()) return;
  uint8_t p[8];
  SendToMaster(p, BuildRestartNotice(p));
}

int BuildStatisticsPacket(int kind, const uint8_t* data, int n, uint8_t out[5 + LSP_MAX_DATA]) {
  // A refused size returns 0 with the buffer untouched; the upper limit also keeps the copy inside
  // the caller's 77 bytes.
  if (n < 4 || n > LSP_MAX_DATA || !data) return 0;
  memcpy(out, "LSP", 4);
  out[4] = static_cast<uint8_t>(kind);
  memcpy(out + 5, data, static_cast<size_t>(n));
  return 5 + n;
}

// 8345 hundredths give 1, 23, 45, 0. Negative times count as zero, and minutes stop at 255 while
// the seconds and hundredths stay plain remainders.
void SplitRaceTime(int32_t hundredths, uint8_t out[4]) {
  const uint32_t t = hundredths > 0 ? static_cast<uint32_t>(hundredths) : 0;
  const uint32_t minutes = t / 6000;
  out[0] = static_cast<uint8_t>(minutes > 255 ? 255 : minutes);
  out[1] = static_cast<uint8_t>(t / 100 % 60);
  out[2] = static_cast<uint8_t>(t % 100);
  out[3] = 0;
}

// 372304 hundredths give 1, 2, 3, 4, that is 1 h 2 min 3.04 s. Hours stop at 255.
void SplitRaceTimeHours(int32_t hundredths, uint8_t out[4]) {
  const uint32_t t = hundredths > 0 ? static_cast<uint32_t>(hundredths) : 0;
  const uint32_t hours = t / 360000;
  out[0] = static_cast<uint8_t>(hours > 255 ? 255 : hours);
  out[1] = static_cast<uint8_t>(t / 6000 % 60);
  out[2] = static_cast<uint8_t>(t / 100 % 60);
  out[3] = static_cast<uint8_t>(t % 100);
}

// ---- Sending ----

void ReportUserJoined(uint32_t masterId) {
  if (masterId == 0 || !CanReportToMaster()) return;
  uint8_t p[8];
  // The inner call fills the buffer and returns its length, and it has finished before
  // SendToMaster starts. The other senders use the same pattern.
  SendToMaster(p, BuildUserJoined(masterId, p));
}

void ReportUserLeft(uint32_t masterId) {
  if (masterId == 0 || !CanReportToMaster()) return;
  uint8_t p[12];
  SendToMaster(p, BuildUserLeft(masterId, p));
}

int SendJoinerLogin(const char* userName, uint8_t token, uint16_t seed, uint32_t proof) {
  if (!CanReportToMaster()) return 0;
  uint8_t p[36];
  return SendToMaster(p, BuildJoinerLogin(userName, token, seed, proof, p));
}

// CanReportToMaster is tested before the skin is remembered, so a skin seen while the master
// cannot be told is still reported by a later call.
void ReportSkinToMaster(int user, const char* code, const char* skin) {
  if (!ValidUser(user) || !code || !skin || !skin[0] || !strcasecmp(skin, "DEFAULT") || !CanReportToMaster()) return;
  char text[20];
  // Must be formed and cut exactly as in BuildSkinReport, as this text stands for what was last
  // sent.
  snprintf(text, sizeof text, "%s_%s", code, skin);
  MultiplayerUser& u = UserTable[user];
  char* last = strcasecmp(code, "HEL") == 0 ? u.lastHelmetSkin : u.lastCarSkin;
  if (strncmp(last, text, 20) == 0) return;
  // Remembered before sending and whatever the outcome, so a failed send is not repeated for the
  // same skin.
  snprintf(last, 20, "%s", text);
  uint8_t p[24];
  SendToMaster(p, BuildSkinReport(code, skin, p));
}

void ReportPasswordFlags() {
  if (!CanReportToMaster()) return;
  uint8_t p[8];
  SendToMaster(p, BuildPasswordFlags(p));
}

int SendMasterQuery(uint32_t masterId, const char* text) {
  if (!CanReportToMaster()) return 0;
  uint8_t p[72];
  return SendToMaster(p, BuildMasterQuery(masterId, text, p));
}

int SendToMasterForPlayer(const uint8_t* data, int kind, int n, int user) {
  // The time-out moves even when the packet cannot go. An invalid user merely skips this step; the
  // packet is still sent.
  if (ValidUser(user)) UserTable[user].masterTimeout = GameClockMs + MASTER_USER_TIMEOUT_MS;
  if (!CanReportToMaster()) return 0;
  uint8_t p[5 + LSP_MAX_DATA];
  const int length = BuildStatisticsPacket(kind, data, n, p);
  return length ? SendToMaster(p, length) : 0;
}

void SendPlayerIdToMaster(int user, int kind) {
  if (!ValidUser(user) || UserTable[user].masterId == 0) return;
  uint8_t data[4];
  PutU32(data, UserTable[user].masterId);
  SendToMasterForPlayer(data, kind, 4, user);
}

// The master id comes from the user table, so the banned user must still be listed there. Names
// compare without regard to case and the first match ends the search.
void ReportBanToMaster(const char* userName) {
  if (!userName || !userName[0]) return;
  for (int i = 0; i < UserTableCount; ++i) {
    if (strncasecmp(UserTable[i].userName, userName, sizeof UserTable[i].userName) == 0) {
      SendPlayerIdToMaster(i, LSP_BANNED);
      return;
    }
  }
}

bool TrackCountsForStatistics() {
  const TrackFields t = CurrentTrackFields();
  // The fourth track is the training ground: only its longer
  // configurations are raced for times.
  constexpr int TRAINING_TRACK = 3;
  if (t.index < 0) return false;
  // Index 3 in configuration 2 does not count, in configuration 3 it does; any other track in the
  // table counts.
  return t.index != TRAINING_TRACK || t.configuration >= 3;
}

// The id comes from the caller and 0 is accepted, unlike in the split and car reports, which drop
// a user without one.
void ReportLapToMaster(int user, uint32_t masterId, int carIndex, int32_t lapTime) {
  if (carIndex < 0 || !TrackCountsForStatistics()) return;
  const TrackFields t = CurrentTrackFields();
  uint8_t data[12];
  PutU32(data, masterId);
  // The test above has ruled out index -1, which would have become 255 here.
  data[4] = static_cast<uint8_t>(t.index);
  data[5] = static_cast<uint8_t>(t.configuration - 1);
  data[6] = static_cast<uint8_t>(t.reversed);
  data[7] = static_cast<uint8_t>(carIndex);
  SplitRaceTime(lapTime, data + 8);
  SendToMasterForPlayer(data, LSP_LAP, 12, user);
}

void ReportSplitToMaster(int user, int split, int32_t splitTime) {
  if (!ValidUser(user) || UserTable[user].masterId == 0 || !TrackCountsForStatistics()) return;
  const int kind = split + 10 < LSP_SPLIT_1 ? LSP_SPLIT_1 : split + 10 > LSP_SPLIT_3 ? LSP_SPLIT_3 : split + 10;
  uint8_t data[8];
  PutU32(data, UserTable[user].masterId);
  SplitRaceTime(splitTime, data + 4);
  SendToMasterForPlayer(data, kind, 8, user);
}

void ReportCarToMaster(int user, int carIndex) {
  if (!ValidUser(user) || UserTable[user].masterId == 0 || carIndex < 0) return;
  uint8_t data[8] = {};
  PutU32(data, UserTable[user].masterId);
  data[4] = static_cast<uint8_t>(carIndex);
  SendToMasterForPlayer(data, LSP_CAR, 8, user);
}

void ReportDistanceToMaster(int user, const uint8_t packet[4]) {
  if (!ValidUser(user) || UserTable[user].masterId == 0) return;
  uint16_t value = GetU16(packet + 2);
  // Values up to 2048 pass unchanged, as do 0xFFFF and 0xFFFE; anything else, such as 3000, is
  // sent as 0xFFFD.
  if (value > 2048 && value != 0xFFFF && value != 0xFFFE) value = 0xFFFD;
  uint8_t data[8];
  PutU16(data, value);
  data[2] = packet[1];
  data[3] = 0;
  PutU32(data + 4, UserTable[user].masterId);
  SendToMasterForPlayer(data, LSP_DISTANCE, 8, user);
}

// The 8 bytes of fields and 64 of text make exactly LSP_MAX_DATA, so a longer layout would be
// refused by BuildStatisticsPacket. A negative track or car goes as 255.
int SendStatisticsQuery(int user, int trackIndex, int configuration, int reversed, int carIndex, const char* text) {
  if (!ValidUser(user) || UserTable[user].masterId == 0) return 0;
  uint8_t data[72] = {};
  PutU32(data, UserTable[user].masterId);
  data[4] = static_cast<uint8_t>(trackIndex < 0 ? 255 : trackIndex);
  data[5] = static_cast<uint8_t>(configuration - 1);
  data[6] = static_cast<uint8_t>(reversed);
  data[7] = static_cast<uint8_t>(carIndex < 0 ? 255 : carIndex);
  PutText(data + 8, 64, text);
  return SendToMasterForPlayer(data, LSP_QUERY, 72, user);
}

void ReportTakeOverToMaster(int newUser, int oldUser) {
  // Only the new driver needs a master id; the old one's may go as 0.
  if (!ValidUser(newUser) || !ValidUser(oldUser) || UserTable[newUser].masterId == 0) return;
  uint8_t data[8];
  PutU32(data, UserTable[newUser].masterId);
  PutU32(data + 4, UserTable[oldUser].masterId);
  SendToMasterForPlayer(data, LSP_TAKE_OVER, 8, newUser);
}

// Sends two packets, the result and then the place. An AI player goes under id 0, while a human
// without a master id is dropped. The row must hold at least 52 bytes, as the last time is read
// from offset 48.
void ReportResultToMaster(const uint8_t* row, int position, int players, int user, bool ai, int carIndex) {
  if (!row || !ValidUser(user)) return;
  const uint32_t id = ai ? 0 : UserTable[user].masterId;
  if (!ai && id == 0) return;
  uint8_t data[16];
  PutU32(data, id);
  SplitRaceTimeHours(static_cast<int32_t>(GetU32(row + 44)), data + 4);
  SplitRaceTime(static_cast<int32_t>(GetU32(row + 48)), data + 8);
  PutU16(data + 12, GetU16(row + 36));
  data[14] = static_cast<uint8_t>(carIndex < 0 ? 255 : carIndex);
  data[15] = row[41];
  SendToMasterForPlayer(data, LSP_RESULT, 16, user);
  uint8_t place[8] = {};
  PutU32(place, id);
  // The caller counts places from 0, so position 0 is sent as 1.
  place[4] = static_cast<uint8_t>(position + 1);
  place[5] = static_cast<uint8_t>(players);
  SendToMasterForPlayer(place, LSP_POSITION, 8, user);
}

}  // namespace qov
