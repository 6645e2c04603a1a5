/*
 * Builds vertex shader programs as text, turns them into device shaders on first use and tracks
 * which one is set. BuildVertexShader picks a cache slot from type and variant; an empty slot is
 * filled by way of VertexShaderText and CreateVertexShader, and the value then goes to
 * GfxSetVertexShader, which skips a shader already set. The text depends on GfxFogInShader but the
 * cache index does not, so DeleteVertexShaders must run before a change of that setting can reach
 * shaders already built.
 */
#include "graphics/vertex_shaders.h"

#include <cstdio>

#include "graphics/batches.h"
#include "graphics/gfx_device.h"
#include "graphics/material_registry.h"
#include "graphics/vertex_buffers.h"
#include "platform/message_box.h"
#include "platform/vertex_program.h"

namespace qov {

uint32_t VertexShaderCache[SHADER_CACHE_SIZE] = {};
uint32_t CurrentVertexShader = 0xFFFFFFFFu;

namespace {

std::string Format(const char* format, int n) {
  char text[512];
  // The number is passed twice because some formats name the register twice; snprintf ignores an
  // argument the format does not use.
  snprintf(text, sizeof text, format, n, n);
  return text;
}

// The sun and ambient light of a lit vertex (even variants), or its own
// colours (odd: pre-lit).
std::string Light(int variant) {
  // Bit 0 of the variant is pre-lit and bit 1 doubled; only the pre-lit bit matters here and in
  // Sun, while Ambient looks at both.
  if (variant & 1) return "mov oD0,v5\n";
  return "dp3 r3.x,v3,c10\nmax r3.x,r3.x,c95\ndp3 r0.x,v3,c7\nmov r1,c8\nmad r2.xyz,r0.x,c9,r1\n"
         "mad r4.xyz,r3.x,c6.xyz,r2.xyz\nmul oD0.xyz,r4.xyz,v5.xyz\nmov oD0.w,v5.w\n";
}

std::string Sun(int variant) {
  // A pre-lit vertex's sun share is its full light less its ambient share.
  if (variant & 1) return "mov r2,v5\nsub oD0.xyz, r2.xyz, v6.xyz\nmov oD0.w,v5.w\n";
  return "dp3 r3.x,v3,c10\nmax r3.x,r3.x,c95\nmul r4.xyz,c6.xyz,r3.x\nmul oD0.xyz,r4.xyz,v5.xyz\nmov oD0.w,v5.w\n";
}

// The ambient share into colour register n.
std::string Ambient(int variant, int n) {
  const char* blend = "dp3 r0.x,v3,c7\nmov r1,c8\nmad r2.xyzw,r0.x,c9,r1\n";
  // Without shader fog the ambient fragment always writes the register's alpha. With it, oD1 gets
  // only xyz, while oD0 still gets an alpha.
  if (!GfxFogInShader) {
    switch (variant) {
      case 1: return Format("mov oD%d,v6\n", n);
      case 3: return Format("add oD%d,v6,v6\n", n);
      case 2: return blend + Format("mul r2,v5,r2\nadd oD%d.xyz,r2,r2\nmov oD%d.w,c92.w\n", n);
      default: return blend + Format("mul oD%d.xyz,v5,r2\nmov oD%d.w,c92.w\n", n);
    }
  }
  switch (variant) {
    case 1: return n == 0 ? "mov oD0,v6\n" : "mov oD1.xyz,v6\n";
    case 3: return n == 0 ? "add oD0,v6,v6\n" : "add oD1.xyz,v6,v6\n";
    default: {
      std::string text = blend + Format(variant == 2 ? "mul r2,v5,r2\nadd oD%d.xyz,r2,r2\n" : "mul oD%d.xyz,v5,r2\n", n);
      if (n == 0) text += Format("\nmov oD%d.w,c92.w\n", n);
      return text;
    }
  }
}

// The view reflected in the surface, through the environment-map matrix.
std::string Chrome() {
  // The vector from c30 to the vertex is scaled by c35, brought to unit length and mirrored about
  // the normal as r - 2(r.n)n. The m4x4 reads c31 to c34, so c35 stays free for the scale.
  return "mov oD0,v5\nsub r0,v0,c30\nmul r0,r0,c35\ndp3 r1.x,r0,r0\nrsq r1.x,r1.x\nmul r0.xyz,r0.xyz,r1.x\n"
         "mov r0.w,c92.w\ndp3 r2.x,r0,v3\nadd r2.x,r2.x,r2.x\nmad r3.xyz,-r2.x,v3,r0\nmov r3.w,c92.w\n"
         "m4x4 oT0,r3,c31\nmov oT0.w,c92.w\n";
}

std::string Gloss() {
  // Here the vector runs from the vertex to c30, the reverse of Chrome's. The z of the transformed
  // reflection, held between c95.x and c92.x, sets the brightness, and alpha comes from c36.
  return "sub r0,c30,v0\ndp3 r1.x,r0,r0\nrsq r1.x,r1.x\nmul r0.xyz,r0.xyz,r1.x\nmov r0.w,c92.w\n"
         "dp3 r2.x,r0,v3\nadd r2.x,r2.x,r2.x\nmad r3.xyz,-r2.x,v3,r0\nmov r3.w,c92.w\nm4x4 r4,r3,c31\n"
         "mov oT0.xyz,r4.xyz\nmov oT0.w,c92.w\nmax r5.x,r4.z,c95.x\nmin r5.x,r5.x,c92.x\nmov oD0,c36\n"
         "mul oD0.xyz,r5.x,c36.w\n";
}

const char* const TEX0 = "mov oT0,v8\n";
const char* const TEX1 = "mov oT1,v8\n";
// Texture coordinates are made from the position through the matrix at c12 to c15, then held
// between the corners c16 and c17.
const char* const SHEET = "m4x4 r5,v0,c12\nmax r5,r5,c16\nmin oT0,r5,c17\n";
const char* const PROJ0 = "m4x4 oT0,v0,c80\n";
const char* const PROJ1 = "m4x4 oT1,v0,c84\n";
const char* const WHITE = "mov oD0,c92\n";

// Fragments run one after another and reuse the temporary registers, so none may rely on what an
// earlier one left there. Ambient goes to oD1 where Sun or Gloss has taken oD0, and to oD0 where
// it stands alone.
std::string Fragments(int type, int variant) {
  switch (type) {
    case 0: return Light(variant) + TEX0;
    case 1: return Sun(variant) + Ambient(variant, 1) + PROJ0;
    case 2: return Sun(variant) + Ambient(variant, 1) + PROJ0 + PROJ1;
    case 3: return Sun(variant) + PROJ0 + PROJ1;
    case 4: return std::string(PROJ0) + PROJ1 + WHITE;
    case 5: return Ambient(variant, 0);
    case 6: return Sun(variant) + TEX0 + PROJ1;
    case 7: return Ambient(variant, 0) + TEX0;
    case 8: return Chrome();
    case 9: return SHEET + Sun(variant);
    case 10: return SHEET + Sun(variant) + PROJ1;
    case 11: return Gloss() + Ambient(variant, 1);
    case 12: return SHEET + Sun(variant) + TEX1;
    case 13: return Gloss();
    case 15: return std::string(PROJ0) + WHITE;
    case 16: return Sun(variant) + TEX0;
    default: return "";
  }
}

const char* AssembleError() { return "D3DXERR_INVALIDDATA"; }

const char* CreateError(int32_t result) {
  switch (result) {
    case GFXERR_OUTOFMEMORY: return "E_OUTOFMEMORY";
    case GFXERR_OUTOFVIDEOMEMORY: return "D3DERR_OUTOFVIDEOMEMORY";
    case GFXERR_INVALIDCALL: return "D3DERR_INVALIDCALL";
    default: return "UNKNOWN ERROR";
  }
}

}  // namespace

std::string VertexShaderText(int type, int variant) {
  // This type does without the c0 matrix and the fragments: c80 to c83 place the vertex and c84 is
  // its flat colour. PROJ1 reads c84 as the first row of a matrix, so the constant must suit the
  // type being drawn.
  if (type == 14) {
    // Shadow casters drawn flat into a projector's texture.
    return GfxFogInShader
               ? "vs.1.1\nm4x4 oPos,v0,c80\nmov oFog,c95.x\n;mov oPos.xy,v0.xy\n;mov oPos.zw,c84\nmov oT0,c95\nmov oD0,c84\n"
               : "vs.1.1\nm4x4 oPos,v0,c80\n;mov oPos.xy,v0.xy\n;mov oPos.zw,c84\nmov oT0,c95\nmov oD0,c84\n";
  }
  // Output registers cannot be read back in vs.1.1, so the fog form keeps the position in r0 to
  // take the fog from its z.
  std::string text = GfxFogInShader ? "vs.1.1\nm4x4 r0,v0,c0\nmov oPos,r0\nmad oFog,r0.z,c90.x,c90.y\n"
                                    : "vs.1.1\nm4x4 oPos,v0,c0\n";
  return text + Fragments(type, variant);
}

int ShaderVertexType(int type, int preLit) { return MaterialVertexType(preLit, type == 8); }

uint32_t CreateVertexShader(const char* text, int vertexType) {
  uint32_t fvf = GetVertexFvf(vertexType);
  // Every failure returns the vertex format in place of a handle, which the device can also take
  // as a vertex shader.
  if (!GfxDevice || GfxState != 2) return fvf;
  VertexProgram program;
  std::string error;
  if (!ParseVertexProgram(text, &program, &error)) {
    ShowPlatformMessageBox(MESSAGE_BOX_ERROR, "Could not compile vertex shader", AssembleError(), nullptr);
    return fvf;
  }
  std::vector<uint32_t> declaration = VertexShaderDeclaration(fvf);
  uint32_t handle = 0;
  int32_t result = GfxDevice->CreateVertexShader(declaration.data(), program, &handle);
  if (result != GFX_OK) {
    ShowPlatformMessageBox(MESSAGE_BOX_ERROR, "Could not create vertex shader", CreateError(result), nullptr);
    return fvf;
  }
  return handle;
}

void BuildVertexShader(int type, int preLit, int doubleBrightness) {
  if (type < 0 || type >= SHADER_TYPES) return;
  // Type 9, pre-lit and doubled, is variant 3 and index 39; the highest index used is 16 x 4 + 3 =
  // 67.
  int variant = 2 * (doubleBrightness ? 1 : 0) + (preLit ? 1 : 0);
  int index = type * 4 + variant;
  // A vertex format stored after a failure also fills the slot, so the shader is not tried again,
  // nor its message shown again, until DeleteVertexShaders clears the cache.
  if (!VertexShaderCache[index]) {
    VertexShaderCache[index] = CreateVertexShader(VertexShaderText(type, variant).c_str(),
                                                  ShaderVertexType(type, preLit));
  }
  GfxSetVertexShader(VertexShaderCache[index]);
}

void GfxSetVertexShader(uint32_t handleOrFvf) {
  if (handleOrFvf == CurrentVertexShader) return;
  CurrentVertexShader = handleOrFvf;
  if (GfxDevice && GfxState == 2) GfxDevice->SetVertexShader(handleOrFvf);
}

void ForgetVertexShader() {
  // This value stands for no known shader, so the next set is passed on to the device.
  CurrentVertexShader = 0xFFFFFFFFu;
  ForgetBatchMaterial();
}

void DeleteVertexShaders() {
  for (uint32_t& handle : VertexShaderCache) {
    // The cache mixes shader handles with plain vertex formats, and only handles belong to the
    // device to be deleted.
    if (handle && IsShaderHandle(handle) && GfxDevice) GfxDevice->DeleteVertexShader(handle);
    handle = 0;
  }
  // A current vertex format outlives the deletion; a deleted handle must be forgotten, or a new
  // shader given the same number would be skipped as already set.
  if (IsShaderHandle(CurrentVertexShader)) CurrentVertexShader = 0xFFFFFFFFu;
  ForgetBatchMaterial();
}

}  // namespace qov
