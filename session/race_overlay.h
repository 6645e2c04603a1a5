// The race overlay of the session frame: what is drawn over the race scene
// each frame (the title line, the timing column, the race order or the
// results table, the start lights, the dials, the map, the input gauges,
// the wheel panels, the force diagram, the frame rate and the connection
// list), and the in-car textures drawn before the scene.
#pragma once
#include <cstdint>

namespace qov {

class Car;
struct GameSession;

// The mirror and dashboard render textures of the in-car views.
void DrawInCarTextures(GameSession* session);
// The overlay over the scene of one frame.
void DrawRaceOverlay(GameSession* session);
// Whether the dials are drawn on the screen in the present view.
bool DialsOnScreen();
// The mirror's picture near the top of the screen, mirrored left to right,
// when it was drawn this frame to be shown there (lower with the letterbox
// bars).
void DrawMirrorOnScreen(const GameSession& session, bool letterbox);

// Where the six dials stand (speedometer, rev counter, boost gauge or, in
// the car's dashboard without a turbo, the frame rate, clock, temperature,
// fuel): centres and horizontal radii in interface units of the target
// drawn on, the vertical scale of the radii, and the first of the three
// shift light boxes with its width.
struct DialLayout {
  float x[6] = {}, y[6] = {}, radius[6] = {};
  float aspect = 1.0f;
  float lightsX = 0, lightsY = 0, lightSize = 0.025f;
};
// The session's dials and shift lights drawn at the layout's places;
// `inCar` for the car's dashboard texture.
void DrawDialSet(GameSession& session, const Car& car, const DialLayout& layout, bool inCar);

// The timing column's lines from the top down, each "label time" in its
// colour (0: the "Split Text " colour); the lap counter and the place come
// apart. Answers the lines written, at most `count`.
struct TimingLine {
  char text[64] = {};
  uint32_t colour = 0;
};
int TimingLines(const GameSession& session, TimingLine* lines, int count);
// The race order's bottom edge: 0.95, 0.5 over dials on screen (0.75 over
// the digital speedo), 0.25 higher in letterbox, at most 0.79 while the
// options' Display page shows.
float RaceOrderBottom(bool letterbox);
// The right edge of the lap counter and the place: left of the widest of
// the column's lines, and no further right than its usual place.
float LapCounterRight(const TimingLine* lines, int count);

// The speed (m/s) the car's power holds against its drag, as the dials'
// range uses it.
float EstimatedTopSpeed(const Car& car);

// Sets the session's dials from the viewed car for this frame.
void UpdateSessionDials(GameSession& session);

// The flags the title line shows: a yellow-flag cause 1..30 path nodes
// ahead of the viewed car (while it is faster than its slow-speed
// threshold) and the viewed car's own blue flag set their countdowns to
// 100 steps.
void UpdateFlagCountdowns(GameSession& session);

}  // namespace qov
