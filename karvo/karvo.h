// The link to the one outside program (the Karvo client) that watches and
// steers the game over UDP. Every packet in both directions begins with a
// four-byte tag: three capital letters and a zero byte. All numbers are
// little-endian. Everything runs on the main thread; the socket is polled
// once a frame and never waited on.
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
  ISF_EVENTS = 1,       // race event packets wanted
  ISF_ACK = 2,          // reliable packets kept and resent until acknowledged
  ISF_MSS = 4,          // messages of users as MSS packets instead of MSO
  ISF_QUIET = 8,        // no error lines for this client
  ISF_KEEPALIVE = 0x10, // an ACK keep-alive after 20 s without a reply
  ISF_MCI = 0x20,       // the periodic position packet is MCI instead of NLP
};

// Sizes of the packets the link itself reads or writes.
constexpr int KARVO_MAX_PACKET = 256;
constexpr int KARVO_PACK_SIZE = 8;
constexpr int KARVO_ISI_SIZE = 24;
constexpr int KARVO_MOD_SIZE = 20;
constexpr int KARVO_CPP_SIZE = 32;
constexpr int KARVO_MST_SIZE = 68;
constexpr int KARVO_MTC_SIZE = 72;
constexpr int KARVO_STA_SIZE = 28;
constexpr int KARVO_VER_SIZE = 20;
constexpr int KARVO_LAP_SIZE = 92;
constexpr int KARVO_SPLIT_SIZE = 12;
constexpr int KARVO_RES_SIZE = 108;
constexpr int KARVO_RELIABLE_QUEUE = 64;
// Times of the link, ms.
constexpr uint32_t KARVO_SILENCE_MS = 120000;   // a client that sends nothing this long is dropped
constexpr uint32_t KARVO_KEEPALIVE_MS = 20000;
constexpr uint32_t KARVO_RESEND_MS = 4000;
constexpr uint32_t KARVO_RESEND_CHECK_MS = 100;
constexpr int KARVO_MAX_TRIES = 16;             // sends of one reliable packet before it is dropped
// Wrong admin passwords a registration may give within the guess window;
// beyond them registrations are refused unread until the window ends, so
// the password cannot be tried at datagram rate.
constexpr int KARVO_PASSWORD_GUESSES = 5;
constexpr uint32_t KARVO_GUESS_WINDOW_MS = 60000;

// What a race player is to the outside program: the names and numbers the
// lap and split packets carry.
struct KarvoPlayerFacts {
  char userName[24] = {};    // empty for local and AI players
  char playerName[24] = {};
  char carCode[32] = {};
  uint8_t index = 0;         // slot in the race's player table
  uint8_t playerId = 0;
};

class Karvo {
 public:
  // Opens the link's port (the karvo start option or chat command): 1, or 0
  // with its message.
  static int Initialise();
  // Closes it (chat command and shutdown).
  static void Close();
  // The client is dropped; the link listens again.
  static void Disconnect();
  static int LinkState();
  static int ClientFlags();
  // True when a client has registered and asked for race events; every event
  // sent from elsewhere in the program is guarded by it.
  static bool IsConnected();
  // True when the registered client gave the host's admin password (which
  // is not empty): only then do its chat lines and keys reach the host's
  // own commands.
  static bool IsAuthenticated();
  // The local port of the link's socket (0 while closed).
  static int LocalPort();
  // The registered client's address (network order) and its reply port.
  static uint32_t ClientAddress();
  static int ReplyPort();

  // The work of one frame: state changes, periodic packets, time-outs,
  // resends, and every datagram waiting. Nothing while closed.
  static void Poll();

  // One datagram as it came from the socket, from that address (network
  // order) and port: a registration, or a packet of the registered client.
  static void HandleDatagram(const uint8_t* datagram, int size, uint32_t fromAddress, uint16_t fromPort);

  // Sends one packet to the registered client.
  static void Send(const void* packet, int size);
  // The 8-byte tag and value form.
  static void SendPack(const char* tag, int32_t value);
  // Sends a packet whose last two bytes take the link's sequence number,
  // for the client to acknowledge.
  static void SendReliable(uint8_t* packet, int size);
  // The state packet as the game stands now.
  static void SendState();
  // The result packet of a row of the race's result table and its player
  // (null when no player bears the row's name).
  static void SendResult(const RaceResult& row, const RacePlayer* player);
  // Race events: a player's lap (time in race steps) and split: its check
  // point number + 1, as the split game packet carries it (3, 4, 5 for the
  // three splits), and the time.
  static void SendLap(int zero, const RacePlayer& player, int time);
  static void SendSplit(const RacePlayer& player, int checkPoint, int time);
  // Votes: a vote (1 end, 2 restart, 3 qualify) from a connection, every
  // vote cancelled, a vote carried out. Sent while a client is registered.
  static void SendVoteNotify(int kind, int connection);
  static void SendVoteCancel();
  static void SendVoteAction(int kind);
};

// Whether a registration from `sender` (network order) that gives the
// password `given` is let in while the host's admin password is `admin`:
// compared without regard to case; with no admin password only a client on
// this computer (127.x.x.x) is.
bool KarvoPasswordAccepted(const char* admin, const char* given, uint32_t sender);
// The tag of a split packet for the check point argument of SendSplit.
const char* SplitTag(int checkPoint);
// The lap and split packets of a player's facts.
void BuildLapPacket(const KarvoPlayerFacts& f, int time, uint8_t packet[KARVO_LAP_SIZE]);
void BuildSplitPacket(const KarvoPlayerFacts& f, int checkPoint, int time, uint8_t packet[KARVO_SPLIT_SIZE]);
// A race time in hundredths as the packets carry it: minutes, seconds,
// hundredths, 0.
void PutSplitTime(uint8_t* out, int hundredths);

}  // namespace qov
