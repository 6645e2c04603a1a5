// Vertex programs in the assembly text the graphics code writes (the vs.1.1
// subset it uses: mov, add, sub, mul, mad, dp3, dp4, max, min, rsq, m4x4; inputs
// v0-v15, temporaries r0-r11, constants c0-c95, outputs oPos oFog oD0 oD1
// oT0-oT7). The text is parsed once into instructions; the OpenGL backend
// translates them to GLSL and the recording device runs them on the CPU.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qov {

constexpr int VP_INPUTS = 16;
constexpr int VP_TEMPS = 12;
constexpr int VP_CONSTANTS = 96;
constexpr int VP_TEXTURE_OUTPUTS = 8;

enum VpOpcode : uint8_t { VP_MOV, VP_ADD, VP_SUB, VP_MUL, VP_MAD, VP_DP3, VP_DP4, VP_MAX, VP_MIN, VP_RSQ, VP_M4X4 };

// Register files, and the output registers by name.
enum VpFile : uint8_t { VP_INPUT, VP_TEMP, VP_CONST, VP_OUTPUT };
enum VpOutput : uint8_t { VP_OPOS = 0, VP_OFOG = 1, VP_OD0 = 2, VP_OD1 = 3, VP_OT0 = 4 };  // oTn = VP_OT0 + n

struct VpOperand {
  VpFile file = VP_TEMP;
  uint8_t index = 0;
  uint8_t swizzle[4] = {0, 1, 2, 3};  // source components read for x, y, z, w
  uint8_t mask = 0xF;                 // destination: bit 0 x .. bit 3 w
  bool negate = false;
};

struct VpInstruction {
  VpOpcode op = VP_MOV;
  VpOperand dst;
  VpOperand src[3];
  int sourceCount = 0;
};

struct VertexProgram {
  std::vector<VpInstruction> code;
  uint16_t inputsRead = 0;    // bit n: vn is read
  uint16_t outputsWritten = 0;  // bit n: output n (VpOutput numbering)
};

// Parses the text; false with a reason in `error` for anything outside the
// subset (the first line must be "vs.1.1"; ';' starts a comment).
bool ParseVertexProgram(const char* text, VertexProgram* out, std::string* error);

// Runs a program on one vertex: inputs and constants as 4 floats each;
// outputs indexed by VpOutput (oFog in x). Unwritten outputs are 0, except
// oFog (1: no fog) and w of the texture coordinates (1).
struct VpRegisters {
  float inputs[VP_INPUTS][4] = {};
  float outputs[VP_OT0 + VP_TEXTURE_OUTPUTS][4] = {};
};
void RunVertexProgram(const VertexProgram& program, const float (*constants)[4], VpRegisters* registers);

}  // namespace qov
