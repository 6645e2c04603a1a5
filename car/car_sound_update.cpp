// Car::UpdateSound: how loud and where a car is heard, and what each of its
// voices is fed this frame.
#include <cmath>

#include "car/car.h"
#include "car/car_sound_inputs.h"
#include "core/config.h"
#include "sound/car_sound.h"
#include "sound/sound_services.h"

namespace qov {

namespace {

constexpr float GRAVITY = 9.81f;
constexpr float SPEED_OF_SOUND = 330.0f;  // m/s
constexpr float TWO_PI = 6.28318530718f;

// Volume and placement of the car for the listener.
struct Placement {
  float volume = 0;  // V
  float pitch = 1;   // Doppler factor
  float left = 0, right = 0;  // GL, GR
};

// A pan of -1 (left) .. 1 (right) as the two side gains of a volume: never
// fully off on the far side.
float LeftGain(float pan, float v) { return ((1 - pan) * 0.3f + 0.4f) * v; }
float RightGain(float pan, float v) { return ((1 + pan) * 0.3f + 0.4f) * v; }

// Distance, direction and closing speed; the far camera hears further.
Placement Place(const Car& car, int viewed, int silent) {
  Placement p;
  float pan = 0;
  if (viewed) {
    p.volume = EffectsVolume;
  } else {
    const SoundListener& l = CarSoundListener;
    FloatVector d = MetresBetween(car.position, l.position);
    float r = Length(d);
    if (r >= 0.1f) {
      pan = RotateBack(l.orientation, d).x / r;
      float u = Dot(car.velocity - l.velocity, d) / r;
      if (u > 200) u = 200;
      if (u < -200) u = -200;
      p.pitch = SPEED_OF_SOUND / (u + SPEED_OF_SOUND);
    }
    float near = l.viewMode == 2 ? 16.0f : 3.0f;
    p.volume = r >= near ? EffectsVolume * near / r : EffectsVolume;
    if (silent) p.volume = 0;
  }
  p.left = LeftGain(pan, p.volume);
  p.right = RightGain(pan, p.volume);
  return p;
}

// The engine's firing frequency, shape and resonators.
void MixEngineVoice(Car& car, CarSound& s, int frames, const Placement& p, float* out) {
  Engine& e = car.engine;
  int cylinders = e.cylinders < 1 ? 1 : (e.cylinders > 16 ? 16 : e.cylinders);
  float f = static_cast<float>(cylinders) * e.speed * p.pitch / TWO_PI;
  if (!TwoStroke(car)) f *= 0.5f;
  if (!(f > 1)) return;
  if (!EngineHoldsPulseShape(e)) {
    float divisor = EnginePulseDivisor(e) * e.speed;
    s.pulseAmplitude = divisor > 0 ? EnginePulseLoad(e) / divisor : 0;
    s.speedScale = e.speed * 0.001f;
  }
  CarSound::EngineMix m;
  int layout = e.layout;
  if (layout == ENGINE_INLINE && cylinders >= 9) layout = ENGINE_V;
  if (layout == ENGINE_INLINE) {
    m.type = 0;
    m.banks = 1;
  } else {
    m.banks = 2;
    m.type = cylinders == 4 ? 3 : (cylinders == 8 && (e.flags & 2) ? 2 : 1);
  }
  float t = (e.throttle + 1) / 2;
  float level = EngineSoundLevel(e);
  m.frequency = f;
  m.level = p.volume;
  m.left = level * p.left;
  m.right = level * p.right;
  m.amplitude = s.pulseAmplitude;
  m.speedScale = s.speedScale;
  m.shape = &EnginePulseShape(e);
  m.rate = OUTPUT_RATE * TWO_PI / e.speed;
  m.cylinders = cylinders;
  m.firingCounter = &EngineFiringCounter(e);
  m.seeds = e.soundSeeds;
  m.spread = (2 - t) * EnginePulseScale(e);
  m.skipShare = 1 - t;
  m.pitch = p.pitch;
  m.stiffness = ResonatorStiffness(e);
  m.nodeMass = ResonatorNodeMass(e);
  m.damping = ResonatorDamping(e);
  m.outputScale = EngineOutputScale(e);
  s.MixEngine(frames, m, out);
}

// Wind over the body, heard inside or outside.
void MixWind(const Car& car, CarSound& s, int frames, int inside, const Placement& p, float* out) {
  float w = car.airSpeed * car.airSpeed * WindBoost * 0.0004f;
  float level = w * p.volume * 4;
  SoundVoice& heard = inside ? s.wind : s.windExternal;
  SoundVoice& other = inside ? s.windExternal : s.wind;
  MixRampedVoice(frames, heard, level, w * p.left, w * p.right, out);
  MixRampedVoice(frames, other, level, 0, 0, out);
}

// The chosen horn sounds while the control is held and stays chosen after
// it is let go.
void MixHorns(Car& car, CarSound& s, int frames, int inside, const Placement& p, float* out) {
  int control = car.controls[CTL_HORN];
  float level = 0;
  if (control != 0) {
    int chosen = control - 1;
    car.horn = chosen >= HORN_COUNT ? HORN_COUNT - 1 : chosen;
    level = inside ? 1.0f : 2.0f;
  }
  int chosen = car.horn < 0 ? 0 : (car.horn >= HORN_COUNT ? HORN_COUNT - 1 : car.horn);
  for (int h = 0; h < HORN_COUNT; ++h) {
    SoundVoice& v = s.horns[h];
    if (h == chosen) {
      // A horn that had fallen silent starts from its beginning.
      if (level > 0 && v.level == 0) {
        v.samplePosition = 0;
        v.direction = 0;
      }
      MixRampedVoice(frames, v, level * p.volume, level * p.left, level * p.right, out);
    } else {
      MixRampedVoice(frames, v, 0, 0, 0, out);
    }
  }
}

// The road wheel's share of the road samples by its slip ratio q:
// rolling noise, then pre-skid, minor and major squeal as q rises; a
// lightly loaded wheel goes from rolling to the light skid.
void AddRoadSkid(float (*sum)[2], int side, float q, float level, float roll, bool loaded) {
  auto add = [&](int group, float v) { sum[group][side] += v; };
  if (loaded) {
    if (q < 0.3f) {
      add(7, roll * level);
    } else if (q < 0.7f) {
      float v = (q - 0.3f) * 2.5f;
      add(2, v * level);
      add(7, (1 - v) * roll * level);
    } else if (q < 0.8f) {
      add(2, level);
    } else if (q < 1.2f) {
      float v = (q - 0.8f) * 2.5f;
      add(1, v * level);
      add(2, (1 - v) * level);
    } else if (q < 1.4f) {
      add(1, level);
    } else if (q < 1.6f) {
      float v = (q - 1.4f) * 5;
      add(0, v * level);
      add(1, (1 - v) * level);
    } else {
      add(0, level);
    }
  } else if (q < 0.8f) {
    add(7, roll * level);
  } else if (q < 1.2f) {
    float v = (q - 0.8f) * 2.5f;
    add(3, v * level);
    add(7, (1 - v) * roll * level);
  } else {
    add(3, level);
  }
}

// Mixes a pair of voices from per-side sums: one voice for both sides when
// the car is heard from outside, each side on its own voice, placed by its
// wheels, when the listener rides in it.
void MixPair(SoundVoice (&pair)[2], const float sum[2], const float pan[2], float scale, float boost, int viewed,
             const Placement& p, int frames, float* out) {
  if (!viewed) {
    float l = (sum[0] + sum[1]) * scale;
    MixRampedVoice(frames, pair[0], l * p.volume, l * boost * p.left, l * boost * p.right, out);
    // The second voice fades out if it was heard from inside.
    MixRampedVoice(frames, pair[1], 0, 0, 0, out);
    return;
  }
  for (int side = 0; side < 2; ++side) {
    float l = sum[side] * scale;
    MixRampedVoice(frames, pair[side], l, l * LeftGain(pan[side], boost * p.volume),
                   l * RightGain(pan[side], boost * p.volume), out);
  }
}

// Tyres on each surface, and scrapes of the body and rims.
void MixSkidsAndScrapes(const Car& car, CarSound& s, int frames, int viewed, int silent, const Placement& p,
                        float* out) {
  float sum[SKID_GROUPS][2] = {};
  float hard[2] = {0, 0}, soft[2] = {0, 0};
  float pan[2] = {0, 0};
  const float weight = car.mass * GRAVITY;
  if (!silent && !car.reducedPhysics) {
    const float quarter = weight / 4;
    for (const Wheel& w : car.wheels) {
      int side = w.side == 1.0f ? 1 : 0;
      pan[side] += WheelPan(w);
      int surface = w.surfaceType < 0 ? 0 : (w.surfaceType >= SURFACE_SOUND_KINDS ? SURFACE_SOUND_KINDS - 1 : w.surfaceType);
      int group = SurfaceSoundGroup[surface];
      float reference = WheelReferenceSlip(w);
      float q = reference > 0 ? WheelSlip(w) / reference : 0;
      if (group == 3) {
        if (w.load > 0.001f && quarter > 0) {
          float level = std::sqrt(w.load / quarter) * w.load * 0.25f;
          float roll = AxleTyreValue(car, w) * WheelRolling(w) * 0.005f;
          AddRoadSkid(sum, side, q, level, roll, w.load >= quarter);
        }
      } else {
        float v = (WheelSlip(w) - reference * 0.5f) * w.load;
        sum[group][side] += v < 0 ? 0 : (v > weight ? weight : v);
      }
      if (RimTouches(w)) (RimContactSoft(w) ? soft : hard)[side] += RimForce(w);
    }
    for (const ContactPoint& c : car.contacts) {
      if (!ContactInTouch(c)) continue;
      float f = ContactForce(c);
      f = f < 0 ? 0 : (f > weight ? weight : f);
      (ContactHard(c) ? hard : soft)[ContactSide(c)] += f;
    }
  }
  float g = CarReferenceMass(car) * GRAVITY;
  float skidScale = g > 0 ? 6 / g : 0, scrapeScale = g > 0 ? 2 / g : 0;
  for (int group = 0; group < SKID_GROUPS; ++group) {
    MixPair(s.skids[group], sum[group], pan, skidScale, SkidBoost, viewed, p, frames, out);
  }
  MixPair(s.scrapeHard, hard, pan, scrapeScale, 1, viewed, p, frames, out);
  MixPair(s.scrapeSoft, soft, pan, scrapeScale, 1, viewed, p, frames, out);
}

// The noise tables at the engine, driveline and turbo speeds, and the dump
// valve when the throttle shuts on boost.
void MixNoiseAndTurbo(const Car& car, CarSound& s, int frames, const Placement& p, float* out) {
  const Engine& e = car.engine;
  float level = EngineSoundLevel(e);
  float a = EngineNoiseSmoothing(e);
  auto noise = [&](int table, float rate, float voiceLevel, float volume) {
    const EngineSoundCurve& c = EngineNoiseTable(e, table);
    MixNoiseVoice(frames, s.noise[table], a, c.sampleLength, c.samples, p.pitch * rate, voiceLevel,
                  volume * p.left, volume * p.right, out);
  };
  noise(0, e.speed, p.volume * 0.5f, EngineNoiseLevel(e, 0) * level);
  float reference = GearNoiseReference(car);
  float gear = reference > 0 ? EngineNoiseLevel(e, 1) * GearNoiseLoad(car) * level / reference : 0;
  noise(1, DrivelineSpeed(car), p.volume * 0.25f, gear);
  if (!(e.flags & ENGINE_TURBO)) return;
  float boost = e.maxBoost > 0 ? e.boostRatio / e.maxBoost : 0;
  float valve = DumpValveOpen(e) ? boost * boost : 0;
  MixRampedVoice(frames, s.dumpValve, p.volume * 0.125f, valve * p.left, valve * p.right, out);
  noise(2, e.turboSpeed, p.volume * 0.125f, EngineNoiseLevel(e, 2) * level);
}

}  // namespace

void Car::UpdateSound(int frames, int viewed, int inside, int silent) {
  float* out = CarSoundListener.buffer;
  if (!sound || !out || frames <= 0 || OutOfWorld(*this)) return;
  CarSound& s = *sound;
  Placement p = Place(*this, viewed, silent);
  MixEngineVoice(*this, s, frames, p, out);
  MixWind(*this, s, frames, inside, p, out);
  MixHorns(*this, s, frames, inside, p, out);
  MixSkidsAndScrapes(*this, s, frames, viewed, silent, p, out);
  MixNoiseAndTurbo(*this, s, frames, p, out);
}

}  // namespace qov
