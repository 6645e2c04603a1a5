/*
 * Checks the generated vertex shaders as text, as assembled programs and by running them on the
 * recording device. The text depends on the type, the variant and the global GfxFogInShader, which
 * the text tests set back to 0 when done. BuildVertexShader makes a shader on first use, keeps its
 * handle in VertexShaderCache and makes it current, and RunShader then runs the current one.
 */
#include "graphics/vertex_shaders.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

#include "graphics/gfx_device.h"
#include "graphics/lighting.h"
#include "graphics/transforms.h"
#include "platform/message_box.h"
#include "platform/vertex_program.h"
#include "tests/support/recording_device.h"
#include "tests/support/temp_dir.h"

namespace qov {
namespace {

const char* const GOLDEN = QOV_SOURCE_DIR "/tests/graphics/vertex_shaders.golden";

// The order of the loops and the heading lines are part of the golden file, so changing either
// means writing the file again.
std::string AllShaderTexts() {
  std::string all;
  for (int fog = 0; fog < 2; ++fog) {
    GfxFogInShader = fog;
    for (int type = 0; type < SHADER_TYPES; ++type) {
      for (int variant = 0; variant < 4; ++variant) {
        all += "=== type " + std::to_string(type) + " variant " + std::to_string(variant) + " fog " +
               std::to_string(fog) + "\n" + VertexShaderText(type, variant);
      }
    }
  }
  GfxFogInShader = 0;
  return all;
}

TEST(VertexShadersTest, TextsMatchTheGoldenFile) {
  std::string all = AllShaderTexts();
  // After an update the comparison below reads back what was just written and cannot fail, so the
  // new file has to be read by eye.
  if (getenv("QOV_UPDATE_PICTURES")) testing::WriteFileText(GOLDEN, all);
  EXPECT_EQ(all, testing::ReadFileText(GOLDEN)) << "run with QOV_UPDATE_PICTURES=1 and read " << GOLDEN;
}

TEST(VertexShadersTest, EveryTextAssemblesAndWritesFogOnlyWithFogInShader) {
  for (int fog = 0; fog < 2; ++fog) {
    GfxFogInShader = fog;
    for (int type = 0; type < SHADER_TYPES; ++type) {
      for (int variant = 0; variant < 4; ++variant) {
        SCOPED_TRACE(::testing::Message() << type << "/" << variant << "/" << fog);
        VertexProgram program;
        std::string error;
        ASSERT_TRUE(ParseVertexProgram(VertexShaderText(type, variant).c_str(), &program, &error)) << error;
        // One bit for each output register.
        bool writesFog = program.outputsWritten & (1u << VP_OFOG);
        EXPECT_EQ(writesFog, fog == 1);
        // The fog is depth x c90.x + c90.y. Type 14 takes a constant instead, which is checked
        // after the loops.
        if (fog && type != 14) {
          EXPECT_NE(VertexShaderText(type, variant).find("mad oFog,r0.z,c90.x,c90.y"), std::string::npos);
        }
      }
    }
  }
  GfxFogInShader = 1;
  EXPECT_NE(VertexShaderText(14, 0).find("mov oFog,c95.x"), std::string::npos);
  GfxFogInShader = 0;
}

class ShaderRunTest : public testing::InTempDir {
 protected:
  testing::ScopedRecordingDevice device;
  // Has to stay below device, since members are initialised in the order they are declared.
  RecordingGfxApi& api = device.api();
  void SetUp() override {
    // Null sets the identity for both, so normals and positions reach the lighting unchanged.
    GfxSetViewMatrix(nullptr);
    GfxSetWorldMatrix(nullptr);
    DefaultLightingEnvironment = LightingEnvironment();
    DefaultLightingEnvironment.groundFactor[0] = 0.5f;
    DefaultLightingEnvironment.groundFactor[1] = 0.25f;
    DefaultLightingEnvironment.groundFactor[2] = 0.0f;
    DefaultLightingEnvironment.Apply();
  }
  void TearDown() override { ResetDefaultLighting(); }
  // oD0 of a vertex at the origin with that normal and a white colour.
  std::array<float, 4> Run(int type, int preLit, int doubled, float nz) {
    BuildVertexShader(type, preLit, doubled);
    VpRegisters r;
    // Input 0 is the position, where w = 1 makes it a point; input 3 is the normal and input 5 the
    // colour.
    r.inputs[0][3] = 1;
    r.inputs[3][2] = nz;
    for (float& c : r.inputs[5]) c = 1.0f;
    EXPECT_TRUE(api.RunShader(&r));
    return {r.outputs[VP_OD0][0], r.outputs[VP_OD0][1], r.outputs[VP_OD0][2], r.outputs[VP_OD0][3]};
  }
};

TEST_F(ShaderRunTest, NormalsUpGetTheSkyAmbientAndDownTheGround) {
  // Shader 5 is ambient alone: sky (0.2, 0, 0.1) up, ground = factor x sky down.
  auto up = Run(5, 0, 0, 1.0f);
  EXPECT_NEAR(up[0], 0.2f, 1e-6);
  EXPECT_NEAR(up[1], 0.0f, 1e-6);
  EXPECT_NEAR(up[2], 0.1f, 1e-6);
  EXPECT_EQ(up[3], 1.0f);
  auto down = Run(5, 0, 0, -1.0f);
  // Sky x ground factor for each channel: 0.2 x 0.5 = 0.1, 0 x 0.25 = 0 and 0.1 x 0 = 0.
  EXPECT_NEAR(down[0], 0.1f, 1e-6);
  EXPECT_NEAR(down[1], 0.0f, 1e-6);
  EXPECT_NEAR(down[2], 0.0f, 1e-6);
  // Doubled: twice the ambient.
  auto doubled = Run(5, 0, 1, 1.0f);
  EXPECT_NEAR(doubled[0], 0.4f, 1e-6);
  // Shader 0 adds the sun (white, 45 degrees up): 0.70710677 more on each channel.
  auto lit = Run(0, 0, 0, 1.0f);
  // The sun adds the cosine of 45 degrees between it and the upward normal.
  EXPECT_NEAR(lit[0], 0.2f + 0.70710677f, 1e-5);
  EXPECT_NEAR(lit[1], 0.70710677f, 1e-5);
}

TEST_F(ShaderRunTest, CacheIndexAndResets) {
  BuildVertexShader(1, 0, 1);
  EXPECT_NE(VertexShaderCache[6], 0u);  // type 1 x 4 + variant 2
  EXPECT_TRUE(IsShaderHandle(VertexShaderCache[6]));
  uint32_t first = VertexShaderCache[6];
  // From here only the calls of the second build are counted.
  api.ClearCalls();
  BuildVertexShader(1, 0, 1);
  EXPECT_EQ(api.Count("CreateVertexShader"), 0);
  EXPECT_EQ(api.Count("SetVertexShader"), 0);  // already current
  GfxResetDevice();
  EXPECT_EQ(api.Count("DeleteVertexShader " + std::to_string(first)), 1);
  // The emptied slot makes the next build create the shader again instead of using a deleted
  // handle.
  EXPECT_EQ(VertexShaderCache[6], 0u);
}

TEST_F(ShaderRunTest, AShaderThatCannotBeMadeFallsBackToItsVertexFormat) {
  // Static, because a lambda passed as a plain function pointer cannot capture a local.
  static int boxes = 0;
  UseMessageBox([](MessageBoxKind, const char* caption, const char* text, void*) {
    ++boxes;
    EXPECT_STREQ(caption, "Could not create vertex shader");
    EXPECT_STREQ(text, "D3DERR_OUTOFVIDEOMEMORY");
  });
  api.failCreateShaders = true;
  BuildVertexShader(3, 1, 0);
  // Slot 3 x 4 + 1 = 13. The fallback is kept there like a handle, so the second build does not
  // try again and shows no second box.
  EXPECT_EQ(VertexShaderCache[13], 0x1C2u);  // type 10, pre-lit
  BuildVertexShader(3, 1, 0);
  EXPECT_EQ(boxes, 1);
  UseMessageBox(SystemMessageBox);
}

}  // namespace
}  // namespace qov
