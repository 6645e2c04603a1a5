// The game session: the running race as the local player experiences it.
// It owns the local control record, knows the own car and the car the
// camera follows, holds the race's physics world, counts the race steps
// and runs them in fixed 0.01 s steps from GameSession::Frame, which the
// screen that owns the session calls once per frame. There is at most one
// session; CurrentSession points to it and is null outside a race.
//
// Everything that changes the race for every player (restart, qualify,
// end, votes, pause, pit requests) travels as game packets 17 and 18 and
// acts when the packet is played at its network frame, in single player
// as in a network game.
#pragma once
#include <cstdint>
#include <vector>

#include "car/car_records.h"
#include "core/game_mode.h"
#include "core/smooth_motion.h"
#include "session/dashboard_dial.h"
#include "world/physics_world.h"

namespace qov {

class AreaObject;
class Car;
struct Screen;

// Session kinds at creation.
enum SessionKind { SESSION_KIND_RACE = 0, SESSION_KIND_INTRO = 1, SESSION_KIND_MENU_REPLAY = 2 };

constexpr int ECHO_LINES = 8;
constexpr int ECHO_FRAMES = 44100;      // stereo float frames of one line's delay memory
constexpr int SOUND_MIX_FRAMES = 22050;  // stereo float frames of the dry and wet buffers
constexpr int SESSION_DIALS = 7;
constexpr int STATUS_TEXT_SIZE = 64;
constexpr int TEMP_REPLAY_NAME_SIZE = 32;

// One delay line of the in-game echo.
struct EchoLine {
  float gainLeft = 0.2f, gainRight = 0.2f;  // send gains of this frame
  int32_t position = 0;                     // frames: read and write position
  int32_t length = 0;                       // frames of delay
  float lowLeft = 0, lowRight = 0;          // one-pole low-pass state
  float frames[ECHO_FRAMES][2] = {};        // the delay memory
};

// The head-tracking device's view of the session: the last data record
// read by the game camera and how stale it is.
// Frames of unchanged head-tracking data after which the device counts as
// failed and the look no longer follows it.
constexpr uint16_t HEAD_TRACKING_STALE = 30;
struct HeadTrackingState {
  uint16_t lastSignature = 0;
  uint16_t staleFrames = 0;  // frames without new data; HEAD_TRACKING_STALE means the device failed
  uint16_t status = 0;
  uint16_t signature = 0;
  uint32_t word = 0;
  float roll = 0, pitch = 0, yaw = 0;  // -16383..16383
};

struct GameSession {
  Screen* owner = nullptr;       // the screen whose frame drives the session; its child is the in-race menu
  int32_t running = 0;           // 1 while it runs; the first frame after it is cleared ends it
  int32_t logoReleased = 0;
  const char* savedPicture = nullptr;  // the owner's background picture, put back at the end
  CarControls controls;          // the local player's control record of this frame
  CarControls pendingCommands;   // one-frame commands of the in-game keys
  Car* ownCar = nullptr;         // driven by the local player
  Car* viewedCar = nullptr;      // followed by the camera
  AreaObject* areaCamera = nullptr;  // view 2: the area whose camera point is in use
  PhysicsWorld physics;          // the race's bodies
  int32_t cameraObjectIndex = -1;    // view 2: track camera object in use, -1 none
  int32_t introSession = 0;      // the replay behind the entry screen
  int32_t menuReplaySession = 0; // a replay chosen from the entry menu
  uint8_t drumelChecked = 0;     // the motion stream was opened, if it is to be, at the first frame
  float controlTime = 0;         // s for which the controls have been live (fades the steering force in)
  float keyboardSteerAngle = 0;  // rad, kept between frames
  float headPitch = 0;           // rad, written by the game camera
  float lookTarget = 0, lookAngle = 0, lookRate = 0;  // rad, rad, rad/s: the look spring
  float viewHeading = 0, viewPitch = 0, viewRoll = 0;  // rad: free camera
  float cameraZoom = 0;          // the track camera's zoom of view 2
  float cameraZoom2 = 0;         // its second zoom value, 0 for the follow camera
  // The look of the in-car views this frame (rad): heading, pitch, roll.
  float lookHeading = 0, lookPitch = 0, lookRoll = 0;
  uint8_t mouseLook = 0;         // the mouse turns the head
  uint8_t noOverlay = 0;         // no name tags and no in-race displays
  uint8_t nameTags = 1;          // the name tags are on (the race view hides them behind its panel)
  float smoothedSteer = 0;       // -1..1, kept between frames
  float pedalThrottle = 0, pedalBrake = 0, pedalClutch = 0, pedalHandbrake = 0;  // 0..1, kept
  int32_t viewControlled = 0;    // an outside program moves the free camera
  SmoothMotion viewMotion[3];    // heading, pitch, roll
  DashboardDial dials[SESSION_DIALS];
  float steerGauge[3] = {};      // wheel angle, steering value, lock (rad)
  char gearText[4] = {};
  char statusText[STATUS_TEXT_SIZE] = {};
  char tempReplayName[TEMP_REPLAY_NAME_SIZE] = {};  // "data\spr\%s.spr" deleted at the end
  uint8_t replayPlayback = 0;
  uint8_t replayRestart = 0;
  uint8_t outOfSync = 0;         // a replay's check value did not match: the race step freezes
  uint8_t cursorHidden = 0;
  uint8_t keepDrivingWhileTyping = 0;
  uint8_t keyboardDriving = 0;   // the owner has no child and Shift is not held
  uint8_t userView = 0;
  int32_t keepViewType = 0;
  int32_t customView = 0;
  int32_t qualifyPlacing = 0;
  int32_t qualifyingRun = 0;     // a qualifying session started in this session: the grid follows it
  int32_t resetRenderTargets = 0;
  int32_t stepCount = 0;         // race steps since this session's race start
  int32_t askLapFileName = 0;
  int32_t showCursor = 0;
  int32_t lookCamera = 0;
  int32_t lookKey = 0;           // 0 none, 1 rear, 2 left, 3 right
  int32_t lastLookKey = 0;
  int32_t soundPosition = 0;     // output ring frame mixed up to
  EchoLine echo[ECHO_LINES];
  int32_t resetLatch = 0, pitLimiterLatch = 0;
  int32_t startCover = 0;        // the race start cover is shown
  int32_t hornSent = 0, hornChanged = 0, flashSent = 0, flashChanged = 0;
  int32_t messageCountdown1 = 0, messageCountdown2 = 0;  // steps
  uint32_t carRefreshTime = 0;   // GameClockMs of the next deferred car refresh
  int32_t forceDiagram = 0;
  int32_t testDrive = 0;         // a loaded replay goes on as a drive of its first local player
  HeadTrackingState headTracking;

