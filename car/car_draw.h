// Drawing a car for the current camera: the modes the race scene and the
// garage draw it in, the switches they set around it, and the car drawn
// outside a race.
#pragma once
#include <cstdint>

namespace qov {

class Car;
struct PathLightmap;
struct CarColours;
struct CarSetup;

enum CarDrawMode {
  CAR_DRAW_HIDDEN = 0,        // the viewed car that must not be seen: at most its wheels
  CAR_DRAW_INSIDE = 1,        // the viewed car from its driver's seat
  CAR_DRAW_OUTSIDE = 2,       // every other car: detail by distance
  CAR_DRAW_CUSTOM_INSIDE = 3, // the viewed car from a custom view inside its body
};

// Set: cars are culled by the view and drawn through their mesh groups
// with projected shadows. The garage clears it while it draws.
extern int ViewCullingEnabled;
// The viewed car's speed (m/s) in the in-car views, else 0.
extern float ViewerSpeed;
// Grows by 4, 2 or 1 for every car drawn at detail 0, 1 or lower.
extern int DetailUseCounter;
// The garage's force view: the car drawn with its force arrows.
extern int GarageForceView;
// The level-of-detail distance scale: 1 / "User LOD ", divided by the
// race's dynamic detail while the race scene draws.
extern float LodDistanceFactor;
// The mirror pass draws its wheels at the low detail.
extern int MirrorPassActive;

// The light a car takes from the road's light map at (u, v) (across the
// road, along the path; 0..1): the sun colour (for the lighting
// environment), its direction, the map's shade (0..10) and the light
// colour of the vertex lighting. False for a map that lights no car: one
// of a single column (it would read past its row) or of no rows.
struct CarLightmapSample {
  float sun[3] = {0, 0, 0};
  float direction[3] = {0, 0, 1};
  float shade = 0;
  uint8_t light[3] = {};
};
bool SampleCarLightmap(const PathLightmap& map, float u, float v, CarLightmapSample& out);

// Hands the world's sort tree the finishing of cars.
void InstallCarDrawing();

// One car drawn outside a race (the garage and the previews), turned to
// `heading` (16-bit angle) with the light from `lightHeading` beside it,
// the camera aimed at (x, y, z) metres from `distance` metres, `pitch`
// (16-bit angle) above it, with view zoom `zoom`.
constexpr int GARAGE_VIEW_PITCH = 1092;  // six degrees
void DrawCarPreview(Car& car, int heading, int lightHeading, float x, float y, float z, float distance, float zoom,
                    int pitch = GARAGE_VIEW_PITCH);

// The player's set-up and colours of the selected car: a built-in choice
// clears the block (0); a named file that cannot be read shows a message,
// falls back to the built-in index 0 and answers 1.
// `noFinalDrive` (when given) tells whether a named file held no final
// drive (the short -1 of files of older car definitions).
int LoadPlayerSetup(CarSetup& out, bool* noFinalDrive = nullptr);
int LoadPlayerColours(CarColours& out);

}  // namespace qov
