// The in-car panels in the lower right of the race view: the pit
// instructions (fuel and tyre orders and the set-up the car gets at its
// next stop) and the live settings (brake balance and anti-roll, changed
// while driving), each moved over with Up and Down and changed with Left,
// Right and Enter.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qov {

class Car;

constexpr int PIT_ITEMS = 15;
constexpr int LIVE_ITEMS = 3;

// The item selected in either panel; the information page's change puts
// it back to 0.
extern int AdjustPanelSelection;

// Where the session places the panels: the left edge, the text column and
// the right column (screen units); they end at x 0.95 and y 0.95.
struct AdjustPanelPlace {
  float left = 0.3f;
  float textX = 0.32f;
  float rightX = 0.93f;
};
extern AdjustPanelPlace AdjustPanel;

// Item availability of a car: the right-side camber and pressure only with
// asymmetric wheels, a wing only on a car that has it; the brake balance
// where the car's class allows it, an anti-roll bar unless the car has
// none on that axle.
bool IsPitItemAvailable(const Car& car, int item);
bool IsLiveItemAvailable(const Car& car, int item);

// The text of an item as the panel shows it; false for an item beyond the
// list. The pit items read the set-up ordered for the next stop and the
// car's player's strategy bytes.
bool PitItemText(const Car& car, int item, char* out, size_t size);
bool LiveItemText(const Car& car, int item, char* out, size_t size);

// The keys (the interface's navigation codes and Enter) of the panels:
// Up and Down move over the available items, Right and Left add or take a
// step, Enter changes by nothing (and toggles the wheels' symmetry). Only
// a multiplayer game takes changes; elsewhere the keys only move.
void PitInstructionsKey(Car& car, int key);
void LiveSettingsKey(Car& car, int key);

void DrawPitInstructions(const Car& car);
// The pit instructions' right column: the fuel used per lap (once a lap is
// timed) and in the tank, the qualifying while it runs and the race's
// length. Answers the lines written.
constexpr int PIT_FIGURE_LINES = 4;
struct PanelLine {
  char text[48] = {};
  uint32_t colour = 0;
};
int PitInstructionFigures(const Car& car, PanelLine lines[PIT_FIGURE_LINES]);
void DrawLiveSettings(const Car& car);

}  // namespace qov
