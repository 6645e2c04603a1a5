// The engine voice: at each firing a pulse of the engine's pulse shape,
// varied a little by the firing's seed, drives one cylinder stage of a
// resonator bank; the banks' exhaust ends are what is heard.
#include <cmath>

#include "core/frame_clock.h"
#include "core/rounding.h"
#include "sound/car_sound.h"
#include "sound/output.h"

namespace qov {

namespace {

constexpr float DT = 1.0f / OUTPUT_RATE;  // s per output frame
constexpr float FULL_SCALE = 32767.0f;

// y (3 - 3y + y^2) for 0 < y < 1, flat at 1 beyond: three times the gain
// near silence and no edge at full scale; odd about 0.
float SoftLimit(float y) {
  if (!(y == y)) return 0;
  float a = std::fabs(y);
  float s = a >= 1.0f ? 1.0f : a * (3.0f - 3.0f * a + a * a);
  return y < 0 ? -s : s;
}

void Spring(ResonatorNode& a, ResonatorNode& b, float stiffness) {
  float e = stiffness * (b.position - a.position);
  a.force += e;
  b.force -= e;
}

void Integrate(ResonatorNode& n, float mass, float damping) {
  float dv = n.force / mass * DT;
  n.position += (dv / 2 + n.velocity) * DT;
  n.velocity += dv;
  n.force = -damping * n.velocity;
}

// Variation of one point value: 1 + m ((x mod 1001) - 500).
float Vary(uint32_t x, float m) { return 1.0f + m * static_cast<float>(static_cast<int>(x % 1001) - 500); }

}  // namespace

void EnginePulse::Start(EnginePulse& p, int bank, int stage, float amplitude, float speedScale,
                        const EngineSoundCurve& shape, float spread, uint16_t seed, float pitch) {
  float o = amplitude > 0.1f ? amplitude : 0.1f;
  float l = speedScale > 0.1f ? speedScale : 0.1f;
  float m = spread * 0.001f;
  float e = pitch;
  int n = shape.pointCount < SOUND_CURVE_MAX_POINTS ? shape.pointCount : SOUND_CURVE_MAX_POINTS;
  if (n < 0) n = 0;
  uint32_t x = seed;
  EngineSoundCurve& c = p.curve;
  c.pointCount = n;
  for (int i = 0; i < n; ++i) {
    uint32_t x1 = (x * 5 + 1) & 0xFFFF;
    uint32_t x2 = (x1 * 5 + 1) & 0xFFFF;
    uint32_t x3 = (x2 * 5 + 1) & 0xFFFF;
    x = x3;
    c.sortedTime[i] = shape.sortedTime[i] / (e * l);
    c.sortedValue[i] = Vary(x1, m) * shape.sortedValue[i] * o;
    c.sortedStartSlope[i] = e * l * o * Vary(x2, m) * shape.sortedStartSlope[i];
    c.sortedEndSlope[i] = e * l * o * Vary(x3, m) * shape.sortedEndSlope[i];
  }
  c.built = 0;
  c.BuildSegments();
  p.frames = 0;
  p.segment = 0;
  p.bank = bank;
  p.stage = stage;
}

int EnginePulse::Next(EnginePulse& p, ResonatorBank* banks) {
  const EngineSoundCurve& c = p.curve;
  if (!c.built) return 1;
  float tau = static_cast<float>(p.frames) / OUTPUT_RATE;
  while (p.segment < c.pointCount && tau > c.sortedTime[p.segment]) ++p.segment;
  if (p.segment >= c.pointCount) return 1;
  float start = p.segment > 0 ? c.sortedTime[p.segment - 1] : 0.0f;
  float a = (tau - start) / (c.sortedTime[p.segment] - start);
  const CubicCurveF& s = c.segments[p.segment];
  banks[p.bank].stages[p.stage].input = ((s.a * a + s.b) * a + s.c) * a + s.d;
  ++p.frames;
  return 0;
}

void CarSound::FiringPlace(int type, int cylinders, int counter, int* bank, int* stage) {
  static const int eight[8][2] = {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {1, 1}, {3, 0}, {2, 1}, {3, 1}};
  int c = cylinders > 0 ? counter % cylinders : 0;
  switch (type) {
    case 0:
      *stage = c;
      *bank = 0;
      break;
    case 2:
      *stage = eight[c & 7][0];
      *bank = eight[c & 7][1];
      break;
    case 3:
      *bank = c < 2 ? 0 : 1;
      *stage = c & 1;
      break;
    default:
      *stage = c / 2;
      *bank = c % 2;
      break;
  }
  if (*stage >= ENGINE_STAGES) *stage = ENGINE_STAGES - 1;
}

void CarSound::ClearFiring() {
  framesToFire = 0;
  pulseCount = 0;
}

float CarSound::StepBank(ResonatorBank& bank, int stages, float stiffness, float damping, float mass,
                         float outputScale) {
  for (int s = 0; s < stages; ++s) {
    CylinderStage& st = bank.stages[s];
    st.driven.position = st.input * 0.01f;
    st.driven.force = 0;
    Spring(st.driven, st.free1, stiffness);
    Spring(st.free1, st.free2, stiffness);
    Spring(st.free2, bank.exhaust[0], stiffness);
  }
  for (int j = 0; j + 1 < EXHAUST_NODES; ++j) Spring(bank.exhaust[j], bank.exhaust[j + 1], stiffness);
  for (int s = 0; s < stages; ++s) {
    Integrate(bank.stages[s].free1, mass, damping);
    Integrate(bank.stages[s].free2, mass, damping);
  }
  for (ResonatorNode& n : bank.exhaust) Integrate(n, mass, damping);
  float y = outputScale * bank.exhaust[EXHAUST_NODES - 1].velocity;
  if (!std::isfinite(y)) {
    // Values from a file that make the chain unstable: it starts again at
    // rest rather than filling the buffer with noise.
    bank = ResonatorBank();
    return 0;
  }
  return SoftLimit(y);
}

void CarSound::MixEngine(int frames, const EngineMix& m, float* out) {
  // An engine below hearing mixes nothing and keeps its last values.
  if (m.level > AUDIBLE_LEVEL) CarSoundsMixed += 2;
  float audible = AUDIBLE_LEVEL / CarVoiceGain;
  if (frames <= 0 || (m.level < audible && previousLevel < audible)) {
    ClearFiring();
    previousLevel = m.level;
    previousFrequency = m.frequency;
    previousLeft = m.left;
    previousRight = m.right;
    previousRate = m.rate;
    return;
  }
  // The firing interval and the volumes move to their new values in as many
  // equal steps as firings fit in the frames.
  float from = OUTPUT_RATE / previousFrequency, to = OUTPUT_RATE / m.frequency;
  int steps = Rounded(static_cast<float>(frames) / ((to + from) / 2));
  if (steps < 1) steps = 1;
  float interval = from, left = previousLeft, right = previousRight;
  float intervalStep = (to - from) / static_cast<float>(steps);
  float leftStep = (m.left - previousLeft) / static_cast<float>(steps);
  float rightStep = (m.right - previousRight) / static_cast<float>(steps);
  int stepsTaken = 0;

  float n = m.speedScale > 0.01f ? m.speedScale : 0.01f;
  float stiffness = n * m.stiffness, damping = n * m.damping;
  float mass = m.nodeMass > 0 ? m.nodeMass : 1e-9f;
  int stages = m.type == 0 ? m.cylinders : (m.cylinders + 1) / 2;
  if (stages > ENGINE_STAGES) stages = ENGINE_STAGES;
  int skipBelow = Rounded(m.skipShare * 65536.0f);

  for (int i = 0; i < frames; ++i) {
    // A firing: the next cylinder in the firing order, unless the shared
    // generator skips it (the uneven beat at low throttle).
    if (framesToFire <= 0) {
      if (stepsTaken < steps) {
        interval += intervalStep;
        left += leftStep;
        right += rightStep;
        ++stepsTaken;
      }
      int counter = *m.firingCounter;
      int bank = 0, stage = 0;
      FiringPlace(m.type, m.cylinders, counter, &bank, &stage);
      if (bank >= m.banks) bank = m.banks - 1;
      int next = Rounded(interval);
      framesToFire = next > 0 ? next : 1;
      if (pulseCount < ENGINE_MAX_PULSES && static_cast<int>(NextSharedRandom()) > skipBelow) {
        EnginePulse::Start(pulses[pulseCount++], bank, stage, m.amplitude, m.speedScale, *m.shape, m.spread,
                           m.seeds[counter % 12], m.pitch);
      }
      *m.firingCounter = m.cylinders > 0 ? (counter + 1) % m.cylinders : 0;
    }
    // Every pulse sets its stage's input; finished ones make way.
    for (int p = 0; p < pulseCount;) {
      if (EnginePulse::Next(pulses[p], banks)) {
        pulses[p] = pulses[--pulseCount];
      } else {
        ++p;
      }
    }
    // One step of each bank; the second is heard through its delay.
    float s = StepBank(banks[0], stages, stiffness, damping, mass, m.outputScale);
    float heard = s;
    if (m.banks > 1) {
      float s1 = StepBank(banks[1], stages, stiffness, damping, mass, m.outputScale);
      heard += delay[delayIndex];
      delay[delayIndex] = s1;
      delayIndex = (delayIndex + 1) % BANK_DELAY_FRAMES;
    }
    out[2 * i] += heard * FULL_SCALE * left;
    out[2 * i + 1] += heard * FULL_SCALE * right;
    --framesToFire;
  }
  previousFrequency = OUTPUT_RATE / interval;
  previousLevel = m.level;
  previousLeft = left;
  previousRight = right;
  previousRate = m.rate;
}

}  // namespace qov
