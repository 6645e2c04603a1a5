// The few calls of the track world into neighbouring subsystems, in one
// place: message lines, texts, the run mode and the graphics materials go
// to their subsystems.
// What the world asks of the race session and its cars is answered by the
// session (session/session_world.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/fixed.h"

namespace qov {

struct Material;
class PhysicsObject;
class TrackWorld;

// Colours of the world's message lines.
enum WorldMessageColour {
  WORLD_MSG_PASTEL_RED = 0,   // (250, 140, 120): failures
  WORLD_MSG_PASTEL_BLUE = 1,  // (160, 160, 255)
  WORLD_MSG_LIGHT_GREY = 2,   // (200, 200, 200)
  WORLD_MSG_ERROR = 3,        // the error colour with the error sound
  WORLD_MSG_FLASHING = 4,     // a flashing line
};

// A system line of the message lines.
void WorldShowMessage(const char* text, WorldMessageColour colour);
// A line in the error colour with the error sound.
void WorldShowErrorMessage(const char* text);
// A flashing line.
void WorldShowFlashingMessage(const char* text);

// The current text of a text-table key (English until languages exist).
const char* WorldText(const char* key);

// The run mode: 0 game, 1 dedicated with graphics, 2 without graphics,
// 3 invisible.
int WorldRunMode();
void SetWorldRunMode(int mode);


// The next value of the program's shared random generator
// (x = 5x + 1 mod 65536).
uint16_t WorldSharedRandom();

// The race length setting (laps code) that layouts save and adopt.
int WorldRaceLength();
void SetWorldRaceLength(int laps);

// The material of a texture name for a world material; null without
// graphics.
Material* WorldGetMaterial(const char* textureName);
// A world material picture "data\pic\%s.raw", 64 pixels wide, as rows of
// 4-byte pixels (red, green, blue, alpha). False when it cannot be read.
bool WorldLoadPicture(const char* textureName, std::vector<uint8_t>& pixels, int& width, int& height);

// What the world asks of the race session: without a race it is a
// practice (laps 0) without wind.
bool WorldSessionRunning();
// The race's laps byte: 0 for practice or without a race.
int WorldRaceLaps();
// The race's wind byte: 0 none, 1 low, 2 high.
int WorldRaceWind();
bool WorldMultiplayerGame();
// Every race player's car prepares for the start (green light shown).
void WorldSignalRaceStart();
// The race players' cars: their count, and car n's 16.16 position and
// radius (m); false for a slot without a car.
int WorldRaceCarCount();
bool WorldRaceCar(int n, FixedVector& position, float& radius);
// Car n knocked a layout object while the layout's markers are in force:
// the race charges it the time penalty.
void WorldChargeKnock(int n);
// The car whose contacts are being tested crossed the piece of check
// point `index` (nothing when no car is colliding).
void WorldPassCheckPoint(int index);
// Player slots of a race.
constexpr int WORLD_RACE_SLOTS = 24;
// The race's step counter.
int32_t WorldRaceStep();
// Car n of the race players in slot order, or null for a slot without a
// car.
PhysicsObject* WorldRaceCarBody(int n);
// Whether the race watches for ZNOP (driving off the track: more than two
// body points on such surfaces, or a knocked layout object), and the
// report of one (1 off the track, 2 a knocked object).
bool WorldRaceChecksZnop();
void WorldReportZnopFailure(int kind);
// The path followers of the session's drivers end before the objects
// their visibility lists number change.
void WorldEndSessionDrivers();
// A body touched a car: a running lesson notes when its lesson car was
// touched or did the touching.
void WorldNoteCarTouch(PhysicsObject* touched, PhysicsObject* colliding);

// The race results are cleared (a layout was cleared).
void WorldClearRaceResults();
// A layout marker was added: the race's qualifying minutes and the
// set-up's qualifying value become 0.
void WorldClearQualifying();
// The layout's start is in force: the session does not kick idle players
// from a start place it chose itself.
void WorldClearAutoKick();
// A lesson runs; it may allow a layout without a finish line.
bool WorldLessonRunning();
bool WorldLessonAllowsNoFinish();

// The current track's short name: two upper-case letters, the
// configuration number and "R" when reversed ("DQ1", "DQ2R").
void WorldFormatCurrentTrack(char* out, size_t size);

// Game packets and the host (through the network subsystem).
void WorldQueueGamePacket(const uint8_t* data, size_t length);
void WorldSendToHost(const uint8_t* data, size_t length);
void WorldUpdateNetwork();
bool WorldIsMultiplayerGuest();
// A sound effect (sample number, left and right volume).
void WorldPlaySample(int sample, float left, float right);

// The AI's knowledge of a configuration's path, loaded once the path is:
// the AI above the world installs the loader at start-up; without one no
// knowledge loads.
using PathKnowledgeLoader = void (*)(TrackWorld& world);
void SetPathKnowledgeLoader(PathKnowledgeLoader loader);
void WorldLoadPathKnowledge(TrackWorld& world);

// The session answers the questions above from its own records; start-up
// installs its answers (session/world_answers.h). Without them the world
// runs as for a practice without a race: no session and no cars, and
// nothing is charged, passed or cleared. Tests of the world and the cars
// install answers of their own the same way.
struct WorldRaceAnswers {
  bool (*sessionRunning)();
  int (*raceLaps)();
  int (*raceWind)();
  bool (*multiplayerGame)();
  void (*signalRaceStart)();
  int (*raceCarCount)();
  bool (*raceCar)(int, FixedVector&, float&);
  void (*chargeKnock)(int);
  void (*passCheckPoint)(int);
  int32_t (*raceStep)();
  PhysicsObject* (*raceCarBody)(int);
  bool (*raceChecksZnop)();
  void (*reportZnopFailure)(int);
  void (*endSessionDrivers)();
  void (*noteCarTouch)(PhysicsObject*, PhysicsObject*);
  void (*clearRaceResults)();
  void (*clearQualifying)();
  void (*clearAutoKick)();
  bool (*lessonRunning)();
  bool (*lessonAllowsNoFinish)();
  int (*raceLength)();
  void (*setRaceLength)(int);
};
void SetWorldRaceAnswers(const WorldRaceAnswers* answers);

}  // namespace qov
