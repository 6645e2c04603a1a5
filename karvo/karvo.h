// The link to the one outside program that watches and steers the game over
// UDP. Every packet in both directions begins with a four-byte tag: three
// capital letters and a zero byte. All numbers are little-endian.
#pragma once
#include <cstdint>

namespace qov {

struct RacePlayer;
struct RaceResult;

// Link state: closed, waiting for a client, or registered by a client's ISI
// packet.
enum KarvoLinkState { KS_CLOSED = 0, KS_LISTENING = 1, KS_CONNECTED = 2 };

// Wishes of the registered client (the flags byte of its ISI packet).
enum KarvoClientFlag {
  ISF_EVENTS = 1,  // race event packets wanted
  ISF_MSS = 4,     // messages of users as MSS packets instead of MSO
};

class Karvo {
 public:
  // Opens the link's port (the karvo start option or chat command).
  static void Initialise();
  // Closes it (chat command and shutdown).
  static void Close();
  static int LinkState();
  static int ClientFlags();
  // True when a client has registered and asked for race events; every event
  // sent from elsewhere in the program is guarded by it.
  static bool IsConnected();
  // Sends one packet to the registered client.
  static void Send(const void* packet, int size);
  // Sends a packet whose last two bytes take the link's sequence number,
  // for the client to acknowledge.
  static void SendReliable(uint8_t* packet, int size);
  // The result packet of a row of the race's result table and its player
  // (null when no player bears the row's name).
  static void SendResult(const RaceResult& row, const RacePlayer* player);
  // Race events: a player's lap (time in race steps) and split (the check
  // point index + 1 and the time).
  static void SendLap(int zero, const RacePlayer& player, int time);
  static void SendSplit(const RacePlayer& player, int checkPoint, int time);

  // Tests stand in for a registered client: the link state and flags it
  // would have, and a sink that receives every packet sent (null for none).
  using PacketSink = void (*)(const uint8_t* packet, int size);
  static void SetLinkForTesting(int state, int flags, PacketSink sink);
};

}  // namespace qov
