/*
 * Builds GLSL source text from Direct3D-style state, without calling OpenGL itself. A vertex
 * shader comes either from a vertex format or from a decoded vertex program; both kinds start with
 * the same header and write their position through Place, so the change of clip space is made in
 * one spot. The fragment shader is unrolled from a key, one block per texture stage, then
 * specular, fog and alpha test. The two halves share the names and types of the varyings, so a
 * change to one must be made in the other.
 */
#include "platform/gl_programs.h"

#include <cstdio>

#include "platform/gfx_api.h"

namespace qov {

namespace {

// Shared by every vertex shader: the constants and transforms, and the one
// place where a position in the device's clip space becomes OpenGL's:
// pixel centres on whole pixels, depth 0..w to -w..w, and rows flipped
// while a texture is the target (so that row 0 of a rendered texture is its
// top, as in a loaded one). The half-pixel shift up is short by 1/64 pixel:
// OpenGL fills a pixel whose centre lies on an edge by its lower-left
// rule, the device by its upper-left one, and the small lift makes edges
// on whole pixels fall the device's way.
const char* const VERTEX_HEAD =
    "#version 330 core\n"
    "uniform vec4 c[96];\n"
    "uniform mat4 uWorld, uView, uProj;\n"
    "uniform vec4 uViewport;\n"
    "uniform float uFlip;\n"
    "uniform vec4 uFogRange;\n"
    "out vec4 vD0, vD1, vT0, vT1;\n"
    "out float vFog;\n"
    "void Place(vec4 p) {\n"
    "  p.x += p.w / uViewport.z;\n"
    "  p.y -= p.w * (63.0 / 64.0) / uViewport.w;\n"
    "  p.z = p.z * 2.0 - p.w;\n"
    "  p.y *= uFlip;\n"
    "  gl_Position = p;\n"
    "}\n";

// Arguments the format does not use are ignored, and a line longer than 255 characters is cut off.
void Add(std::string& s, const char* format, int a = 0, int b = 0) {
  char line[256];
  snprintf(line, sizeof line, format, a, b);
  s += line;
}

const char* const COMPONENTS = "xyzw";

// The output names are locals that TranslatedVertexShaderText declares in main, so the two must
// agree. Position and fog are tested first; of the rest, an index below VP_OT0 is a colour.
std::string Register(const VpOperand& o) {
  char name[16];
  switch (o.file) {
    case VP_INPUT: snprintf(name, sizeof name, "v%d", o.index); break;
    case VP_TEMP: snprintf(name, sizeof name, "r%d", o.index); break;
    case VP_CONST: snprintf(name, sizeof name, "c[%d]", o.index); break;
    case VP_OUTPUT:
      if (o.index == VP_OPOS) return "oPos";
      if (o.index == VP_OFOG) return "oFog";
      if (o.index < VP_OT0) {
        snprintf(name, sizeof name, "oD%d", o.index - VP_OD0);
      } else {
        snprintf(name, sizeof name, "oT%d", o.index - VP_OT0);
      }
      break;
  }
  return name;
}

// The swizzle is written out in full, so the operand is a vec4 whatever it selects: c[4] with
// swizzle 0,0,0,0 and negate gives (-c[4].xxxx). The offset steps to a following register and
// keeps swizzle and sign.
std::string Source(const VpOperand& o, int offset = 0) {
  VpOperand shifted = o;
  shifted.index = static_cast<uint8_t>(o.index + offset);
  std::string s = Register(shifted) + ".";
  for (int i = 0; i < 4; ++i) s += COMPONENTS[o.swizzle[i]];
  return o.negate ? "(-" + s + ")" : s;
}

// Scalar results are spread over a vec4, so that the caller can apply any write mask to the
// expression.
std::string Expression(const VpInstruction& in) {
  std::string a = Source(in.src[0]);
  std::string b = in.sourceCount > 1 ? Source(in.src[1]) : "";
  std::string c = in.sourceCount > 2 ? Source(in.src[2]) : "";
  switch (in.op) {
    case VP_MOV: return a;
    case VP_ADD: return a + " + " + b;
    case VP_SUB: return a + " - " + b;
    case VP_MUL: return a + " * " + b;
    case VP_MAD: return a + " * " + b + " + " + c;
    case VP_DP3: return "vec4(dot(" + a + ".xyz, " + b + ".xyz))";
    case VP_DP4: return "vec4(dot(" + a + ", " + b + "))";
    case VP_MAX: return "max(" + a + ", " + b + ")";
    case VP_MIN: return "min(" + a + ", " + b + ")";
    case VP_RSQ: return "vec4(Rsq(" + a + ".x))";
    // The second operand names the first of four consecutive registers, one matrix row each: c[0]
    // gives dot products with c[0] to c[3].
    case VP_M4X4: {
      std::string s = "vec4(";
      for (int i = 0; i < 4; ++i) s += (i ? ", dot(" : "dot(") + a + ", " + Source(in.src[1], i) + ")";
      return s + ")";
    }
  }
  return a;
}

// Bit 0 is x and bit 3 is w, so 0b1011 gives "xyw".
std::string Mask(uint8_t mask) {
  std::string s;
  for (int i = 0; i < 4; ++i) {
    if (mask & (1 << i)) s += COMPONENTS[i];
  }
  return s;
}

std::string StageArgument(uint32_t arg, int stage) {
  std::string base;
  switch (arg & TA_SELECTMASK) {
    case TA_DIFFUSE: base = "diffuse"; break;
    case TA_CURRENT: base = stage == 0 ? "diffuse" : "current"; break;
    case TA_TEXTURE: base = stage == 0 ? "t0" : "t1"; break;
    case TA_TFACTOR: base = "uTFactor"; break;
    case TA_SPECULAR: base = "specular"; break;
    default: base = "current"; break;
  }
  // Complement comes before alpha replicate, so both together on t0 give (vec4(1.0) - t0).aaaa,
  // one minus its alpha.
  if (arg & TA_COMPLEMENT) base = "(vec4(1.0) - " + base + ")";
  if (arg & TA_ALPHAREPLICATE) base = base + ".aaaa";
  return base;
}

// The result is neither clamped nor parenthesised; FragmentShaderText does both when it inserts
// the text.
std::string StageOperation(uint32_t op, const std::string& a1, const std::string& a2, int stage) {
  std::string t = stage == 0 ? "t0" : "t1";
  switch (op) {
    case TOP_SELECTARG1: return a1;
    case TOP_SELECTARG2: return a2;
    case TOP_MODULATE: return a1 + " * " + a2;
    case TOP_MODULATE2X: return a1 + " * " + a2 + " * 2.0";
    case TOP_MODULATE4X: return a1 + " * " + a2 + " * 4.0";
    case TOP_ADD: return a1 + " + " + a2;
    case TOP_ADDSIGNED: return a1 + " + " + a2 + " - vec4(0.5)";
    case TOP_SUBTRACT: return a1 + " - " + a2;
    // mix returns its first argument at 0, hence the swapped order: alpha 1 gives a1 and alpha 0
    // gives a2.
    case TOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
    case TOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", " + t + ".a)";
    default: return a1;
  }
}

// Null means that no pixel passes and an empty string that no test is needed; the caller must tell
// these apart.
const char* CompareOperator(uint32_t func) {
  switch (func) {
    case CMP_NEVER: return nullptr;
    case CMP_LESS: return "<";
    case CMP_EQUAL: return "==";
    case CMP_LESSEQUAL: return "<=";
    case CMP_GREATER: return ">";
    case CMP_NOTEQUAL: return "!=";
    case CMP_GREATEREQUAL: return ">=";
    default: return "";
  }
}

}  // namespace

// Covers each field that shapes the shader text, so equal names mean equal text. A new field that
// changes the text must be added here as well.
std::string GlFragmentKey::Name() const {
  char text[256];
  std::string s;
  for (int i = 0; i < stageCount; ++i) {
    const GlStageKey& k = stages[i];
    snprintf(text, sizeof text, "s%u,%u,%u,%u,%u,%u,%u,%u,%d;", k.colourOp, k.colourArg1, k.colourArg2, k.alphaOp,
             k.alphaArg1, k.alphaArg2, k.texture, k.coordIndex, k.projected ? 1 : 0);
    s += text;
  }
  snprintf(text, sizeof text, "a%d,%u f%d s%d", alphaTest, alphaFunc, fog, specular);
  return s + text;
}

std::string FixedVertexShaderText(uint32_t fvf, bool linearFog) {
  std::string s = VERTEX_HEAD;
  bool rhw = (fvf & FVF_XYZRHW) != 0;
  bool diffuse = (fvf & FVF_DIFFUSE) != 0, specular = (fvf & FVF_SPECULAR) != 0;
  int pairs = static_cast<int>((fvf >> FVF_TEXCOUNT_SHIFT) & 0xF);
  s += "layout(location = 0) in vec4 v0;\n";
  if (diffuse) s += "layout(location = 5) in vec4 v5;\n";
  if (specular) s += "layout(location = 6) in vec4 v6;\n";
  // Further coordinate sets in the format are ignored, as there are only two varyings for them.
  for (int i = 0; i < pairs && i < 2; ++i) Add(s, "layout(location = %d) in vec4 v%d;\n", 8 + i, 8 + i);
  s += "void main() {\n";
  s += diffuse ? "  vD0 = v5;\n" : "  vD0 = vec4(1.0);\n";
  s += specular ? "  vD1 = v6;\n" : "  vD1 = vec4(0.0);\n";
  s += pairs > 0 ? "  vT0 = v8;\n" : "  vT0 = vec4(0.0, 0.0, 0.0, 1.0);\n";
  // With a single set, a stage that asks for set 1 gets set 0.
  s += pairs > 1 ? "  vT1 = v9;\n" : "  vT1 = vT0;\n";
  // Multiplying by w cancels the later perspective divide while keeping interpolation
  // perspective-correct. In a 640 wide viewport at 0, x = 320 gives ndc 0. This branch takes no
  // notice of linearFog.
  if (rhw) {
    // Pre-transformed: pixels of the target, depth 0..1, 1/w.
    s += "  float w = v0.w != 0.0 ? 1.0 / v0.w : 1.0;\n"
         "  vec2 ndc = vec2((v0.x - uViewport.x) / uViewport.z * 2.0 - 1.0,\n"
         "                  1.0 - (v0.y - uViewport.y) / uViewport.w * 2.0);\n"
         "  Place(vec4(ndc * w, v0.z * w, w));\n";
    s += specular ? "  vFog = v6.a;\n" : "  vFog = 1.0;\n";
  } else {
    s += "  vec4 view = uView * (uWorld * vec4(v0.xyz, 1.0));\n"
         "  Place(uProj * view);\n";
    if (linearFog) {
      // A factor of 1 means no fog. With a range of 10 to 50, a view depth of 20 gives (50 - 20) /
      // 40 = 0.75.
      s += "  vFog = clamp((uFogRange.y - view.z) / (uFogRange.y - uFogRange.x), 0.0, 1.0);\n";
    } else {
      s += specular ? "  vFog = v6.a;\n" : "  vFog = 1.0;\n";
    }
  }
  s += "}\n";
  return s;
}

std::string TranslatedVertexShaderText(const VertexProgram& program, const std::vector<uint32_t>& declaration) {
  std::string s = VERTEX_HEAD;
  uint32_t declared = 0;
  for (uint32_t token : declaration) {
    if (token == DECL_END) break;
    if (token & DECL_STREAM) continue;
    // The register number is in bits 8 to 15; numbers outside the input range are dropped.
    int reg = static_cast<int>(token >> 8) & 0xFF;
    if (reg < VP_INPUTS) declared |= 1u << reg;
  }
  for (int reg = 0; reg < VP_INPUTS; ++reg) {
    if (declared & (1u << reg)) {
      Add(s, "layout(location = %d) in vec4 v%d;\n", reg, reg);
    } else if (program.inputsRead & (1u << reg)) {
      // An input the layout does not give reads as the device's default.
      Add(s, "const vec4 v%d = vec4(0.0, 0.0, 0.0, 1.0);\n", reg);
    }
  }
  // Takes the root of the absolute value, so 4 and -4 both give 0.5, and zero gives the largest
  // float instead of infinity.
  s += "float Rsq(float x) { x = abs(x); return x == 0.0 ? 3.4028235e38 : inversesqrt(x); }\n";
  s += "void main() {\n";
  for (int r = 0; r < VP_TEMPS; ++r) Add(s, "  vec4 r%d = vec4(0.0);\n", r);
  // Outputs are locals first, because instructions may write them in parts and the values are
  // clamped or converted at the end. Fog starts at 1, so a program that never writes it stays
  // unfogged.
  s += "  vec4 oPos = vec4(0.0), oFog = vec4(1.0), oD0 = vec4(0.0), oD1 = vec4(0.0);\n";
  for (int t = 0; t < VP_TEXTURE_OUTPUTS; ++t) Add(s, "  vec4 oT%d = vec4(0.0, 0.0, 0.0, 1.0);\n", t);
  for (const VpInstruction& in : program.code) {
    std::string mask = Mask(in.dst.mask);
    // The whole right side is evaluated before the write, so an instruction may read the register
    // it writes, as in r0.xy = (r0.yxzw).xy.
    s += "  " + Register(in.dst) + "." + mask + " = (" + Expression(in) + ")." + mask + ";\n";
  }
  s += "  vD0 = clamp(oD0, 0.0, 1.0);\n"
       "  vD1 = clamp(oD1, 0.0, 1.0);\n"
       "  vT0 = oT0;\n"
       "  vT1 = oT1;\n"
       "  vFog = clamp(oFog.x, 0.0, 1.0);\n"
       "  Place(oPos);\n"
       "}\n";
  return s;
}

std::string FragmentShaderText(const GlFragmentKey& key) {
  std::string s =
      "#version 330 core\n"
      "in vec4 vD0, vD1, vT0, vT1;\n"
      "in float vFog;\n"
      "uniform vec4 uTFactor;\n"
      "uniform float uAlphaRef;\n"
      "uniform vec4 uFogColour;\n"
      "out vec4 fragColour;\n";
  for (int i = 0; i < key.stageCount; ++i) {
    if (key.stages[i].texture == 2) {
      Add(s, "uniform samplerCube uCube%d;\n", i);
    } else if (key.stages[i].texture == 1) {
      Add(s, "uniform sampler2D uTex%d;\n", i);
    }
  }
  // Texture values start at white, so modulating by a stage with no texture changes nothing.
  s += "void main() {\n"
       "  vec4 diffuse = vD0, specular = vD1, current = vD0;\n"
       "  vec4 t0 = vec4(1.0), t1 = vec4(1.0);\n";
  for (int i = 0; i < key.stageCount; ++i) {
    const GlStageKey& k = key.stages[i];
    const char* coords = k.coordIndex == 1 ? "vT1" : "vT0";
    char line[128];
    if (k.texture == 2) {
      snprintf(line, sizeof line, "  t%d = texture(uCube%d, %s.xyz);\n", i, i, coords);
      // A cube lookup takes xyz as a direction and ignores the projected flag.
      s += line;
    } else if (k.texture == 1 && k.projected) {
      // textureProj divides by w: (2, 1, 0, 2) samples at (1, 0.5).
      snprintf(line, sizeof line, "  t%d = textureProj(uTex%d, %s);\n", i, i, coords);
      s += line;
    } else if (k.texture == 1) {
      snprintf(line, sizeof line, "  t%d = texture(uTex%d, %s.xy);\n", i, i, coords);
      s += line;
    }
    std::string colour = StageOperation(k.colourOp, StageArgument(k.colourArg1, i), StageArgument(k.colourArg2, i), i);
    // Colour and alpha are both worked out from the previous stage's result before current is
    // overwritten; the braces let each stage reuse the names.
    s += "  {\n    vec3 rgb = clamp((" + colour + ").rgb, 0.0, 1.0);\n";
    if (k.alphaOp == TOP_DISABLE) {
      s += "    float a = current.a;\n";
    } else {
      std::string alpha = StageOperation(k.alphaOp, StageArgument(k.alphaArg1, i), StageArgument(k.alphaArg2, i), i);
      s += "    float a = clamp((" + alpha + ").a, 0.0, 1.0);\n";
    }
    s += "    current = vec4(rgb, a);\n  }\n";
  }
  // Specular is added before fog, so highlights fade with distance too. Neither step touches the
  // alpha tested below.
  if (key.specular) s += "  current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
  if (key.fog) s += "  current.rgb = mix(uFogColour.rgb, current.rgb, vFog);\n";
  if (key.alphaTest) {
    const char* op = CompareOperator(key.alphaFunc);
    if (!op) {
      s += "  discard;\n";
    } else if (*op) {
      // Alpha is rounded to a whole number from 0 to 255, so uAlphaRef must be on that scale: 0.5
      // becomes 128.
      s += std::string("  if (!(floor(current.a * 255.0 + 0.5) ") + op + " uAlphaRef)) discard;\n";
    }
  }
  s += "  fragColour = current;\n}\n";
  return s;
}

}  // namespace qov
