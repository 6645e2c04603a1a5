/*
 * Writes a car's lap to a binary file as a fixed header followed by equal blocks, one per recorded
 * step. ArmRecorder stores the file name, Start creates the file, writes the header and hands the
 * open recorder to the car, and WriteStep appends and counts blocks. StopRecorder then goes back
 * into the header for the values known only at the end, and closes the file. The order and width
 * of the writes are the format itself, so a changed field shifts what follows it and breaks the
 * fixed offsets used at the end.
 */
#include "car/raf_recorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "car/car.h"
#include "car/car_records.h"
#include "core/car_tables.h"
#include "core/maths.h"
#include "core/text_codes.h"
#include "core/version.h"
#include "session/race.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"
#include "world/track_world.h"
#include "world/world.h"

namespace qov {

namespace {

constexpr int RAF_WHEELS = 4;
constexpr int RAF_GEARS = 6;
// Bytes of the configuration name kept before "_REV" in a reversed world.
constexpr int REVERSED_NAME_KEEP = 11;

void WriteText(DataFile& f, const char* text, int n) { f.WriteString(text ? text : "", n); }

// The fields take 136 bytes (24 + 8 + 32 + 32 + 16 + 16 + 8), and the offsets StopRecorder writes
// to lie beyond them. Without a world the track, configuration and light fields get empty text.
void WriteNames(DataFile& f, const Car& car, const RacePlayer& player) {
  char name[32];
  StripColourCodes(name, player.info.name, PLAYER_NAME_SIZE);
  WriteText(f, name, 24);
  f.WriteZeros(8);
  int model = FindCarCode(car.carCode);
  WriteText(f, model >= 0 ? CarNames[model] : car.carCode, 32);
  const TrackWorld* world = CurrentWorld;
  WriteText(f, world ? world->trackCode : "", 32);
  char config[17] = {};
  if (world) {
    snprintf(config, sizeof config, "%s", world->GetConfigName());
    // The suffix goes at the end of the name or at character 11, whichever comes first. A
    // 14-character name is cut to 11 and becomes 15 with "_REV", which fits the 16-byte field.
    if (world->reversed) snprintf(config + std::min<size_t>(strlen(config), REVERSED_NAME_KEEP), 6, "_REV");
  }
  WriteText(f, config, 16);
  WriteText(f, world ? world->GetLightScheme().name : "", 16);
  WriteText(f, VERSION_TEXT, 8);
}

// The finish node carries the distance of the whole lap, since progress past it counts from zero
// again. A missing path or a finish node out of range gives 0.
float LapLength() {
  const TrackWorld* world = CurrentWorld;
  if (!world || !world->drivingPath) return 0.0f;
  const TrackPath& path = *world->drivingPath;
  if (path.finishNode < 0 || path.finishNode >= path.nodeCount) return 0.0f;
  return path.nodes[static_cast<size_t>(path.finishNode)].distance;
}

// Wheel positions are given relative to the body centre. The closing zeros fill the block to
// RAF_WHEEL_HEADER_SIZE: 48 bytes of fields and 80 of padding.
void WriteWheelHeader(DataFile& f, const Car& car, const Wheel& w) {
  const TyreSpec& t = car.SpecOf(w);
  f.WriteFloat(w.lateralPosition - car.bodyCentre.x);
  f.WriteFloat(w.restPosition.y - car.bodyCentre.y);
  f.WriteFloat(w.restHeight - car.bodyCentre.z);
  f.WriteFloat(t.radius);
  f.WriteFloat(t.width);
  f.WriteFloat(w.maxTravel);
  f.WriteInt(0);
  f.WriteByte(0);
  f.WriteByte(t.compound);
  f.WriteShort(0);
  f.WriteFloat(w.springRate);
  f.WriteFloat(w.bumpDamping);
  f.WriteFloat(w.reboundDamping);
  f.WriteFloat(w.brakeTorque);
  f.WriteZeros(80);
}

// The 1024 bytes after the data file's own 8.
void WriteHeader(DataFile& f, const Car& car, const RacePlayer& player) {
  f.WriteByte(2);
  f.WriteByte(0);
  f.WriteShort(0);
  f.WriteShort(RAF_HEADER_SIZE);
  f.WriteShort(RAF_STEP_SIZE);
  f.WriteShort(RAF_WHEEL_STEP_SIZE);
  f.WriteShort(64);
  f.WriteInt(0);  // step blocks, when the recording ends
  f.WriteInt(0);
  f.WriteFloat(LapLength());
  WriteNames(f, car, player);
  const int wheels = std::min(car.wheelCount, RAF_WHEELS);
  f.WriteByte(player.info.flags & 0xFF);
  f.WriteByte(wheels);
  f.WriteByte(0);  // the lap's ZNOP state, when the recording ends
  f.WriteByte(CurrentWorld ? CurrentWorld->GetCheckpointCount() : 0);
  f.WriteZeros(16);  // the split times, when the recording ends
  // The sum covers all the car's wheels, even past the four that get a slot, so the second mass
  // below is the car without wheels.
  float wheelMass = 0;
  for (const Wheel& w : car.wheels) wheelMass += w.mass;
  f.WriteFloat(car.mass);
  f.WriteFloat(car.mass - wheelMass);
  f.WriteFloat(car.setup ? car.setup->axles[0].antiRoll : 0.0f);
  f.WriteFloat(car.setup ? car.setup->axles[1].antiRoll : 0.0f);
  f.WriteFloat(car.finalDrive);
  // Forward ratios start at index 2 of gearRatios. A gearCount of 7 gives 5 forward gears, read
  // from indexes 2 to 6, and the sixth slot is written as 0.
  const int forward = std::clamp(car.gearCount - 2, 0, RAF_GEARS);
  f.WriteByte(forward);
  f.WriteByte(0);
  f.WriteShort(0);
  for (int g = 0; g < RAF_GEARS; ++g) f.WriteFloat(g < forward ? car.gearRatios[2 + g] : 0.0f);
  // This padding brings the wheel headers to file offset 512, so that four of 128 bytes end
  // exactly at 1024.
  f.WriteZeros(276);
  for (int i = 0; i < RAF_WHEELS; ++i) {
    if (i < wheels) {
      WriteWheelHeader(f, car, car.wheels[static_cast<size_t>(i)]);
    } else {
      f.WriteZeros(RAF_WHEEL_HEADER_SIZE);
    }
  }
}

// Scales -1..1 to a signed word: 0.5 becomes 16384. The clamp comes before the cast because
// rounding can leave an axis component slightly above 1, which would wrap to a negative word.
int16_t AxisWord(float v) { return static_cast<int16_t>(std::clamp(std::lround(v * 32767.0f), -32767L, 32767L)); }

void WriteWheelStep(DataFile& f, const Wheel& w, const Matrix3& toCar) {
  f.WriteFloat(w.travel);
  f.WriteFloat(w.steerAngle);
  FloatVector force = Rotate(toCar, w.force);
  f.WriteFloat(force.x);
  f.WriteFloat(force.y);
  f.WriteFloat(force.z);
  f.WriteFloat(w.spinSpeed);
  f.WriteFloat(Asin(std::clamp(w.camberSine, -1.0f, 1.0f)));
  f.WriteInt(0);
}

}  // namespace

int RafRecorder::Start(Car& car) {
  // The player first: a car without one leaves no file behind.
  const RacePlayer* player = car.FindRacePlayer();
  if (!player) {
    ShowErrorMessage(TX_3d_outnoply);
    return 0;
  }
  char path[64];
  snprintf(path, sizeof path, "data\\raf\\%s.raf", car.recorderName);
  auto recorder = std::make_unique<RafRecorder>();
  // The empty name is tested first, so Create is never asked for a file with no name.
  if (!car.recorderName[0] || !recorder->file.Create(nullptr, path, "QOVRAF", 0, RAF_VERSION)) {
    char line[128];
    snprintf(line, sizeof line, "Output : %s %s", TX_3a_outcnopn, path);
    ShowErrorMessage(line);
    return 0;
  }
  WriteHeader(recorder->file, car, *player);
  // The car receives the recorder only once the header is written; on the failures above its
  // recorder stays as it was.
  car.recorder = std::move(recorder);
  ShowInfoMessage(TX_3d_outstart);
  return 1;
}

// A block is 64 bytes of car values and four wheel slots of 32, which makes RAF_STEP_SIZE. Unused
// slots are zero-filled to keep the blocks equal.
void RafRecorder::WriteStep(Car& car) {
  if (!car.recorder) return;
  DataFile& f = car.recorder->file;
  f.WriteFloat(car.engine.throttle);
  f.WriteFloat(car.brake);
  f.WriteFloat(car.inputAngle);
  f.WriteFloat(car.engine.clutchEngagement);
  f.WriteFloat(car.handbrake);
  f.WriteByte(car.gear);
  f.WriteByte(0);
  f.WriteShort(0);
  f.WriteFloat(car.speed);
  f.WriteFloat(car.odometer);
  f.WriteInt(car.position.x);
  f.WriteInt(car.position.y);
  f.WriteInt(car.position.z);
  f.WriteFloat(car.engine.speed);
  f.WriteFloat(car.pathDistance);
  const Matrix3& m = car.orientation;
  // Only the side and forward axes are stored, each as x, y, z; the up axis follows from their
  // cross product.
  for (int column = 0; column < 2; ++column) {
    for (int row = 0; row < 3; ++row) f.WriteShort(AxisWord(m.m[row][column]));
  }
  // The tyre forces in the car's axes: the inverse of the orientation by
  // cofactors, as the analysis tools expect it, not its transpose.
  Matrix3 toCar;
  // If the orientation cannot be inverted, the forces go out in world axes.
  if (!InvertByCofactors(m, toCar)) toCar = IdentityMatrix3();
  const int wheels = std::min(car.wheelCount, RAF_WHEELS);
  for (int i = 0; i < RAF_WHEELS; ++i) {
    if (i < wheels) {
      WriteWheelStep(f, car.wheels[static_cast<size_t>(i)], toCar);
    } else {
      f.WriteZeros(RAF_WHEEL_STEP_SIZE);
    }
  }
  ++car.recorder->steps;
}

void Car::ArmRecorder(const char* name) {
  // The name becomes part of a path.
  CleanNameField(recorderName, name ? name : "", static_cast<int>(sizeof recorderName) - 1);
  // A null name, or one with nothing left after cleaning, leaves the recorder unarmed.
  recorderState = recorderName[0] ? 1 : 0;
}

// Header values are filled in only for a running recording; in any other state this just drops the
// recorder and disarms it.
void Car::StopRecorder() {
  if (recorderState == 2 && recorder) {
    ShowInfoMessage(TX_3d_outfinis);
    DataFile& f = recorder->file;
    uint8_t count[4];
    // Lowest byte first, whatever the machine's own order: 300 steps are written as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) count[i] = static_cast<uint8_t>(static_cast<uint32_t>(recorder->steps) >> (8 * i));
    f.WriteAt(RAF_STEP_COUNT_OFFSET, count, 4);
    const uint8_t znop = static_cast<uint8_t>(lapZnopState);
    f.WriteAt(RAF_ZNOP_OFFSET, &znop, 1);
    uint8_t splits[16];
    for (int k = 0; k < 4; ++k) {
      // Split times are stored in milliseconds, so 6543 hundredths become 65430.
      auto ms = static_cast<uint32_t>(splitTimes[k] * 10);
      for (int i = 0; i < 4; ++i) splits[4 * k + i] = static_cast<uint8_t>(ms >> (8 * i));
    }
    f.WriteAt(RAF_SPLITS_OFFSET, splits, 16);
    f.Close();
  }
  recorder.reset();
  recorderState = 0;
}

}  // namespace qov
