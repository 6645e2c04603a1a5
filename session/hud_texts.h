// The texts of the race overlay, chosen apart from the drawing: the one
// title line that tells the driver the most important thing now, the
// gear letter, the speedometer's range, the yellow flag's reach and the
// vote countdown. Each is a plain function of what the session knows, so
// that the choice can be tried without a display.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qov {

class Car;
struct GameSession;

// The gear letter of the rev counter: "R" in reverse; in neutral "N" when
// the target gear is neutral too, else "-"; "1" to "6" for gear numbers 2
// to 7 (0 reverse, 1 neutral, 2 first ...).
const char* GearText(int gear, int targetGear);

// The speedometer's scale end: (the whole part of the top speed (m/s) in
// km/h with `milesKm` 1, else in mph, / 10 + 1) x 10.
int SpeedometerRange(float topSpeed, int milesKm);

// Path nodes within which a yellow-flag cause ahead raises the flag.
constexpr int YELLOW_FLAG_NODES = 30;
// A car at node `other` lies 1..30 nodes ahead of `viewed` on a path of
// `nodeCount` nodes (the distance taken round the path).
bool IsYellowFlagAhead(int viewed, int other, int nodeCount);

// "%s %s : %d": the thing, the action and the seconds left of a race
// action (1 end, 2 restart, 3 qualify) counting down `countdown` frames.
void VoteCountdownText(char* out, size_t size, int action, bool qualifyingRuns, bool raceRuns, int countdown);

// The pit stop time a lesson drive demands, in hundredths (0 none): until
// a stop has lasted that long the overlay does not call it finished.
extern int32_t LessonPitStopTime;

// What the title line is chosen from: one frame's state of the session,
// the viewed car and the race.
struct TitleInputs {
  bool voteCountdown = false;  // a race action is pending with its countdown running
  int voteAction = 0, voteFrames = 0;
  bool qualifyingRuns = false, raceRuns = false;
  bool blinkOn = false;        // bit 0x400 of the game clock
  bool outOfSync = false;
  bool paused = false;
  const char* worldStatus = nullptr;  // the track world's status text
  bool carsLoaded = true;
  bool hasViewedCar = true;
  bool dedicated = false;      // a dedicated run mode
  uint8_t warning[4] = {};     // the viewed car's wrong-way warning packet (first byte 0: none)
  bool retired = false;
  const char* sessionText = nullptr;
  bool yellowFlag = false;     // the yellow-flag countdown runs
  bool blueFlag = false;
  bool remoteInPitStop = false;  // a car driven elsewhere doing pit work
  bool ownInPitStop = false;     // a car of this program doing pit work
  int pitState = 0, penaltyState = 0, pitItem = 0;
  int pitSteps = 0;              // race steps since the stop began
  int32_t lessonPitStopTime = 0;  // hundredths a lesson drive's pit stop must last, 0 none
  bool finished = false;
  const char* resultText = nullptr;
  int32_t resultTime = 0;        // hundredths, total plus penalty; 0 none
  int wrongWayMs = 0;            // the wrong-way counter x 10
  const char* raceControlText = nullptr;
  bool timeDisplayRunning = false;
  bool checkpointText = false;   // "Checkpoint Text " on
  bool splitTime = false;        // the time shown is a split, not a lap
  int32_t shownTime = 0;         // hundredths
  int startLightsMs = 0;         // since the start lights began
  bool beforeGreen = false;      // the green light is not shown yet
  bool qualifyingOrLayoutLaps = false;  // qualifying, or a layout race with laps set
  int lightState = 0;            // 0..3 counting
  bool layoutRace = false;
  int startDelaySteps = 0;       // the car's start delay left (steps)
  int viewMode = 0;
  const char* driverName = nullptr;
  // The track line.
  const char* configName = "";
  bool reversed = false;
  bool hotLapping = false, qualifying = false, lesson = false;
  int lapsByte = 0;              // the race length code: laps, tens of laps above 100, hours above 190
  int qualifyingMinutes = 0;
  int skillLevel = -1;           // -1: no skill label
  bool wind = false;
  float windSpeed = 0;           // m/s
  int milesKm = 1;
  bool pitStopRequired = false;
};

enum TitleRule {
  TITLE_NONE = 0,
  TITLE_VOTE = 1,
  TITLE_OUT_OF_SYNC,
  TITLE_PAUSED,
  TITLE_WORLD_STATUS,
  TITLE_CAR_ERROR,
  TITLE_NO_CARS,
  TITLE_WARNING,
  TITLE_RETIRED,
  TITLE_SESSION_TEXT,
  TITLE_YELLOW_FLAG,
  TITLE_BLUE_FLAG,
  TITLE_REMOTE_PIT,
  TITLE_OWN_PIT,
  TITLE_FINISHED,
  TITLE_WRONG_WAY,
  TITLE_RACE_CONTROL,
  TITLE_PENALTY,
  TITLE_CHECKPOINT_TIME,
  TITLE_READY,
  TITLE_RIDING,
  TITLE_TRACK,
};

constexpr int TITLE_TEXT_SIZE = 128;
struct TitleLine {
  int rule = TITLE_NONE;  // the rule that chose it
  char text[TITLE_TEXT_SIZE] = {};
  char second[TITLE_TEXT_SIZE] = {};  // "" for none
  uint32_t colour = 0;  // ARGB; 0 the "Split Text " colour
  bool shadow = true;
};

constexpr uint32_t TITLE_RED = 0xFFFF0000u;
constexpr uint32_t TITLE_YELLOW = 0xFFFFFF78u;  // (255, 255, 120)
constexpr uint32_t TITLE_BLUE = 0xFF5050FFu;    // (80, 80, 255)

// The first rule that applies decides. A blinking title (out of sync,
// paused) in its dark half shows nothing but still decides.
void ChooseTitleLine(const TitleInputs& in, TitleLine& out);

// The title inputs of a running session (the viewed car, the race, the
// world).
void GatherTitleInputs(const GameSession& session, TitleInputs& in);

}  // namespace qov
