// A car's engine: its definition (capacity, cylinders, layout, turbo, the
// curve factors), the values derived from it for the car's class, its
// running state and the description of its sound. The car step runs it
// free (clutch slipping or open) or locked to the driveline. Speeds are
// rad/s (104.7198 rad/s = 1000 rpm), torques N m, capacity cm3.
//
// The engine block is read from the car definition; an engine file
// data\eng\<name>.eng (magic KWENGI) may replace its sound part.
#pragma once
#include <cstdint>
#include <string>

#include "sound/engine_sound_curve.h"

namespace qov {

class DataFile;

constexpr int ENGINE_FILE_VERSION = 250;
constexpr int ENGINE_SOUND_CURVES = 4;
constexpr int ENGINE_SOUND_SEEDS = 12;

constexpr int32_t ENGINE_TURBO = 0x01;          // turbocharged
constexpr int32_t ENGINE_SHAPE_FACTORS = 0x04;  // the block carries width and rev-limit factors
constexpr int32_t ENGINE_SOUND_BYTES = 0x08;    // the block carries the four sound bytes

enum EngineLayout { ENGINE_INLINE = 0, ENGINE_FLAT = 1, ENGINE_V = 2 };

constexpr float RPM_TO_RAD = 0.10471976f;     // 2 pi / 60
constexpr float TURBO_FULL_SPEED = 15707.963f;  // rad/s: 150000 rpm

class Engine {
 public:
  Engine() = default;

  // Defaults, twelve sound seeds from the shared generator, then Reset and
  // RestoreHealth.
  void SetDefaults();
  // The running state of a stopped engine at rest.
  void Reset();
  void RestoreHealth() { health = 1.0f; }
  void Start();
  void Stop() { running = 0; }

  float TorqueAt(float w) const;
  float FrictionAt(float w) const;

  // Derives the curve, inertia, friction and turbo values for a car class
  // (0..11) and scans the net torque curve for its peaks.
  void ApplyClassLimits(int carClass);
  // The free engine over dt: the clutch torque drags on it.
  void Step(float dt, float& power, float& netTorque);
  // The engine locked to the driveline: the speed is the driveline's; the
  // net torque goes to the driveline.
  void StepLocked(float& power, float& netTorque);
  // The clutch torque from the wind-up between crank and clutch.
  void LimitClutchTorque();

  // Thousands of rpm that the rev counter's scale ends between.
  void GetRpmBand(int out[2]) const;
  // Half sides of the engine block (m), first two exchanged with `swap`.
  void GetBlockSize(float size[3], bool swap) const;
  float GetMass() const { return capacity * 0.05f; }  // kg

  // One engine block. False (this engine untouched) when the block is
  // short or a value lies outside its range (car/car_limits.h); `fault`
  // (when given) then says what was wrong.
  bool Read(DataFile& file, std::string* fault = nullptr);
  // Items 12-18 of the block: the sound part.
  void ReadSound(DataFile& file, int optionalCount);
  // Sorts and samples each sound curve.
  void BuildSoundTables();
  // Copies the sound part of `from` into this engine.
  void TakeSound(const Engine& from);
  // Reads an engine file (magic KWENGI, versions up to 250) and gives
  // `target` its sound part; the rest of the file is not used. 1 on
  // success; 0 (target untouched) when the file cannot be opened or read,
  // which the message line and deb.log say with the path.
  static int Load(const char* path, Engine& target);

  // The set-up screen's three engine lines, 64 characters each.
  void FormatInfo(char line1[64], char line2[64], char line3[64]) const;

  // Definition.
  int32_t flags = 0;           // ENGINE_TURBO, ENGINE_SHAPE_FACTORS, ENGINE_SOUND_BYTES
  float frictionFactor = 0;    // N m per (rad/s)^2, derived
  float inertia = 0;           // kg m2, derived
  float idleSpeed = 0;         // rad/s, from the class row
  float capacity = 2800;       // cm3
  int32_t cylinders = 4;
  int32_t layout = ENGINE_INLINE;
  float maxBoost = 1.0f;       // 0..3 bar over atmosphere at full turbo speed
  float torqueFactor = 1.0f;
  float widthFactor = 1.0f;
  float revLimitFactor = 1.0f;
  float soundMix[3] = {0.5f, 0.5f, 0.5f};
  float optionalSound[4] = {150.0f, 0.00005f, 0.02f, 1.5f};
  // Clutch and gearing.
  float clutchCapacity = 0;    // N m: 1.5 x the largest net torque
  float clutchStiffness = 0;   // N m per rad: 4 x the largest net torque
  float gearRatio = 25.0f;     // overall ratio of the gear in use, 0 in neutral
  float clutchTorque = 0;      // N m, output of LimitClutchTorque
  // Torque curve, derived.
  float peakTorque = 0;        // N m
  float revLimit = 0;          // rad/s
  float peakSpeedFactor = 0.67f;
  float inertiaFactor = 1.0f;
  float peakTorqueSpeed = 0;   // rad/s
  float curveWidth = 0;        // rad/s
  // Turbo, derived.
  float turboPower = 0;
  float turboInertia = 0;
  float turboDrag = 0;
  // Curve scan.
  float maxPower = 0;          // W
  float maxPowerSpeed = 0;     // rad/s
  float maxNetTorque = 0;      // N m
  float maxNetTorqueSpeed = 0; // rad/s
  // Running state.
  float health = 1.0f;         // 1 sound, 0 ruined
  float clutchEngagement = 1.0f;  // 0..1
  float clutchAngle = 0;       // rad
  float speed = 0;             // rad/s
  float filteredSpeed = 0;     // rad/s
  float throttle = 0.05f;      // 0..1
  float crankAngle = 0;        // rad, within -32 pi..32 pi
  int32_t running = 0;
  float turboSpeed = 0;        // rad/s
  float load = 0;              // boosted throttle - 1
  float filteredLoad = 0;      // kept by the car step
  float boostRatio = 0;
  int32_t autoThrottle = 0;    // the throttle is driven by another part of the car
  float spare = 0;
  // Sound description: its meaning is the car sound's.
  float soundValue = 0.3f;
  float soundValues[4] = {0.5f, 0.02f, 0.1f, 0.1f};
  float soundBase = 1.0f;
  EngineSoundCurve curves[ENGINE_SOUND_CURVES];
  int32_t soundCounters[2] = {0, 0};
  uint16_t soundSeeds[ENGINE_SOUND_SEEDS] = {};
};

}  // namespace qov
