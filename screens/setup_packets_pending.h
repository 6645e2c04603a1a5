// NOT YET (goes with the network core): the handlers of the packets the
// race setup and track selection screens send, for this computer alone
// as its own host, and the users' ready and track flags they read.
#pragma once

namespace qov {

// The handlers given to the frame stream's stand-in (start-up installs
// them with the other links).
void InstallSetupPacketHandlers();
// No user ready, no track change pending, no player ids given out lately.
void ResetSetupPackets();
bool UserIsReady(int user);
void ClearUserReadyFlags();
// A track request was applied and its world is still to report loaded.
bool TrackLoadPending();
// Multiplayer stops; a host starts a local game, a guest leaves.
void StopMultiplayer();
void LeaveOnlineGame();

}  // namespace qov
