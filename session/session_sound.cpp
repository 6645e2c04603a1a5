// The race's sound: once a frame the cars nearest the listener are mixed a
// little ahead of the output ring's play position, through eight echo lines
// that give the surroundings of the nearest car their reverberation. Music
// and effects reach the ring on their own (sound/sound_services.h); this
// adds to what is there.
#include "session/session_sound.h"

#include <algorithm>
#include <cmath>

#include "car/car.h"
#include "car/car_sound_inputs.h"
#include "core/config.h"
#include "core/frame_clock.h"
#include "core/rounding.h"
#include "graphics/gfx_services.h"
#include "session/game_session.h"
#include "session/race.h"
#include "sound/car_sound.h"
#include "sound/output.h"

namespace qov {

namespace {

// Cars heard in full; every other car is mixed muted, so that its voices
// keep their places for when it comes near again.
constexpr int HEARD_CARS = 4;
// Frames read and written in one go by every line: below the shortest
// line's delay, so a block never reads what it writes.
constexpr int ECHO_BLOCK = 256;
// Below this a line is silent: while its values and its low-pass are both
// no louder, it costs only the walk through its memory.
constexpr float ECHO_QUIET = 0.001f;
// Walls swallow the highs: each line's output passes a one-pole low-pass.
constexpr float ECHO_LOW_PASS = 0.2f;
// Share of the other side's echoes sent into each line again: echoes of
// echoes, from side to side.
constexpr float ECHO_CROSS = 0.2f;
// Send level of one table unit at an "Echo Boost " of 1.
constexpr float ECHO_SEND_UNIT = 0.006f;
// A table whose sends make the lines ring up without end is held here,
// far beyond full scale, so that no value becomes infinite.
constexpr float ECHO_BOUND = 1.0e6f;
// Half the least width between the near and the far echo limits, m.
constexpr float ECHO_HALF_SPAN = 0.3f;
// How far inside its limits the table's first and last environments lie, m.
constexpr float ECHO_LIMIT_INSET = 0.4f;

SessionSoundMixObserver mixObserver = nullptr;

// The cars' mix (dry) and the echo lines' output (wet), one stereo frame
// each per output frame of this update.
float dry[SOUND_MIX_FRAMES][2];
float wet[SOUND_MIX_FRAMES][2];

// The cars heard in full by the last update, nearest first.
const Car* heardCars[HEARD_CARS];
int heardCount = 0;

// A moving camera's last place, for the listener's speed.
FixedVector lastCameraPosition;
bool cameraKnown = false;

struct HeardCar {
  Car* car;
  double distance;  // m^2 to the listener
};

// The camera's frame: it looks along minus its back vector, upright.
Matrix3 CameraFrame(const FixedCamera& camera) {
  FloatVector back = MetresBetween(camera.backVector, {0, 0, 0});
  float length = Length(back);
  FloatVector forward = length > 0 ? back * (-1.0f / length) : FloatVector{0, 1, 0};
  FloatVector right = Cross(forward, {0, 0, 1});
  float r = Length(right);
  right = r > 1e-4f ? right * (1.0f / r) : FloatVector{1, 0, 0};
  FloatVector up = Cross(right, forward);
  Matrix3 m;
  const FloatVector columns[3] = {right, forward, up};
  for (int c = 0; c < 3; ++c) {
    m.m[0][c] = columns[c].x;
    m.m[1][c] = columns[c].y;
    m.m[2][c] = columns[c].z;
  }
  return m;
}

// The listener: the viewed car itself while the camera rides in it,
// otherwise the camera, whose speed is its move since the last update.
void PlaceListener(Car* insideCar) {
  SoundListener& l = CarSoundListener;
  l.viewMode = ViewMode;
  l.buffer = &dry[0][0];
  if (insideCar) {
    l.position = insideCar->position;
    l.velocity = insideCar->velocity;
    l.orientation = insideCar->orientation;
    cameraKnown = false;
    return;
  }
  const FixedCamera* camera = CurrentCamera;
  if (!camera) {
    l.velocity = {};
    cameraKnown = false;
    return;
  }
  l.position = camera->position;
  l.orientation = CameraFrame(*camera);
  l.velocity = {};
  if (cameraKnown && FrameGameMs > 0) {
    l.velocity = MetresBetween(camera->position, lastCameraPosition) * (1000.0f / static_cast<float>(FrameGameMs));
  }
  lastCameraPosition = camera->position;
  cameraKnown = true;
}

// Every car of the race, nearest the listener first; the car the camera
// rides in comes first at distance 0.
int OrderCars(Car* insideCar, HeardCar* order) {
  const Race* race = CurrentRace;
  if (!race) return 0;
  int count = 0;
  const int players = std::clamp(race->playerCount, 0, RACE_MAX_PLAYERS);
  for (int i = 0; i < players; ++i) {
    Car* car = race->players[i].car.get();
    if (!car) continue;
    double d = 0;
    if (car != insideCar) {
      FloatVector v = MetresBetween(car->position, CarSoundListener.position);
      d = static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y + static_cast<double>(v.z) * v.z;
    }
    order[count++] = {car, d};
  }
  std::stable_sort(order, order + count, [&](const HeardCar& a, const HeardCar& b) {
    if ((a.car == insideCar) != (b.car == insideCar)) return a.car == insideCar;
    return a.distance < b.distance;
  });
  return count;
}

// The car in place i of the order is heard in full. A car among the
// nearest four that takes no part in collisions keeps its place muted.
bool Heard(int place, const Car& car) { return place < HEARD_CARS && car.enabled; }

int NextRingFrame(int f) { return f + 1 == OUTPUT_RING_FRAMES ? 0 : f + 1; }

// The frames from the write position to the target are cleared in both
// buffers; their count, or -1 when the walk meets the play position (the
// frames behind it have been played already) or the buffers are full (a
// pause): nothing is mixed then.
int ClearAhead(int from, int target, int play) {
  int n = 0;
  for (int f = from; f != target; f = NextRingFrame(f)) {
    if (f == play || n == SOUND_MIX_FRAMES) return -1;
    dry[n][0] = dry[n][1] = 0;
    wet[n][0] = wet[n][1] = 0;
    ++n;
  }
  return n;
}

// One block of the echo: every line's delayed frames pass its low-pass
// into the wet buffer, then every line takes this block's input at the
// same places, so that each line's delay is its length.
void EchoBlock(EchoLine (&lines)[ECHO_LINES], int start, int frames) {
  for (EchoLine& e : lines) {
    if (e.length == 0) continue;
    int at = e.position;
    for (int i = start; i < start + frames; ++i) {
      // The low-pass runs on through quiet values until it has died away
      // too: a state held over a silence would come back as a click.
      const float left = e.frames[at][0], right = e.frames[at][1];
      if (std::fabs(left) > ECHO_QUIET || std::fabs(e.lowLeft) > ECHO_QUIET) {
        e.lowLeft = ECHO_LOW_PASS * left + (1 - ECHO_LOW_PASS) * e.lowLeft;
        wet[i][0] += e.lowLeft;
      }
      if (std::fabs(right) > ECHO_QUIET || std::fabs(e.lowRight) > ECHO_QUIET) {
        e.lowRight = ECHO_LOW_PASS * right + (1 - ECHO_LOW_PASS) * e.lowRight;
        wet[i][1] += e.lowRight;
      }
      at = at + 1 == e.length ? 0 : at + 1;
    }
  }
  for (EchoLine& e : lines) {
    if (e.length == 0) continue;
    int at = e.position;
    for (int i = start; i < start + frames; ++i) {
      const float left = (dry[i][0] + ECHO_CROSS * wet[i][1]) * e.gainLeft;
      const float right = (dry[i][1] + ECHO_CROSS * wet[i][0]) * e.gainRight;
      // NaN fails both tests and is held at the bound too.
      e.frames[at][0] = std::fabs(left) <= ECHO_BOUND ? left : (left < 0 ? -ECHO_BOUND : ECHO_BOUND);
      e.frames[at][1] = std::fabs(right) <= ECHO_BOUND ? right : (right < 0 ? -ECHO_BOUND : ECHO_BOUND);
      at = at + 1 == e.length ? 0 : at + 1;
    }
    e.position = at;
  }
}

// The mix added into the ring from the old write position on.
void AddToRing(int from, int frames) {
  int f = from;
  for (int i = 0; i < frames; ++i) {
    OutputRing[2 * f] = AddSaturated(OutputRing[2 * f], ScaledSample(dry[i][0] + wet[i][0], 1.0f));
    OutputRing[2 * f + 1] = AddSaturated(OutputRing[2 * f + 1], ScaledSample(dry[i][1] + wet[i][1], 1.0f));
    f = NextRingFrame(f);
  }
}

}  // namespace

void SetEchoGains(EchoLine (&lines)[ECHO_LINES], const Car& car, const Matrix3& listener) {
  // Which way the table's sides are heard.
  const float x = std::clamp(RotateBack(listener, SoundDirection(car)).x, -1.0f, 1.0f);
  const float same = (1 + x) / 2, swapped = (1 - x) / 2;
  // Where the car stands between its echo limits.
  float nearLimit = EchoNearLimit(car) + ECHO_LIMIT_INSET, farLimit = EchoFarLimit(car) - ECHO_LIMIT_INSET;
  if (!(farLimit - nearLimit >= 2 * ECHO_HALF_SPAN)) {
    const float middle = (nearLimit + farLimit) / 2;
    nearLimit = middle - ECHO_HALF_SPAN;
    farLimit = middle + ECHO_HALF_SPAN;
  }
  const float f = (EchoDistance(car) - nearLimit) / (farLimit - nearLimit);
  // The two environments about it; a value that is no number counts as the
  // near limit.
  int i = 0;
  float w0 = 1, w1 = 0;
  if (f >= 1) {
    i = 6;
    w0 = 0;
    w1 = 1;
  } else if (f > 0) {
    const float s = 7 * f;
    i = std::clamp(static_cast<int>(s), 0, 6);
    w1 = s - static_cast<float>(i);
    w0 = 1 - w1;
  }
  // Their sends, blended.
  const uint8_t* a = EchoTable(car) + i * 16;
  const uint8_t* b = a + 16;
  const float scale = EchoBoost * ECHO_SEND_UNIT;
  for (int k = 0; k < ECHO_LINES; ++k) {
    const float left = (a[k] * w0 + b[k] * w1) * scale;
    const float right = (a[8 + k] * w0 + b[8 + k] * w1) * scale;
    lines[k].gainLeft = left * same + right * swapped;
    lines[k].gainRight = right * same + left * swapped;
  }
}

void RunEchoLines(EchoLine (&lines)[ECHO_LINES], int frames) {
  // A line made by no session, or moved out of its memory, stays silent.
  for (EchoLine& e : lines) {
    if (e.length < 1 || e.length > ECHO_FRAMES) e.length = 0;
    if (e.position < 0 || e.position >= e.length) e.position = 0;
  }
  for (int start = 0; start < frames; start += ECHO_BLOCK) {
    EchoBlock(lines, start, std::min(ECHO_BLOCK, frames - start));
  }
}

bool SessionHearsCar(const Car& car) {
  for (int i = 0; i < heardCount; ++i) {
    if (heardCars[i] == &car) return true;
  }
  return false;
}

float (*SessionDryBuffer())[2] { return dry; }
float (*SessionWetBuffer())[2] { return wet; }
void WatchSessionSoundMix(SessionSoundMixObserver observer) { mixObserver = observer; }

void GameSession::UpdateSound(GameSession* s, int inside, int closedCabin) {
  const int play = GetPlayPosition();
  if (play < 0) return;
  Car* insideCar = inside ? s->viewedCar : nullptr;
  PlaceListener(insideCar);
  HeardCar order[RACE_MAX_PLAYERS];
  const int count = OrderCars(insideCar, order);
  heardCount = 0;
  for (int i = 0; i < count && i < HEARD_CARS; ++i) {
    if (Heard(i, *order[i].car)) heardCars[heardCount++] = order[i].car;
  }
  if (count == 0) return;
  // The mix runs the sound lag ahead of what plays.
  const int lag = std::clamp(Rounded(SoundLag * OUTPUT_RATE), 0, SOUND_MIX_FRAMES);
  const int target = (play + lag) % OUTPUT_RING_FRAMES;
  int from = s->soundPosition;
  if (from < 0 || from >= OUTPUT_RING_FRAMES) from = target;
  const int frames = ClearAhead(from, target, play);
  s->soundPosition = target;
  if (frames <= 0) return;
  for (int i = 0; i < count; ++i) {
    Car& car = *order[i].car;
    car.UpdateSound(frames, &car == insideCar ? 1 : 0, closedCabin, Heard(i, car) ? 0 : 1);
  }
  // The nearest car's surroundings colour the echo.
  SetEchoGains(s->echo, *order[0].car, CarSoundListener.orientation);
  RunEchoLines(s->echo, frames);
  if (mixObserver) mixObserver(frames);
  AddToRing(from, frames);
}

}  // namespace qov
