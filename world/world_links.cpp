#include "world/world_links.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "car/car.h"
#include "core/main_loop.h"
#include "core/pending_steps.h"
#include "core/start_options.h"
#include "graphics/colours.h"
#include "graphics/material_registry.h"
#include "net/net_services.h"
#include "session/race.h"
#include "sound/sound_services.h"
#include "world/track_world.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"

namespace qov {

namespace {

WorldMessageSink messageSink = nullptr;

void Observe(const char* text, WorldMessageColour colour) {
  if (messageSink) messageSink({text, colour});
}

const char* const TRACK_CODES[7] = {"DQ", "CV", "PL", "QB", "TW", "LQ", "OE"};

int raceLength = 0;
WorldRaceForTesting* testRace = nullptr;

// Car n of the race's player slots, or null.
Car* RaceCar(int n) {
  const Race* race = CurrentRace;
  if (!race || n < 0 || n >= race->playerCount) return nullptr;
  return race->players[n].car.get();
}

}  // namespace

void WorldShowMessage(const char* text, WorldMessageColour colour) {
  Observe(text, colour);
  switch (colour) {
    case WORLD_MSG_ERROR:
      ShowErrorMessage(text);
      break;
    case WORLD_MSG_FLASHING:
      ShowFlashingMessage(text);
      break;
    case WORLD_MSG_PASTEL_BLUE:
      ShowMessage(text, &NamedColours[COLOUR_PASTEL_BLUE], -1);
      break;
    case WORLD_MSG_LIGHT_GREY:
      ShowMessage(text, &NamedColours[COLOUR_LIGHT_GREY], -1);
      break;
    default:
      ShowMessage(text, &NamedColours[COLOUR_PASTEL_RED], -1);
      break;
  }
}

void WorldShowErrorMessage(const char* text) { WorldShowMessage(text, WORLD_MSG_ERROR); }
void WorldShowFlashingMessage(const char* text) { WorldShowMessage(text, WORLD_MSG_FLASHING); }

void SetWorldMessageSinkForTesting(WorldMessageSink sink) { messageSink = sink; }

const char* WorldText(const char* key) {
  TextTableEntry* entry = FindTextEntry(key);
  return entry && entry->variable && *entry->variable ? *entry->variable : key;
}

int WorldRunMode() { return RunMode; }
void SetWorldRunMode(int mode) { RunMode = mode; }

int WorldFindTrackCode(const char* code) {
  if (!code || !code[0] || !code[1]) return -1;
  for (int i = 0; i < 7; ++i) {
    if (toupper(static_cast<unsigned char>(code[0])) == TRACK_CODES[i][0] &&
        toupper(static_cast<unsigned char>(code[1])) == TRACK_CODES[i][1]) {
      return i;
    }
  }
  return -1;
}


uint16_t WorldSharedRandom() { return static_cast<uint16_t>(NextSharedRandom()); }

int WorldRaceLength() { return raceLength; }
void SetWorldRaceLength(int laps) { raceLength = laps; }

Material* WorldGetMaterial(const char* textureName) {
  // World surfaces take their light from the lightmaps: pre-lit.
  return GetMaterial(textureName, MaterialDoubleBrightness, 0, 1, 0);
}

bool WorldLoadPicture(const char*, std::vector<uint8_t>&, int&, int&) { return false; }

bool WorldSessionRunning() { return testRace ? testRace->sessionRunning : CurrentSession != nullptr; }
int WorldRaceLaps() { return testRace ? testRace->laps : CurrentRace ? CurrentRace->laps : 0; }
int WorldRaceWind() { return testRace ? testRace->wind : CurrentRace ? CurrentRace->wind : 0; }
bool WorldMultiplayerGame() { return testRace && testRace->multiplayer; }

void WorldSignalRaceStart() {
  if (testRace) ++testRace->startsSignalled;
}

int WorldRaceCarCount() {
  if (testRace) return static_cast<int>(testRace->carPositions.size());
  return CurrentRace ? CurrentRace->playerCount : 0;
}

bool WorldRaceCar(int n, FixedVector& position, float& radius) {
  if (!testRace) {
    const Car* car = RaceCar(n);
    if (!car) return false;
    position = car->position;
    radius = car->radius;
    return true;
  }
  if (n < 0 || n >= static_cast<int>(testRace->carPositions.size())) return false;
  position = testRace->carPositions[static_cast<size_t>(n)];
  radius = n < static_cast<int>(testRace->carRadii.size()) ? testRace->carRadii[static_cast<size_t>(n)] : 0.0f;
  return true;
}

void WorldChargeKnock(int n) {
  if (testRace) testRace->knocks.push_back(n);
}

void WorldPassCheckPoint(int index) {
  if (testRace) testRace->checkPointsPassed.push_back(index);
  if (CollidingCar && CollidingCar->GetKind() == BODY_CAR) static_cast<Car*>(CollidingCar)->PassCheckPoint(index, 0);
}

int32_t WorldRaceStep() {
  if (testRace) return testRace->step;
  return CurrentRace ? static_cast<int32_t>(CurrentRace->stepCounter) : 0;
}

PhysicsObject* WorldRaceCarBody(int n) {
  if (!testRace) return RaceCar(n);
  if (n < 0 || n >= static_cast<int>(testRace->carBodies.size())) return nullptr;
  return testRace->carBodies[static_cast<size_t>(n)];
}

bool WorldRaceChecksZnop() { return testRace ? testRace->checksZnop : CurrentRace && CurrentRace->znopOn; }

void WorldReportZnopFailure(int kind) {
  if (testRace) {
    testRace->znopReports.push_back(kind);
  } else if (CurrentRace) {
    CurrentRace->ReportZnopFailure(kind);
  }
}

// No session drivers exist yet.
void WorldEndSessionDrivers() {}

// No lesson runs until the session exists.
void WorldNoteCarTouch(PhysicsObject*, PhysicsObject*) {}

void WorldClearRaceResults() {
  if (testRace) {
    ++testRace->resultsCleared;
  } else if (CurrentRace) {
    CurrentRace->ClearResults();
  }
}
void WorldClearQualifying() {
  if (testRace) {
    ++testRace->qualifyingCleared;
  } else if (CurrentRace) {
    CurrentRace->qualifyingMinutes = 0;
  }
}
void WorldClearAutoKick() {
  if (testRace) ++testRace->autoKickCleared;
}
bool WorldLessonRunning() { return false; }
bool WorldLessonAllowsNoFinish() { return false; }

void WorldFormatCurrentTrack(char* out, size_t size) {
  const TrackWorld* world = CurrentWorld;
  if (!world) {
    snprintf(out, size, "%s", "");
    return;
  }
  snprintf(out, size, "%c%c%d%s", toupper(static_cast<unsigned char>(world->trackCode[0])),
           toupper(static_cast<unsigned char>(world->trackCode[1])), world->configIndex, world->reversed ? "R" : "");
}

void WorldQueueGamePacket(const uint8_t* data, size_t length) { QueueGamePacket(data, length); }
void WorldSendToHost(const uint8_t* data, size_t length) { SendToHost(data, length); }
void WorldUpdateNetwork() { UpdateNetwork(); }
bool WorldIsMultiplayerGuest() { return IsMultiplayerGuest(); }
void WorldPlaySample(int sample, float left, float right) { PlaySound(sample, left, right); }

void SetWorldRaceForTesting(WorldRaceForTesting* race) { testRace = race; }

}  // namespace qov
