// The GLSL programs of the OpenGL backend: vertex programs translated from
// the vs.1.1 subset, the fixed-function vertex stage for flexible vertex
// formats (with Direct3D's pixel-centre rule for pre-transformed vertices),
// and fragment shaders generated from the texture-stage, alpha-test, fog and
// specular states. Both halves meet in the varyings vD0 vD1 vT0 vT1 vFog.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vertex_program.h"

namespace qov {

struct GlStageKey {
  uint32_t colourOp = 0, colourArg1 = 0, colourArg2 = 0;
  uint32_t alphaOp = 0, alphaArg1 = 0, alphaArg2 = 0;
  uint8_t texture = 0;     // 0 none bound, 1 a 2D texture, 2 a cube
  uint8_t coordIndex = 0;  // which texture coordinates the stage reads
  bool projected = false;  // the coordinates are divided by their w first
};

struct GlFragmentKey {
  GlStageKey stages[2];
  int stageCount = 0;  // stages before the first disabled one
  bool alphaTest = false;
  uint32_t alphaFunc = 0;
  bool fog = false;
  bool specular = false;
  std::string Name() const;
};

constexpr int GL_STAGES = 2;

// Vertex inputs sit at the location of their register: v0 position, v3
// normal, v5 diffuse, v6 specular, v8 and v9 texture coordinates.
std::string FixedVertexShaderText(uint32_t fvf, bool linearFog);
std::string TranslatedVertexShaderText(const VertexProgram& program, const std::vector<uint32_t>& declaration);
std::string FragmentShaderText(const GlFragmentKey& key);

}  // namespace qov
