// The set-up record: everything a driver adjusts on a car. The same 120
// bytes travel in every player's car data, in car data packets, in the car
// definition's built-in set-ups, in replays and in the set-up files
// data\settings\<car>_<name>.set (magic KWSETT). Validation clamps every
// field to its range; nothing here fails on odd values.
#pragma once
#include <cstdint>

namespace qov {

class DataFile;

constexpr int CAR_SETUP_SIZE = 120;
constexpr int CAR_SETUP_VERSION = 250;
// Oldest set-up file format still read.
constexpr int CAR_SETUP_OLDEST_VERSION = 248;
constexpr int CAR_SETUP_SUB_VERSION = 2;
constexpr int CAR_SETUP_NAME_SIZE = 16;

constexpr uint8_t SETUP_SYMMETRIC = 0x01;  // option flags: left and right kept equal

// Ratio of a gear or final drive code: 0.5 .. 7.5.
float RatioOfCode(int code);

enum DiffType { DIFF_OPEN = 0, DIFF_LOCKED = 1, DIFF_VISCOUS = 2, DIFF_CLUTCH_PACK = 3 };

// Axle record, 40 bytes. Index 0 of each pair is the wheel on side -1
// (left), index 1 the wheel on side +1 (right).
struct AxleSetup {
  float rideHeight = 0;      // m: ride height reduction (the wheel pivot's rest height)
  float springRate = 0;      // N/m
  float bumpDamping = 0;     // N s/m (the one damping value of cars without separate rebound)
  float reboundDamping = 0;  // N s/m
  float antiRoll = 0;        // N/m
  float spare = 0;           // always written as 0
  uint8_t toe = 9;           // (value - 9) x 0.1 degree toe-in, 0..18
  uint8_t caster = 0;        // tenths of a degree, 0..240
  uint8_t compound = 0;      // tyre compound 0..7
  uint8_t zero27 = 0;
  uint8_t camber[2] = {45, 45};  // (value - 45) x 0.1 degree, 0..90
  uint8_t zero30[2] = {};
  uint8_t diffType = DIFF_OPEN;  // DiffType
  uint8_t viscousStep = 1;       // viscous torque step 1..20
  uint8_t driveLock = 25;        // percent locking under power, 10..80
  uint8_t coastLock = 25;        // percent locking on the coast, 10..80
  uint16_t pressure[2] = {};     // kPa gauge
};

struct CarSetup {
  uint8_t optionFlags = 0;   // bit 0 symmetric
  uint8_t options[3] = {};   // kept as read
  float brakeTorque = 0;     // N m, maximum brake torque per wheel
  uint8_t rearWing = 0;      // degrees 0..30
  uint8_t frontWing = 0;     // degrees 0..15
  uint8_t zero10[2] = {};
  uint8_t steerLock = 9;      // degrees 9..45
  uint8_t parallelSteer = 0;  // percent 0..100
  uint8_t brakeBalance = 50;  // percent on the front axle, 5..95
  uint8_t zero15 = 0;
  uint8_t centreDiffType = 0;  // 0 open, 1 viscous
  uint8_t centreViscous = 1;   // 1..20
  uint8_t zero18 = 0;
  uint8_t torqueSplit = 50;    // percent to the front axle, 5..95
  uint16_t zero20 = 0;
  uint16_t finalDrive = 0;     // ratio code
  uint16_t gears[6] = {};      // ratio codes of first to sixth gear
  uint8_t passengers = 0;      // 2 bits per seat, lowest first: 0 empty, 1 man, 2 woman
  uint8_t bodyOption = 0;      // index into the car's body options
  uint8_t zero38[2] = {};
  AxleSetup axles[2];          // 0 rear, 1 front

  // The 120 bytes as they travel in packets, replays and car data, and back.
  void Pack(uint8_t out[CAR_SETUP_SIZE]) const;
  void Unpack(const uint8_t in[CAR_SETUP_SIZE]);

  // Clamps every field to its range in record order; non-finite floats
  // become 0. With the symmetric bit the right side takes the left values.
  void Validate();
  // On both axles the right camber and tyre pressure take the left ones.
  void CopyAxleDefaults();

  // One file or stream body of format `version` (248..250); validated. False
  // (the record untouched) on a sub-version above 2 or a short stream.
  // `noFinalDrive` (when given) is set when the body's final drive is the
  // short -1 that older car definitions' files hold in its place.
  bool Read(DataFile& file, int version, bool* noFinalDrive = nullptr);
  // The body in the current format (sub-version 2 of 250).
  void Write(DataFile& file) const;

  // 1 when the file was read. 0 when it cannot be opened or read, which
  // the message line and deb.log say with the path; a format older than
  // 248 is refused with "Could not open file :" and the path.
  int Load(const char* path, bool* noFinalDrive = nullptr);
  // 1 when the file was written whole, 0 otherwise.
  int Save(const char* path) const;

  // 1 when the two records differ in any of their 120 bytes.
  static int Differs(const CarSetup& a, const CarSetup& b);
};

// A named built-in set-up of a car definition (136 bytes in memory).
struct CarSetupEntry {
  char name[CAR_SETUP_NAME_SIZE] = {};  // zero padded, not always terminated
  CarSetup setup;

  // A 16-byte name, then a set-up body of `version`.
  bool ReadFromStream(DataFile& file, int version);
};

}  // namespace qov
