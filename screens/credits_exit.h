// The credits screen that follows the entry menu when the user leaves, and
// the exit screen after it; a key or a click moves on, and the program
// ends when the exit screen closes.
#pragma once

#include "ui/screen.h"

namespace qov {

struct Material;

constexpr int EXIT_PICTURE_COUNT = 14;  // small_01.jpg .. small_14.jpg in data\pic
constexpr int EXIT_PICTURES_SHOWN = 4;

struct ExitScreen {
  Screen screen;
  int pictures[EXIT_PICTURES_SHOWN] = {};  // 0..13
  Material* materials[EXIT_PICTURES_SHOWN] = {};
};

Screen* OpenCreditsScreen(Screen* parent);
Screen* UpdateCreditsScreen(Screen* screen);
Screen* OpenExitScreen(Screen* parent);
Screen* UpdateExitScreen(Screen* screen);
// Four different pictures of the fourteen, drawn with the shared random
// generator.
void ChooseExitPictures(int out[EXIT_PICTURES_SHOWN]);
// A key, or a mouse event with a button down, closes the screen.
int CloseOnKeyOrClick(Screen* screen, int type, void* data);

}  // namespace qov
