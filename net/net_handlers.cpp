// The block handlers of the packet types that belong to the frame stream
// and the host's settings, played on every computer at the same frame.
#include <cstdio>

#include "core/little_endian.h"
#include "graphics/colours.h"
#include "net/connection.h"
#include "net/control_packets.h"
#include "net/frame_stream.h"
#include "net/net_links.h"
#include "net/net_services.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"

namespace qov {

namespace {

void Say(const char* text) { ShowMessage(text, &NamedColours[COLOUR_LIGHT_GREY], -1); }

}  // namespace

void (*GuestConnectingHook)() = nullptr;

// Byte 1 is capped, so a packet asking for 250 leaves FrameDelay at 100. PlaybackDelayFrames hands
// out this same variable.
void PlayFrameDelay(int, uint8_t* p, int) { FrameDelay = p[1] > 100 ? 100 : p[1]; }

void PlayUserStat(int user, uint8_t* p, int) {
  if (user >= 0 && user < UserTableCount) UserTable[user].statistic = p[1];
}

void PlayReady(int user, uint8_t* p, int) {
  // Ready bytes count only in session state 1. With no sessionValues link the default state is
  // also 1, so the packet is still accepted then.
  if (CurrentSessionValues().sessionState != 1 || user < 0 || user >= UserTableCount) return;
  UserTable[user].ready = p[1];
  // Called after the byte is stored, so that a listener reading the user table sees the new value.
  if (NetLinks.readyChanged) NetLinks.readyChanged();
}

void PlayGuestConnecting(int, uint8_t*, int) {
  Say(TX_3a_newgconn);
  if (KickVoteRunning()) CancelVote();
  // A newcomer voids the earlier ready bytes. They are written directly here, so readyChanged is
  // not called.
  for (int i = 0; i < UserTableCount; ++i) UserTable[i].ready = 0;
  GuestJoining = 1;
  if (IsMultiplayerHost() && !MultiplayerReplayPlaying && JoinerState == JS_GUESTS_INFORMED && GuestConnectingHook) {
    GuestConnectingHook();
  }
}

void PlayGuestFailed(int, uint8_t*, int) {
  Say(TX_3a_gfailcon);
  JoinerState = JS_NONE;
  GuestJoining = 0;
}

void PlayPacketsPerSecond(int, uint8_t* p, int) {
  // Kept within 1 to 6: a byte of 0 gives 1 and a byte of 9 gives 6.
  PositionPacketsPerSecond = p[1] < 1 ? 1 : p[1] > 6 ? 6 : p[1];
  char line[48];
  snprintf(line, sizeof line, TX_3a_packs_ps, PositionPacketsPerSecond);
  Say(line);
}

void PlayAllowedCars(int, uint8_t* p, int) { SetAllowedCarsAndFlags(GetU32(p + 4), static_cast<uint32_t>(HostFlags)); }
// The mask and the flags are set by one call, so each of these two handlers passes the other value
// on as it stands.
void PlayHostFlags(int, uint8_t* p, int) { SetAllowedCarsAndFlags(AllowedCarsMask, GetU32(p + 4)); }

void PlayBlockMessages(int user, uint8_t* p, int) {
  if (user < 0 || user >= UserTableCount) return;
  char line[96];
  snprintf(line, sizeof line, p[1] ? TX_3g_x_blkmsg : TX_3g_x_unblkm, UserTable[user].driverName);
  Say(line);
}

// Low byte first: bytes 0x34 and 0x12 give 0x1234.
void PlayHostOptions(int, uint8_t* p, int) { HostOptions = p[2] | p[3] << 8; }

void PlayTrackLoaded(int, uint8_t*, int) {
  if (MultiplayerGameOn) Say(TX_3a_trkloadd);
  ChangingTrack = 0;
  TrackLoading = 0;
  if (NetLinks.trackLoaded) NetLinks.trackLoaded();
}

}  // namespace qov
