// Services of multiplayer and the dedicated host that start-up, the main
// loop and the main window call.
#pragma once
#include <cstddef>
#include <cstdint>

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

// Game packets: queued for every user's next frame block (this computer's
// too), or sent to the host alone; UpdateNetwork sends the frame's block
// at once.
void QueueGamePacket(const uint8_t* data, size_t length);
void SendToHost(const uint8_t* data, size_t length);
void UpdateNetwork();
// This computer is a guest of a multiplayer game.
bool IsMultiplayerGuest();

// Tests watch the packets: `toHost` false for a queued game packet.
using GamePacketObserver = void (*)(bool toHost, const uint8_t* data, size_t length);
void SetGamePacketObserverForTesting(GamePacketObserver observer);
void SetMultiplayerGuestForTesting(bool guest);

// What the cars use: the network's diagnostic lines, whether a
// multiplayer game runs and reports statistics, and the skin download
// queue (0 when a request is refused).
extern int NetDebugMessages;
extern int MultiplayerGameOn;
extern int StatisticsReporting;
int QueueSkinDownload(const char* carCode, const char* skinName);
// False while a vote runs and is not yet settled: cars then send no
// condition, damage or flag packets.
bool IsVoteSettled();
// Set while a guest joins the game: cars hold back their option packets.
extern int GuestJoining;

}  // namespace qov
