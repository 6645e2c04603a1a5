// Services of multiplayer and the dedicated host that start-up, the main
// loop and the main window call.
#pragma once

namespace qov {

// The dedicated host console (RUN_NOGFX): prepared and painted at start-up,
// refreshed every frame, fed the keys instead of the focus screen.
void InitHostConsole();
void PaintHostConsole();
void RefreshHostConsole();
void HostConsoleKey(int code);

void LoadBans();
void SaveBans();
void InitialiseSkinDownloadLocks();
void FreeHostList();

// Shift+F8 flips it: the network code shows its diagnostic lines.
extern int NetworkDebug;
// Set while a multiplayer replay plays.
extern int MultiplayerReplayPlaying;
// Ctrl+T: asks the host for position updates by TCP.
void RequestTcpPositions();

}  // namespace qov
