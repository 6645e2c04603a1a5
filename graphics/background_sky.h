// What every frame begins with: the background picture of the front-end
// screens, the sky dome around the race, or a plain clear, chosen by the
// stack of background modes that screens push and pop; the first of them
// in a frame also keeps the device from running a frame ahead.
#pragma once
#include <cstdint>

namespace qov {

struct Material;

constexpr int BACKGROUND_STACK_SIZE = 15;
// Background modes.
constexpr int BACKGROUND_PICTURE = 0;
constexpr int BACKGROUND_PICTURE_ON_TOP = 1;
constexpr int BACKGROUND_RACE = 2;
constexpr int BACKGROUND_IN_CAR = 3;

void ClearBackgroundStack();
// The top mode (the base mode 0 while the stack is empty).
int TopBackgroundMode();
// A 16th push is ignored.
void PushBackgroundMode(int mode);
// A pop of an empty stack is ignored.
void PopBackgroundMode();
// Under a mode 1 on top, else pushed.
void InsertBackgroundMode(int mode);
// The mode under a mode 1 on top, else the top.
void RemoveBackgroundMode();

// Set by the frame's first start (ThrottleDevice); the main loop clears it
// at the start of every frame. While set the three below draw nothing.
extern int BackgroundDrawn;
// Which of the two tiny render targets this frame renders.
extern int BlockSurfIndex;
// Set by the car picker while it covers the background picture.
extern int BackgroundPictureHidden;

void ThrottleDevice();
void ClearScreen();
void DrawBackground();
// The dome of the sky round the camera: 8 bands of 32 vertices from the
// top to the horizon at radius R, turned by `angle` (rad); without a
// material the default one in the camera's second colour.
void DrawSkyDome(Material* skyMaterial, float angle, float radius, float height, uint32_t skyColour);

// The rows of the background picture a screen of this height / width
// shows: the picture is square, so a wide screen shows its middle rows.
void BackgroundPictureRows(float heightOverWidth, float* top, float* bottom);

}  // namespace qov
