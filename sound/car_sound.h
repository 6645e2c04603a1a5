// The sound of one car: a synthesised engine (firing pulses that drive
// banks of spring-and-mass resonators standing for cylinders and exhaust),
// tyre noise and skids per surface, body and rim scrapes, wind, horns, the
// dump valve and three noise voices read from the engine's noise tables.
// Every voice is mixed into the session's float stereo buffer (16-bit
// scale); nothing here touches the output ring.
#pragma once
#include <cstdint>

#include "core/fixed.h"
#include "sound/effects.h"
#include "sound/engine_sound_curve.h"
#include "world/float_vector.h"

namespace qov {

class Car;

constexpr int ENGINE_STAGES = 8;         // cylinder stages per bank
constexpr int EXHAUST_NODES = 6;
constexpr int ENGINE_MAX_PULSES = 12;
constexpr int BANK_DELAY_FRAMES = 64;    // the second bank is heard 1.45 ms later
constexpr int SKID_GROUPS = 8;           // samples 0..7
constexpr int HORN_COUNT = 5;
constexpr int SURFACE_SOUND_KINDS = 17;
// Below this level a voice is not heard (scaled by the voice-count gain).
constexpr float AUDIBLE_LEVEL = 0.02f;

// Skid group of each surface kind: 3 road (spread over the road samples by
// slip), 4 grass, 5 dirt, 6 sand.
extern const uint8_t SurfaceSoundGroup[SURFACE_SOUND_KINDS];

// A point mass of a resonator chain.
struct ResonatorNode {
  float velocity = 0;  // m/s
  float position = 0;  // m
  float force = 0;     // N gathered for the next integration
};

// One cylinder: the pulse input sets the driven node, two free nodes lead
// to the exhaust.
struct CylinderStage {
  float input = 0;
  ResonatorNode driven, free1, free2;
};

struct ResonatorBank {
  CylinderStage stages[ENGINE_STAGES];
  ResonatorNode exhaust[EXHAUST_NODES];
};

// One firing: a copy of the engine's pulse shape, varied for this firing,
// played into one cylinder stage.
struct EnginePulse {
  EngineSoundCurve curve;  // only the point count, sorted points and segments are used
  int32_t segment = 0;
  int32_t frames = 0;      // played so far
  int32_t bank = 0;
  int32_t stage = 0;

  // Scales the curve's points for this firing: times by 1 / (pitch x
  // speed scale), values and slopes by the pulse amplitude, each point
  // varied by up to +-spread x 0.5 from the seed.
  static void Start(EnginePulse& pulse, int bank, int stage, float amplitude, float speedScale,
                    const EngineSoundCurve& shape, float spread, uint16_t seed, float pitch);
  // The pulse's value at its next frame into its stage's input; 1 when
  // the pulse has finished.
  static int Next(EnginePulse& pulse, ResonatorBank* banks);
};

struct CarSound {
  // Engine synthesis state.
  int32_t framesToFire = 0;
  float previousFrequency = 33.0f;  // Hz of firing
  float previousLevel = 0;
  float previousLeft = 0, previousRight = 0;
  float previousRate = 0;           // output frames per crankshaft turn
  ResonatorBank banks[2];
  int32_t delayIndex = 0;
  float delay[BANK_DELAY_FRAMES] = {};
  // Sample voices.
  SoundVoice skids[SKID_GROUPS][2];  // group g plays sample g; one voice per side
  SoundVoice scrapeSoft[2];
  SoundVoice scrapeHard[2];
  SoundVoice wind, windExternal, dumpValve;
  SoundVoice horns[HORN_COUNT];
  SoundVoice noise[3];  // engine, driveline and turbo noise tables
  int32_t pulseCount = 0;
  EnginePulse pulses[ENGINE_MAX_PULSES];
  // The pulse amplitude and speed scale last worked out, used while the
  // engine holds its pulse shape.
  float pulseAmplitude = 0;
  float speedScale = 0;

  CarSound();

  // Engine types: 0 one bank in firing order; 1 two banks alternating;
  // 2 the second firing order of a two-bank eight; 3 a two-bank four.
  struct EngineMix {
    int type = 0, banks = 1;
    float frequency = 0;   // Hz of firing
    float level = 0;       // audibility
    float left = 0, right = 0;
    float amplitude = 0;   // pulse amplitude g
    float speedScale = 0;  // h
    const EngineSoundCurve* shape = nullptr;
    float rate = 0;        // output frames per crankshaft turn
    int cylinders = 1;
    int32_t* firingCounter = nullptr;
    const uint16_t* seeds = nullptr;  // twelve
    float spread = 0, skipShare = 0, pitch = 1;
    float stiffness = 0, nodeMass = 0, damping = 0, outputScale = 0;
  };
  void MixEngine(int frames, const EngineMix& m, float* out);

  // Cylinder stage and bank of a firing counter value.
  static void FiringPlace(int type, int cylinders, int counter, int* bank, int* stage);

 private:
  float StepBank(ResonatorBank& bank, int stages, float stiffness, float damping, float mass, float outputScale);
  void ClearFiring();
};

// What the session gives the car sounds each frame: the listener and the
// buffer they mix into.
struct SoundListener {
  FixedVector position;  // 16.16
  FloatVector velocity;  // m/s
  Matrix3 orientation;   // columns right, forward, up
  int viewMode = 0;      // 2: the far camera, heard from further away
  float* buffer = nullptr;  // 2 x frames floats, left and right
};
extern SoundListener CarSoundListener;

// Voices mixed above the audible level in this frame (the engine counts
// twice); the session reads it for its detail and its voice-count gain.
extern int CarSoundsMixed;
// Thins out the quietest voices when many play: 1 with 8 voices or fewer.
extern float CarVoiceGain;
// After a frame's car sounds: the gain from the voices counted, eased.
void UpdateCarVoiceGain(int voices);

// A looping sample with its volumes ramped over the frames.
void MixRampedVoice(int frames, SoundVoice& voice, float level, float left, float right, float* out);
// A voice reading a table of n values at `rate` (rad/s per table pass),
// smoothed by a one-pole low-pass of coefficient a.
void MixNoiseVoice(int frames, SoundVoice& voice, float a, int n, const int32_t* table, float rate, float level,
                   float left, float right, float* out);

// Made with the car, freed with it.
CarSound* CreateCarSound();
void DestroyCarSound(CarSound* sound);

}  // namespace qov
