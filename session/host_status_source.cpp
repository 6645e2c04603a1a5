// What the host status files (host<port>.txt, guest.txt) say, read from the
// running game: whether this program hosts, the race, the track and the
// user of every connection.
#include "core/config.h"
#include "core/start_options.h"
#include "net/frame_stream.h"
#include "net/net_services.h"
#include "screens/screen_services.h"
#include "session/game_session.h"
#include "world/world_links.h"

namespace qov {

namespace {

void FillHostStatus(HostStatus* status) {
  status->replayPlaying = MultiplayerReplayPlaying != 0;
  // Outside multiplayer the host's file says "offline".
  status->isHost = MultiplayerHost != 0 || MultiplayerGameOn == 0;
  status->multiplayerOn = MultiplayerGameOn != 0;
  status->raceRunning = CurrentSession != nullptr;
  status->joinedGame = ServerName;
  char track[16] = "";
  WorldFormatCurrentTrack(track, sizeof track);
  status->track = track;
  status->qualifyingMinutes = SetupQualifyingMinutes;
  status->raceLength = SetupRaceLength;
  status->connectionUsers.clear();
  const int users = UserTableCount < MAX_USERS ? UserTableCount : MAX_USERS;
  for (int i = 0; i < users; ++i) {
    char name[sizeof UserTable[i].userName + 1] = {};
    for (size_t c = 0; c < sizeof UserTable[i].userName && UserTable[i].userName[c]; ++c) {
      name[c] = UserTable[i].userName[c];
    }
    status->connectionUsers.push_back(name);
  }
}

}  // namespace

void InstallHostStatusSource() { HostStatusProvider = FillHostStatus; }

}  // namespace qov
