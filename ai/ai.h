// The AI drivers' subsystem: what every part of it shares (the skill
// levels, the car values a racing line is made for), its global records
// (the AI name table) and the entry points of its small files (the AI names,
// the driver files, the path knowledge of a track).
#pragma once
#include <cstddef>
#include <cstdint>

namespace qov {

class DataFile;
class TrackPath;
class TrackWorld;

// Skill levels 0..4, from the newbie to the pro.
constexpr int AI_SKILL_COUNT = 5;
// The share of the car's grip a driver of each skill dares to use.
extern const float AI_SKILL_FACTOR[AI_SKILL_COUNT];
// "NEWBIE", "LEARNER", "OK", "QUICK", "PRO"; a skill out of range counts as
// the nearest one, since the skill byte comes from race setups and packets.
const char* AiSkillLabel(int skill);
int ClampAiSkill(int skill);

// Scales of the learned grip sample and of the first speed profile.
constexpr float AI_LEARN_SCALE = 1.0f;
constexpr float AI_SPEED_SCALE = 1.0f;
// m/s2: gravity in every AI formula.
constexpr float AI_GRAVITY = 9.81f;
// m/s: the slowest target speed a line holds. A lap time divides by the
// speeds, and a corner that the learned grip cannot hold at any speed still
// gets a speed the driver can crawl at.
constexpr float AI_MIN_LINE_SPEED = 1.0f;
// m/s: the target speed of a node where nothing limits the car.
constexpr float AI_FREE_SPEED = 200.0f;
constexpr int MAX_PATH_SECTIONS = 256;

// What a racing line needs to know of the car it is made for. The AI
// driver fills it from its car; the line code reads nothing else of it.
struct AiCarValues {
  float halfWidth = 1.0f;       // m
  // Grip factor of the car's tyres on each surface kind byte: the smaller
  // of the front and rear compounds' grip there.
  float surfaceGrip[256] = {};
  float powerPerMass = 0;       // W/kg: maximum power x drivetrain efficiency / mass
  float brakeCapacity = 0;      // m/s2 the brakes give
  float dragPerMass = 0;        // 1/m: drag factor / mass
  float downforce = 0;          // per (m/s)2, relative to gravity
};

// Failure lines of the AI's files: a pastel red system line, and the
// error line that names a file that could not be written.
void ShowAiFailure(const char* text);
void ShowAiFileNotWritten(const char* path);

// Copies the letters A-Z, a-z and digits 0-9 of at most `limit` bytes of
// `text` into `out` (`size` bytes, always terminated): names that go into
// file names lose everything else.
void FilterAlphanumeric(const char* text, size_t limit, char* out, size_t size);

// The current track's short name: its two track letters in capitals, its
// configuration number and "R" when it runs reversed ("DQ1", "DQ2R").
void FormatTrackShortName(const TrackWorld& world, char* out, size_t size);

// The AI names: 12 records the race setup offers, loaded at start.
constexpr int AI_NAME_COUNT = 12;
constexpr int AI_NAME_SIZE = 24;   // bytes of the name field, the last always 0 after loading
constexpr int AI_PLATE_SIZE = 8;   // not terminated when the name has 8 or more characters

struct AiNameRecord {
  char name[AI_NAME_SIZE];
  char plate[AI_PLATE_SIZE];
  uint8_t sex;          // 0 man, 1 woman
  uint8_t reserved[3];  // kept as loaded and written back
};

extern AiNameRecord AiNameTable[AI_NAME_COUNT];
// The record NextFreeAiName chose last (0..11); the search goes on after it.
extern int AiNameIndex;

// Reads "data\misc\drv.nam"; a missing, older, damaged or foreign file
// gives the default names. Never fails.
void LoadAiNames(const char* path);
// The body of a names file of `version` into the table; false (the table
// untouched) when the file is of another version or shorter than its count.
bool ReadAiNames(DataFile& file, int version);
// Names "AI 1" to "AI 12", plates the same, all men.
void SetDefaultAiNames();
// Writes the table; false (with an error line) when the file cannot be
// written.
bool SaveAiNames(const char* path);
// The plate: the first eight bytes of the name, a to z in capitals.
void MakeAiNamePlate(AiNameRecord& record);
// The next record after the last one chosen, wrapping, whose name is not
// empty and not in `usedNames` (compared without case); null when every
// name is taken.
const AiNameRecord* NextFreeAiName(const char* const* usedNames, int usedCount);

// The AI driver of a race player (ai/ai_driver.h): the session's entry
// points. One step of dt seconds of its driving.
class AiDriver;
class Car;
void UpdateAiDriver(AiDriver& driver, float dt);
// True when the driver's next update only reads the race and writes the
// driver and its own car's controls: no message, no shared random number,
// no file, no racing line built or improved. Such updates may run side by
// side, and before or after the others, with the same result.
bool AiDriverUpdatesAlone(const AiDriver& driver);
// A new AI driver of `skill` (0..4) for a car, with its name (32 bytes,
// not always terminated) and driver file, for the car of that code.
AiDriver* CreateAiDriver(Car& car, int skill, const char* name, const char* carCode);
// At every race start; `replay` while a replay is played back.
void ResetAiDriver(AiDriver& driver, int replay);
// After every lap it completed: the driver improves its racing line at
// its next update, and saves what it learned at the session end.
void RequestNewLine(AiDriver& driver);
// At the session end: a driver that learned something saves its driver
// and knowledge files, then is reset.
void EndSessionAiDriver(AiDriver& driver);

// Driver files "data\drv\<name>.drv". The name field of a driver is 32
// bytes and may lack a terminator: at most 32 bytes of it are read.
constexpr int AI_DRIVER_NAME_SIZE = 32;
enum AiDriverFileResult { AI_DRIVER_FILE_MISSING = 0, AI_DRIVER_FILE_OBSOLETE = 1, AI_DRIVER_FILE_READ = 2 };
// The path of a driver's file, its name reduced to letters and digits;
// false when nothing of the name is left.
bool AiDriverFileName(const char* driverName, char* out, size_t size);
// Reads the driver file of a name: "Obsolete AI driver" for a format of
// 196 or older. Its values are read and dropped.
AiDriverFileResult LoadAiDriverFile(const char* driverName);
// The body of a driver file of `version`.
AiDriverFileResult ReadAiDriverFile(DataFile& file, int version);
// "Could not save DRV" when it cannot be written.
bool SaveAiDriverFile(const char* driverName);

// The path knowledge of a track configuration ("data\knw\DQ1R.trs"): the
// rubber state of the AI path's cross points.
void PathKnowledgeFileName(const TrackWorld& world, char* out, size_t size);
// Loaded whenever the world's AI path is set up for a configuration and
// direction; "Path info changed" (and the defaults) when the file does not
// fit the path.
void LoadPathKnowledge(TrackWorld& world);
// The body of a path knowledge file into the path's cross points: false
// (the path untouched) unless it holds one record of finite values for
// every node of the path.
bool ReadPathKnowledge(DataFile& file, TrackPath& path);
// Written at the end of a session; false with an error line when it cannot
// be written.
bool SavePathKnowledge(const TrackWorld& world);

}  // namespace qov
