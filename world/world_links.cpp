#include "world/world_links.h"

#include <cctype>
#include <cstring>

#include "core/debug_log.h"

namespace qov {

namespace {

WorldMessageSink messageSink = nullptr;

void Deliver(const char* text, WorldMessageColour colour) {
  // Until the message lines exist every line goes to deb.log.
  WriteDebugLog(text);
  if (messageSink) messageSink({text, colour});
}

struct WorldTextEntry {
  const char* key;
  const char* english;
};

const WorldTextEntry WORLD_TEXTS[] = {
    {"3a_trckunkn", "Unknown track"},
    {"3a_trcknofn", "Track not found"},
    {"3a_trckobso", "Obsolete track"},
    {"3a_unkntype", "unknown"},
    {"3a_prgpaths", "Paths"},
    {"3a_prgcolrs", "Colours"},
    {"3a_prgdupli", "Duplicators"},
    {"3a_prglgtsc", "Light schemes"},
    {"3a_prgrdobs", "Reading objects"},
    {"3a_prglgtin", "Lighting info"},
    {"3a_prgbmptx", "Bump textures"},
    {"3a_prginicl", "Initialising colours"},
    {"3a_prgchpts", "Check points"},
    {"3a_prgextra", "Extra data"},
    {"3a_prgstobs", "Start objects"},
    {"3a_prgmapsq", "Map squares"},
    {"3a_prgpthin", "Path initialisation"},
    {"3a_prgavcol", "Average colours"},
    {"3a_prgldtex", "Loading textures"},
    {"3a_prgpthad", "Path adjustment"},
    {"3a_prgrebld", "Rebuilding"},
    {"3a_prgprelo", "Preloading"},
    {"3a_fnshload", "FINISHED"},
};

const char* const TRACK_CODES[7] = {"DQ", "CV", "PL", "QB", "TW", "LQ", "OE"};

// On-road column of the car's surface table.
const uint8_t SURFACE_ON_ROAD[17] = {1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 1, 1};

int runMode = 0;
uint16_t sharedRandom = 0;
int raceLength = 0;

}  // namespace

WorldSettings WorldSettingValues;

void WorldShowMessage(const char* text, WorldMessageColour colour) { Deliver(text, colour); }
void WorldShowErrorMessage(const char* text) { Deliver(text, WORLD_MSG_ERROR); }
void WorldShowFlashingMessage(const char* text) { Deliver(text, WORLD_MSG_FLASHING); }

void SetWorldMessageSinkForTesting(WorldMessageSink sink) { messageSink = sink; }

const char* WorldText(const char* key) {
  for (const WorldTextEntry& e : WORLD_TEXTS) {
    if (strcmp(e.key, key) == 0) return e.english;
  }
  return key;
}

int WorldRunMode() { return runMode; }
void SetWorldRunMode(int mode) { runMode = mode; }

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

void WorldLoadPathKnowledge(TrackWorld&) {}

bool WorldSurfaceOnRoad(int surfaceKind) {
  return surfaceKind >= 0 && surfaceKind < 17 && SURFACE_ON_ROAD[surfaceKind] != 0;
}

uint16_t WorldSharedRandom() {
  sharedRandom = static_cast<uint16_t>(sharedRandom * 5u + 1u);
  return sharedRandom;
}

int WorldRaceLength() { return raceLength; }
void SetWorldRaceLength(int laps) { raceLength = laps; }

Material* WorldGetMaterial(const char*) { return nullptr; }

bool WorldLoadPicture(const char*, std::vector<uint8_t>&, int&, int&) { return false; }

}  // namespace qov