  // Creates and starts the session (CurrentSession). `resume`: the race
  // already runs elsewhere.
  static GameSession* Create(Screen* owner, int kind, int resume);
  // Starts or restarts the race.
  static void StartRace(GameSession* session, int replay, int keepResults, int startStep);
  static void PlaceCarOnGrid(GameSession* session, int player, int pit);
  static void GridPosition(GameSession* session, FixedVector& position, float& heading, int place, Car* car);
  static void AltGridPosition(GameSession* session, FixedVector& position, float& heading, int place);
  // One displayed frame; may free the session.
  static void Frame(GameSession* session);
  // One 0.01 s step of the whole race.
  static void RaceStep(GameSession* session, int lastOfFrame);
  static void CountStep(GameSession* session);
  static void UpdateSound(GameSession* session, int inside, int closedCabin);
  static void Key(GameSession* session, int type, void* data);
  static void TallyVotes(GameSession* session);
  static void SaveAutoReplay(GameSession* session);
  static int AddCar(GameSession* session, int player);
  static void NextViewedCar(GameSession* session, int backwards);
  static void UpdateLookDirection(GameSession* session);
  static void Leave(GameSession* session);
  static int DashboardLights(GameSession* session);

  // Called as each race step begins, before the AI drivers act: a headless
  // race (the off-line listener's, the tests') drives its cars from
  // recorded control streams there. Null: nobody watches.
  using RaceStepObserver = void (*)(GameSession* session, int lastOfFrame);
  static void WatchRaceSteps(RaceStepObserver observer);
  // A network game outside the game mode only moves the cars from their
  // position packets; the network test mode's computers drive theirs as
  // the game does (their AI drivers, their players' recorded controls).
  static void StepNetworkRacesFully(bool on);
};

// ---- Global session state (the flags every room reads: core/game_mode.h) ----
extern GameSession* CurrentSession;
extern uint32_t RaceStartMs;   // GameClockMs of race step 0
extern int32_t StepDue;        // (GameClockMs - RaceStartMs) / 10, 0 before the start
extern int SessionPaused;
// Set by the frame while it steps a race, read by the main loop's frame
// limiter.
extern int SessionSteppedLastFrame;

// The Drumel motion stream of a session: opened at its first frame when
// the "Drumel Mode " asks for it (not for the entry screen's replay nor a
// multiplayer replay), fed after each frame's race steps.
void OpenSessionDrumel(GameSession* s);
void FeedDrumel(GameSession* s);

// "practice session", "qualifying" or "race".
const char* SessionKindText();

// ---- Players joining and leaving, the viewed car, the free camera ----
struct RacePlayer;
struct Race;
int AddPlayerCar(RacePlayer& player);
void RemovePlayerCar(RacePlayer& player);
void ReleaseOwnCar();
void TakeOwnCar(RacePlayer& player);
// The race player whose car is viewed, or null.
RacePlayer* FindViewedPlayer(GameSession* session);
void ViewCar(Car* car);
void ViewPlayerCar(int index);
// View 4 with "Driver Pos View ", else 3.
void SelectDefaultView();
// Ignores modes above 4.
void SetViewMode(int mode);
void EnterUserView();
void ApplyCarViewOption(RacePlayer& player);
void EndSessionDrivers();
void StartTrackIr();
void PlayViewedCarSound(Car* car);
// The free camera of an outside program (view modes above 2 only).
void GetViewAngles(float& heading, float& pitch, float& roll);
void MoveViewAngles(float heading, float pitch, float roll, float seconds);
void HoldViewAngles();
void ReleaseViewControl();
int IsViewControlled();

// ---- Votes and delayed race control ----
// A vote or decision (1 end, 2 restart, 3 qualify) from a connection; 0 is
// this program.
void HandleVote(int connection, int action, const char* message);
// An in-game race request (packet 17) played from `connection`'s block.
void HandleSessionPacket(Screen* screen, GameSession* session, int connection, const uint8_t* packet);
void ApplyVoteGridOrder(int action);
// The pending race action (0 none, 1 end, 2 restart, 3 qualify) and its
// countdown in network frames.
extern int PendingRaceAction;
extern int PendingRaceCountdown;

// ---- Small accessors, safe without a session ----
void RequestSessionEnd();
void StartReplayPlayback();
void WatchReplay();
void StopSpRecording();
int IsWatchingReplay();
Car* GetViewedCar();
bool IsUserView();
// The view is from outside the cars: view 1 or 2, or the user view.
bool IsExternalView();
// The session mixes this car's sound in full (one of the nearest four).
bool IsHeardCar(const Car& car);
void KeepDrivingWhileTyping();
void OnReplayEnd();
void MarkReplayOutOfSync();
void AskLapDataFileName();
// The names entered for the replays to keep ("Name of SPR replay to SAVE",
// "Name of MPR replay to SAVE"): the single-player recording is kept
// under the name and played back at once; the multiplayer one is kept and
// the race goes on. An empty name keeps nothing ("Can't save with no
// name"); a name that could reach outside the replay folder is refused
// ("Invalid characters") and the recording goes on. When the finished
// recording cannot be moved to its name, a message box says so and the
// recording waits under its temporary name to be named again.
void SaveSpReplayAs(GameSession* session, const char* name);
void SaveMpReplayAs(GameSession* session, const char* name);
// A finished recording whose keeping failed waits for a name.
bool ReplayAwaitsName(bool multiplayer);
// The name entered for the viewed car's next lap of data ("Name of next
// lap data file"): arms its recorder, or with an empty name disarms it.
void SetLapDataName(GameSession* session, const char* name);
void LeaveRaceMenu();
void ReadControllersOutsideSession();
void ShowTimeSpeed();
void HalveTimeSpeed();
void DoubleTimeSpeed();
void StopScreenSession(Screen* screen);
void ClearSessionPhysics();
// ---- Race requests and the race questions of the cars and the network
// (session/race_requests.cpp) ----
// StepDue from the race clock (GameClockMs - RaceStartMs) / 10, 0 while the
// clock is before the start; in a multiplayer game the network's frame.
void SetRaceClockBase();
// The host's settings give qualifying and a race length, on a closed path.
bool IsQualifyingRunning();
// The race's answers to the network's questions of the cars: no vote
// counts down below 200 frames; a race (not qualifying) with laps is under
// way; the race distance is complete at `laps` laps and `totalTime`
// hundredths (the race's laps, or for a race of hours its time).
bool RaceVoteSettled();
bool RaceRunning();
bool RaceDistanceDone(int laps, int32_t totalTime);
// Every user's vote cleared and no race action pending.
void CancelAllVotes();
// Race requests of the keys: each queues its game packet 17 unless it is
// refused (a guest joining, the same vote already cast); a join asks the
// host.
void RequestEndRace();
void RequestStartRace();
void RequestQualify();
void RequestJoinRace();
// Whether another car stands within 6 m of the layout's start.
bool StartIsBlocked();
// A guest's leave: the distance reports of his cars, then the leave packet
// to the host, which lets him go.
void RequestLeave();
// The start order of the next race (session/host_services.cpp), on the
// host or a single player: with two or more players, by the qualifying
// results after a qualifying session while qualifying is still set, else by
// "Race Start " (1 the results, 2 the results reversed, 3 at random, 0
// not at all). The outside program hears of it (REO) and the 28-byte
// MPT_GRID_ORDER goes out at once.
void SendGridOrder();
// The grid order packet of a mode for the race as it stands; false when
// there is no order to send (fewer than two players, mode 0, or a results
// order without results). Random draws step SharedRandom.
bool BuildGridOrder(const Race& race, int mode, uint8_t packet[28]);
// The letters of the connection list for a human player's user: what his
// controls are, from the player flags.
void SetControlLetters(RacePlayer& player);
// 18: every local or remote player of the user goes to the pits.
void PitUserCars(int user);
// The session's answers to the network and its packet handlers
// (session/session_net.cpp), installed with the program's links.
void InstallSessionNetLinks();
// The host status files read the running game.
void InstallHostStatusSource();

// How many steps a position packet's step lies before the race step (a
// negative count: after it), both taken round the 16-bit circle that the
// packet's step travels in.
int16_t PositionPacketAge(uint32_t raceStep, uint32_t packetStep);

}  // namespace qov
