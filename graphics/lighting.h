// Lighting environments: the vertex shader constants the lit shaders read.
// The sun (colour and direction), a two-colour ambient that blends from the
// ground colour to the sky colour with the surface's tilt, and the combined
// world, view and projection matrix. The car's environment adds a
// reflection picked from a sheet of pre-rendered surroundings and a
// chrome-like environment map.
#pragma once
#include <vector>

#include "graphics/transforms.h"

namespace qov {

struct Texture;

class LightingEnvironment {
 public:
  LightingEnvironment();
  virtual ~LightingEnvironment() = default;
  virtual void Apply();
  // The picture of the surroundings that sheet-reflecting materials show;
  // none without a sheet.
  virtual Texture* SheetTexture() const { return nullptr; }

  float sunColour[4] = {1, 1, 1, 0};
  float secondColour[4] = {0.25f, 0.25f, 0.25f, 0};
  float groundFactor[4] = {1, 1, 1, 1};  // ground ambient = groundFactor x skyAmbient
  float skyAmbient[4] = {0.2f, 0.0f, 0.1f, 1.0f};
  float sunDirection[3] = {-0.70710677f, 0.0f, 0.70710677f};  // towards the sun
  Matrix4 lightTransform;  // world axes to the axes the constants are given in
};

extern LightingEnvironment DefaultLightingEnvironment;
// Puts the default environment back to its start values and applies it.
void ResetDefaultLighting();

// A sheet of pre-rendered surroundings that slides past a car.
struct ReflectionSheet {
  int cellsPerTexture = 1;
  float cellLength = 1.0f;   // m
  float resolution = 1.0f;   // texels per metre of the sheet, also its texture width
  float windowLength = 1.0f; // m
  float totalLength = 1.0f;  // m
  std::vector<Texture*> textures;
};

// The scene's two environment-map rotation values and its height value
// (the light scheme sets them).
extern float EnvironmentMapA, EnvironmentMapB;
extern float EnvironmentMapHeight;

class CarLightingEnvironment : public LightingEnvironment {
 public:
  void Apply() override;
  Texture* SheetTexture() const override;

  float cellOffset = 0;       // cell widths
  float place = 0;            // the car's place along the sheet, 0..1
  float scaleU = 1, scaleV = 1;
  float reference[3] = {1, 0, 0};
  const ReflectionSheet* sheet = nullptr;
  int textureIndex = 0, cellIndex = 0;  // chosen by Apply
  float reflectionStrength = 0;
};

}  // namespace qov
