// The track world's race step: the wind drifting about its base strength
// and heading, and the start light sequence. Both must come out the same on
// every computer of a race and in a replay: only WorldRandom, the fixed step
// and whole milliseconds drive them.
#include <cmath>

#include "world/mesh_world_object.h"
#include "world/track_world.h"
#include "world/world.h"
#include "world/world_links.h"

namespace qov {

// Each draw advances this one shared state, so an added, skipped or reordered draw changes all the
// wind that follows.
uint16_t WorldRandom = 0;

// The cast keeps the low 16 bits, so the sequence wraps by itself: 0 gives 1, 6, 31, 156, and all
// 65536 values come up before one repeats.
uint16_t NextWorldRandom() {
  WorldRandom = static_cast<uint16_t>(WorldRandom * 5u + 1u);
  return WorldRandom;
}

namespace {

constexpr float PI_F = 3.14159265f;
constexpr float STEP_SECONDS = 0.01f;
constexpr uint32_t STEP_MS = 10;

}  // namespace

void TrackWorld::ResetForRace() {
  startLightClock = 0;
  if (WorldRaceLaps() != 0) {
    startLightState = 0;
    nextLightTime = static_cast<uint32_t>(startLightDelay);
    StartLightsOff();
  } else {
    // Practice: green from the start.
    EndStartLights();
  }
  if (!WorldMultiplayerGame() && WorldRaceWind() != 0) {
    float strength = 0, heading = 0;
    RandomWind(strength, heading);
    SetWind(strength, heading);
  } else {
    // A multiplayer guest waits for the host's wind.
    windBaseHeading = windHeading = windHeadingRate = 0;
    // With a zero base, Step adds nothing to the strength, so there is no wind until SetWind
    // supplies a base.
    windBaseStrength = windStrengthRoot = windStrength = windStrengthRate = 0;
  }
  // Adding PI_F turns the vector half round: heading 0 at strength 4 gives windX about 0 and windY
  // -4.
  windX = -(windStrength * std::sin(windHeading + PI_F));
  windY = windStrength * std::cos(windHeading + PI_F);
}

// Draws strength first, then heading. A draw of 32768 gives strength 4, or 12 when WorldRaceWind
// is 2.
void TrackWorld::RandomWind(float& strength, float& heading) {
  uint16_t r = NextWorldRandom();
  strength = 8.0f * static_cast<float>(r) / 65536.0f;
  if (WorldRaceWind() == 2) {
    strength += 8.0f;
  } else if (strength < 1.0f) {
    strength = 1.0f;
  }
  r = NextWorldRandom();
  // Subtracting 32767 keeps the result above -PI_F and at most PI_F, as WindInRange requires: a
  // draw of 65535 gives exactly PI_F.
  heading = (static_cast<float>(r) - 32767.0f) * PI_F / 32768.0f;
}

// NaN fails these comparisons, so it is refused too.
bool WindInRange(float strength, float heading) {
  return strength >= 0.0f && strength <= WIND_STRENGTH_LIMIT && heading >= -PI_F && heading <= PI_F;
}

// A refused pair leaves the present wind untouched. An accepted one clears both rates, so drift
// restarts from the new base.
bool TrackWorld::SetWind(float strength, float heading) {
  if (!WindInRange(strength, heading)) return false;
  windBaseStrength = windStrength = strength;
  windBaseHeading = windHeading = heading;
  windStrengthRate = windHeadingRate = 0;
  windStrengthRoot = std::sqrt(strength);
  return true;
}

void TrackWorld::Step() {
  uint16_t r = NextWorldRandom();
  // The draw changes the rate, not the strength, so gusts build smoothly. With base 8, a draw of 0
  // lowers the rate by 2, which is 0.02 of strength in this step.
  windStrengthRate += (static_cast<float>(r) / 32768.0f - 1.0f) * windBaseStrength * 0.25f;
  windStrength += windStrengthRate * STEP_SECONDS;
  if (windStrength < 0.5f * windBaseStrength) {
    windStrength = 0.5f * windBaseStrength;
    // Without clearing the rate, the wind would stay pinned at its limit until opposite draws had
    // used the rate up.
    windStrengthRate = 0;
  } else if (windStrength > 1.5f * windBaseStrength) {
    windStrength = 1.5f * windBaseStrength;
    windStrengthRate = 0;
  }
  r = NextWorldRandom();
  windHeadingRate += (static_cast<float>(r) / 32768.0f - 1.0f) * 0.1f;
  windHeading += windHeadingRate * STEP_SECONDS;
  if (windHeading < windBaseHeading - PI_F / 4) {
    windHeading = windBaseHeading - PI_F / 4;
    windHeadingRate = 0;
  } else if (windHeading > windBaseHeading + PI_F / 4) {
    windHeading = windBaseHeading + PI_F / 4;
    windHeadingRate = 0;
  }
  windX = -(windStrength * std::sin(windHeading + PI_F));
  windY = windStrength * std::cos(windHeading + PI_F);

  if (WorldRaceLaps() != 0 && startLightState >= 0 && startLightState < START_LIGHTS_GREEN &&
      startLightClock >= nextLightTime) {
    if (startLightState < 3) {
      SetStartLight(startLightState, true);
      ++startLightState;
      RefreshStartLights();
      // Counting from the due time, not the clock, stops step rounding from adding up. Delay 1000
      // and interval 500 light lamps 0, 1 and 2 at 1000, 1500 and 2000, with green at 2500.
      nextLightTime += static_cast<uint32_t>(startLightInterval);
    } else {
      EndStartLights();
    }
  }
  // Advanced last, so the first step after a reset tests the lights at clock 0.
  startLightClock += STEP_MS;
}

void TrackWorld::SetStartLight(int n, bool on) {
  if (n < 0 || n >= 4) return;
  StartLight& light = startLights[n];
  for (Colour* target : light.targets) {
    if (target) *target = on ? light.onColour : light.offColour;
  }
}

void TrackWorld::StartLightsOff() {
  for (int n = 0; n < 4; ++n) SetStartLight(n, false);
  RefreshStartLights();
}

// SetStartLight skips null targets, so it writes no colours until new ones are set.
void TrackWorld::ClearStartLightTargets() {
  for (StartLight& light : startLights) {
    for (Colour*& target : light.targets) target = nullptr;
    light.targetCount = 0;
  }
}

void TrackWorld::RefreshStartLights() {
  if (WorldRunMode() != 0) return;
  // Lamps 0 to 2 share the colours of lamp 0; lamp 3 keeps its own.
  startLights[1].offColour = startLights[2].offColour = startLights[0].offColour;
  startLights[1].onColour = startLights[2].onColour = startLights[0].onColour;
  // The lamps are built again with their new colours when next drawn.
  for (int k = 0; k < startLightObjectCount; ++k) static_cast<MeshWorldObject*>(startLightObjects[k])->ReleaseLitMesh();
}

void TrackWorld::EndStartLights() {
  // Leaving the waiting states stops Step from running the sequence again.
  startLightState = START_LIGHTS_GREEN;
  nextLightTime = 0;
  StartLightsOff();
  SetStartLight(3, true);
  SignalStart();
}

void TrackWorld::SignalStart() {
  if (WorldSessionRunning()) WorldSignalRaceStart();
}

}  // namespace qov
