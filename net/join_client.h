// The guest's side of the joiner handshake, as a step machine the join
// screen runs once a frame: connect to the host in the background, ask for
// its track (proving the password for the host's challenge), load it, take
// the OK, open the UDP path, receive the guest list and the initial state
// of the race, and wait for every user's first frames. The world and the
// race are reached through JoinWorld, filled in by the game above.
#pragma once
#include <cstdint>

namespace qov {

struct JoinWorld {
  // The track the host names is the loaded world (its text, as the host's
  // track packet holds it).
  bool (*trackLoaded)(const char* track) = nullptr;
  // Starts loading it; false when there is no such track here.
  bool (*loadTrack)(const char* track, int configuration, int reversed, int weather) = nullptr;
  // One loading step; true while the world still loads.
  bool (*loadStep)() = nullptr;
  void (*selectConfiguration)(int configuration, int reversed) = nullptr;
  int (*lightScheme)() = nullptr;
  void (*selectLightScheme)(int scheme) = nullptr;
  // A fresh race record for the session being joined.
  void (*createRace)() = nullptr;
  // An initial-state packet (players, cars, wear, damage, layout
  // objects, results, race states), answering the count the progress line
  // shows (players in the race, layout objects, result rows); and the game
  // state packet that ends them, given once the session has started.
  int (*initialStatePacket)(const uint8_t* packet, int length) = nullptr;
  void (*gameState)(const uint8_t* packet, int length) = nullptr;
};
extern JoinWorld JoinWorldLinks;

// The master mode of the running game: 0 not on the master, 1 listed, 2
// hidden (a guest takes it from the host's OK, a host from its setting).
extern int OnlineMode;

enum JoinStep {
  JOIN_FORM = 0,
  // Through the master: a user search (request 4) or a game by name
  // (request 1), the link opening, the master's answer.
  JOIN_FIND_USER = 1,
  JOIN_USER_LINK = 2,
  JOIN_FIND_GAME = 3,
  JOIN_GAME_LINK = 4,
  JOIN_USER_ANSWER = 5,
  JOIN_GAME_ANSWER = 6,
  JOIN_CONNECT = 7,
  JOIN_START_CONNECT = 8,
  // The master found the host: its link closes and the join presents the
  // master's ticket to the host.
  JOIN_CLOSE_MASTER = 9,
  JOIN_TICKET_CONNECT = 10,
  JOIN_TRACK_INFO = 11,
  JOIN_LOAD_TRACK = 12,
  JOIN_WAIT_OK = 13,
  JOIN_UDP = 14,
  JOIN_CONNECTING = 15,
  JOIN_GUEST_INFO = 16,
  JOIN_LIGHTING = 17,
  JOIN_STATE_REQUEST = 18,
  JOIN_PLAYER_INFO = 19,
  JOIN_INITIAL_STATE = 20,
  JOIN_FIRST_MESSAGES = 21,
};

enum JoinResult { JOIN_RUNNING = 0, JOIN_DONE = 1, JOIN_FAILED = 2, JOIN_BACK = 3 };

struct JoinClientState {
  int step = JOIN_FORM;
  uint32_t now = 0;        // timeGetTime at the frame's start
  uint32_t stepStart = 0;
  uint32_t lastUdpSend = 0;
  uint32_t lastAlive = 0;
  int slot = -1;
  int userCount = 0;       // the guests the host announced, and the host
  int failed = 0;
  int back = 0;
  int done = 0;
  char address[16] = {};
  char port[8] = {};
  char hostGameName[32] = {};
  // The host's track as its track packet names it.
  char track[32] = {};
  int configuration = 0, reversed = 0, weather = 0;
  uint32_t hostOptions = 0;
  char progress[64] = {};  // the progress line
  char message[64] = {};   // why the join failed or went back
  // A user search found the user on a host (named in hostGameName): the
  // screen offers to join it.
  int offerJoin = 0;
};
extern JoinClientState JoinClient;

// Starts a join of the host at a local network address (the step becomes
// JOIN_CONNECT); false with the message when the address is not a local one.
bool StartJoinClient(const char* address, const char* port);
// Joins the game of that name, or finds the host of that user, through
// the master server (starting at JOIN_FIND_GAME or JOIN_FIND_USER).
void StartJoinByName(const char* gameName);
void StartUserSearch(const char* userName);
// Runs the step of this frame.
JoinResult UpdateJoinClient();
// Gives the join up: the network closed, back to the form.
void AbandonJoinClient();

// The packet callbacks of the connect phase and of the initial state
// (their own step decides what each length means).
void HandleConnectPhasePacket(int connection, int length, const uint8_t* payload);
void HandleInitialStatePacket(int connection, int length, const uint8_t* payload);

// Time-outs of the join's waits (timeGetTime milliseconds).
constexpr uint32_t JOIN_WAIT_MS = 8000;
constexpr uint32_t JOIN_FIRST_MESSAGES_MS = 20000;
constexpr uint32_t JOIN_UDP_RESEND_MS = 251;
constexpr uint32_t JOIN_ALIVE_MS = 6000;
constexpr uint32_t JOIN_MASTER_REPLY_MS = 20000;

}  // namespace qov
