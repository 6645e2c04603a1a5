// Drawing the marked parts of a mesh group: the base pass with up to two
// shadows, the multiplying shadow passes for the rest, and the adding
// passes of the reflective materials and of the ambient light that the
// shadowed base pass left out.
#include <algorithm>
#include <bit>

#include "graphics/batches.h"
#include "graphics/camera.h"
#include "core/device_caps.h"
#include "graphics/gfx_device.h"
#include "graphics/lighting.h"
#include "graphics/material_registry.h"
#include "graphics/mesh_group.h"
#include "graphics/projectors.h"
#include "graphics/render_states.h"
#include "graphics/texture_registry.h"
#include "graphics/vertex_buffers.h"
#include "graphics/vertex_shaders.h"

namespace qov {

namespace {

// Projector sets are 32-bit words in which bit n stands for projector n, so set operations on
// masks replace loops over projectors.
constexpr uint32_t ALL_PROJECTORS = 0xFFFFFFFFu;

// Projectors below n (all for 32 or more).
uint32_t Below(int n) { return n >= 32 ? ALL_PROJECTORS : n <= 0 ? 0u : (1u << n) - 1u; }

// The set 0b0110 gives 1. An empty set gives 32, which is no valid shift count, so callers compare
// with NO_PROJECTOR before they clear the bit.
int Lowest(uint32_t set) { return set ? std::countr_zero(set) : NO_PROJECTOR; }

// Part 37 is bit 5 of word 1. A part past the end of the bit set counts as not marked.
bool Marked(const std::vector<uint32_t>& bits, int part) {
  size_t word = static_cast<size_t>(part) >> 5;
  return word < bits.size() && ((bits[word] >> (part & 31)) & 1u);
}

bool Textured(const MeshSubGroup& s) { return s.material && s.material->texture; }

// The matrices here multiply row vectors, while a shader register is dotted with the vector as a
// whole, so the columns have to become the four registers from reg on.
void SetConstantsTransposed(int reg, const Matrix4& m) {
  Matrix4 t = m;
  t.Transpose();
  if (GfxDevice && GfxState == 2) GfxDevice->SetVertexShaderConstant(reg, &t.m[0][0], 4);
}

void SetConstant(int reg, const float value[4]) {
  if (GfxDevice && GfxState == 2) GfxDevice->SetVertexShaderConstant(reg, value, 1);
}

// Sets the colour operation only; a stage that also has to pass alpha on needs StageAlpha as well.
void Stage(int stage, uint32_t op, uint32_t arg1, uint32_t arg2) {
  GfxSetTextureStageState(stage, TSS_COLOROP, op);
  GfxSetTextureStageState(stage, TSS_COLORARG1, arg1);
  GfxSetTextureStageState(stage, TSS_COLORARG2, arg2);
}

void StageAlpha(int stage, uint32_t op, uint32_t arg1) {
  GfxSetTextureStageState(stage, TSS_ALPHAOP, op);
  GfxSetTextureStageState(stage, TSS_ALPHAARG1, arg1);
}

// A sub-group without a material is drawn as pre-lit and without doubling.
void Shader(int type, const Material* m) {
  BuildVertexShader(type, m ? m->preLit : 1, m ? m->doubleBrightness : 0);
}

// The group's world matrix and the lighting environment in force for it.
struct DrawContext {
  MeshGroup& group;
  // Not null once BeginDraw has run, because it puts the default lighting in place of null;
  // SetBaseState relies on that.
  LightingEnvironment* environment;
};

// Projector n's shadow on a stage, looked up through its texture matrix
// from the group's axes.
void BindProjector(const MeshGroup& group, int n, int stage) {
  BindTexture(stage, GetProjectorTexture(n));
  if (n >= 0 && n < PROJECTOR_COUNT) {
    Matrix4 m;
    group.matrix.Multiply(Projectors[n].textureMatrix, m);
    // Stage 0 uses registers 80 to 83 and stage 1 registers 84 to 87, so two projectors can be
    // bound at once.
    SetConstantsTransposed(80 + 4 * stage, m);
  }
  // Outside the shadow's square the light is full.
  const uint32_t address = GfxDeviceCaps.textureBorder ? TADDRESS_BORDER : TADDRESS_CLAMP;
  GfxSetTextureStageState(stage, TSS_ADDRESSU, address);
  GfxSetTextureStageState(stage, TSS_ADDRESSV, address);
  if (GfxDeviceCaps.textureBorder) GfxSetTextureStageState(stage, TSS_BORDERCOLOR, 0xFFFFFFFFu);
  // All four coordinates reach the stage and are divided by the last one, which gives the
  // projector its perspective. These settings stay on the stage until RestoreDefaultStageStates,
  // so each user of a projector has to end with that.
  GfxSetTextureStageState(stage, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT4 | TTFF_PROJECTED);
}

void SelectSubGroupMaterial(const MeshSubGroup& s) {
  SelectBatchMaterial(s.material);
  // Without this a texture left on stage 0 by an earlier draw would colour the sub-group.
  // SetBaseState also reads BoundTextures[0] afterwards to choose between modulating a texture and
  // taking the diffuse colour alone.
  if (!Textured(s)) {
    UnbindTextureStage(0);
    GfxSetRenderState(RS_ALPHATESTENABLE, 0);
  }
}

// The environment-map constants of a chrome material: the eye in the
// group's axes and the map turned with the group.
void SetEnvironmentMapConstants(const MeshGroup& group) {
  Matrix4 worldView, eye;
  group.matrix.Multiply(ViewMatrix, worldView);
  // The inverse of world times view takes view space back to the group's axes, so its last row,
  // the image of the view origin, is the eye's position there.
  eye.InvertFrom(worldView);
  SetConstant(30, eye.m[3]);
  Matrix4 rotation = group.matrix;
  // Directions are only turned: with the translation left in, the reflection would slide as the
  // group moves.
  rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0.0f;
  const float a = EnvironmentMapA, b = EnvironmentMapB;
  Matrix4 e;
  // Maps direction components from -1..1 to texture coordinates 0..1, turned by a and b. With a =
  // 1 and b = 0, x = -1 gives u = 0 and x = 1 gives u = 1.
  const float rows[4][4] = {{0.5f * a, 0.5f * b, 0, 0}, {-0.5f * b, 0.5f * a, 0, 0}, {0, 0, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 1}};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) e.m[r][c] = rows[r][c];
  }
  Matrix4 map;
  rotation.Multiply(e, map);
  SetConstantsTransposed(31, map);
  const float c35[4] = {1, 1, EnvironmentMapHeight, 1};
  SetConstant(35, c35);
}

// The base-pass state of a sub-group with projectors a and b (32 for none)
// of the c on the part; records how many of a and b it applied.
void SetBaseState(DrawContext& ctx, MeshSubGroup& s, int a, int b, int c) {
  const Material* m = s.material;
  const int d = (a != NO_PROJECTOR ? 1 : 0) + (b != NO_PROJECTOR ? 1 : 0);
  // Cleared first because several branches apply no projector. DrawShadowed reads the count after
  // the draw and leaves the projectors not counted here to ShadowPasses.
  s.projectorsUsed = 0;
  SelectSubGroupMaterial(s);
  // The sheet texture takes stage 0. An untextured material has stage 1 free for one projector; a
  // textured one needs stage 1 for its own texture, so all its shadows wait for the multiplying
  // passes.
  if (m && m->sheetReflection) {
    BindTexture(0, ctx.environment->SheetTexture());
    Stage(0, TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE);
    if (!Textured(s)) {
      if (d > 0) {
        Shader(10, m);
        BindProjector(ctx.group, a, 1);
        Stage(1, TOP_MODULATE, TA_CURRENT, TA_TEXTURE);
        StageAlpha(1, TOP_SELECTARG1, TA_CURRENT);
        s.projectorsUsed = 1;
      } else {
        Shader(9, m);
      }
    } else {
      Shader(12, m);
      BindTexture(1, m->texture);
      Stage(1, TOP_MODULATE, TA_CURRENT, TA_TEXTURE);
      StageAlpha(1, TOP_SELECTARG1, TA_TEXTURE);
    }
    return;
  }
  // The environment map leaves no room for a projector here: the count stays 0 and every shadow on
  // the part is multiplied in later.
  if (m && m->environmentMapped) {
    Shader(8, m);
    SetEnvironmentMapConstants(ctx.group);
    return;
  }
  bool stage1Projector = false;
  // With a single stage no shadow fits into the base pass; all are left to ShadowPasses, and
  // DrawShadowed asks for the ambient light in an adding pass.
  if (!TwoStageShadows() && d > 0) {
    Shader(16, m);
  } else if (Textured(s)) {
    // The material's texture holds stage 0, so one projector at most fits, on stage 1; b stays for
    // a later pass.
    if (d > 0) {
      Shader(6, m);
      BindProjector(ctx.group, a, 1);
      stage1Projector = true;
      s.projectorsUsed = 1;
    } else {
      Shader(0, m);
    }
  } else if (d == 0) {
    Shader(0, m);
  } else if (d == 1) {
    // With no texture the projector itself can use stage 0, which leaves stage 1 to add the
    // specular colour after the shadow has been multiplied in.
    Shader(1, m);
    BindProjector(ctx.group, a, 0);
    Stage(1, TOP_ADD, TA_CURRENT, TA_SPECULAR);
    StageAlpha(1, TOP_SELECTARG1, TA_CURRENT);
    s.projectorsUsed = 1;
  } else {
    BindProjector(ctx.group, a, 0);
    BindProjector(ctx.group, b, 1);
    stage1Projector = true;
    s.projectorsUsed = 2;
    // With exactly two projectors everything fits into this pass, specular included. With three or
    // more, shader 3 is used and DrawShadowed marks the part ADD_AMBIENT; the test there for c > 2
    // has to agree with this one.
    if (c == 2) {
      Shader(2, m);
      GfxSetRenderState(RS_SPECULARENABLE, 1);
    } else {
      Shader(3, m);
    }
  }
  // The doubling of a doubled material belongs to its last pass.
  const bool doubled = m && m->doubleBrightness && s.projectorsUsed >= c;
  // With three projectors two are applied here, 2 >= 3 fails, and the last pass of ShadowPasses
  // doubles instead. An unshadowed part has 0 >= 0 and is doubled at once.
  if (BoundTextures[0]) {
    GfxSetTextureStageState(0, TSS_COLOROP, doubled ? TOP_MODULATE2X : TOP_MODULATE);
  } else {
    // Without a texture the doubling is the diffuse colour added to itself, which needs the second
    // argument to be still the diffuse colour that RestoreDefaultStageStates sets.
    GfxSetTextureStageState(0, TSS_COLOROP, doubled ? TOP_ADD : TOP_SELECTARG1);
    GfxSetTextureStageState(0, TSS_COLORARG1, TA_DIFFUSE);
  }
  // Alpha is taken from the stage before, so the shadow texture darkens the colour but does not
  // change the transparency.
  if (stage1Projector) {
    Stage(1, TOP_MODULATE, TA_CURRENT, TA_TEXTURE);
    StageAlpha(1, TOP_SELECTARG1, TA_CURRENT);
  }
}

void Bind(const MeshSubGroup& s) {
  GfxSetStreamSource(s.vertices);
  GfxSetIndices(s.indices, 0);
}

// One DrawIndexedPrimitive over the parts first..last of a sub-group.
void DrawRange(const MeshSubGroup& s, int first, int last) {
  const MeshPartRange& a = s.partRanges[static_cast<size_t>(first)];
  const MeshPartRange& b = s.partRanges[static_cast<size_t>(last)];
  // If part 3 has indices 300 to 360 and part 4 has 360 to 390, one call draws 30 triangles. Both
  // end parts must have triangles here, since an empty part's range is all zero and would give a
  // wrong start or end; callers check with IsEmpty or RunEnd.
  if (b.endIndex <= a.firstIndex) return;
  GfxFlushStates();
  GfxDrawIndexed(PT_TRIANGLELIST, a.firstVertex, b.endVertex - a.firstVertex, a.firstIndex,
                 (b.endIndex - a.firstIndex) / 3);
}

// Leaves s.projectorsUsed for the caller to read. An empty part returns before the count is set,
// so DrawShadowed tests for emptiness itself first.
void DrawPartWithState(DrawContext& ctx, MeshSubGroup& s, int part, int a, int b, int c) {
  if (s.IsEmpty(part)) return;
  SetBaseState(ctx, s, a, b, c);
  Bind(s);
  DrawRange(s, part, part);
  RestoreDefaultStageStates();
}

// Draws with whatever shader, stages and blending the caller has set, as the shadow passes and
// DrawIntoShadow need.
void DrawPartWithoutState(const MeshSubGroup& s, int part) {
  if (s.IsEmpty(part)) return;
  Bind(s);
  DrawRange(s, part, part);
}

// The adding pass of one part: the ambient light back (kind 1), or a
// sheet material's reflection (2 untextured, 3 textured).
void DrawAdditive(MeshSubGroup& s, int part, uint32_t kind) {
  if (s.IsEmpty(part) || kind == ADD_NONE) return;
  const Material* m = s.material;
  SelectSubGroupMaterial(s);
  auto ambient = [&](bool textured) {
    if (textured) {
      Shader(7, m);
      Stage(0, TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE);
    } else {
      Shader(5, m);
      UnbindTextureStage(0);
      Stage(0, TOP_SELECTARG1, TA_DIFFUSE, TA_DIFFUSE);
    }
    Bind(s);
    DrawRange(s, part, part);
  };
  // A sheet material without a second texture has no reflection to add and gets only the ambient
  // pass.
  if (kind == ADD_AMBIENT || !m || !m->secondTexture) {
    ambient(Textured(s));
  } else {
    // The textured kind takes two draws: the ambient light through the material's own texture,
    // then the second texture, which replaces it on stage 0.
    if (kind == ADD_SHEET_TEXTURED) ambient(true);
    BindTexture(0, m->secondTexture);
    Stage(0, TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE);
    GfxSetTextureStageState(1, TSS_COLOROP, TOP_DISABLE);
    if (kind == ADD_SHEET) {
      Shader(11, m);
      GfxSetRenderState(RS_SPECULARENABLE, 1);
    } else {
      Shader(13, m);
    }
    Bind(s);
    DrawRange(s, part, part);
  }
  RestoreDefaultStageStates();
}

// Adds the drawn colour to the frame. The equal depth test limits it to pixels whose depth this
// same geometry wrote in the base pass, so the base pass must come first and hidden surfaces add
// nothing.
void BeginAddingPass() {
  GfxSetRenderState(RS_ALPHABLENDENABLE, 1);
  GfxSetRenderState(RS_SRCBLEND, BLEND_ONE);
  GfxSetRenderState(RS_DESTBLEND, BLEND_ONE);
  GfxSetRenderState(RS_ZFUNC, CMP_EQUAL);
  if (GfxFogInShader) GfxSetFogMode(3);
}

// Undoes the states of both the adding and the multiplying passes; the depth test in particular
// must not stay on equal, or new geometry would hardly show.
void EndPasses() {
  RestoreDefaultStageStates();
  GfxSetRenderState(RS_ALPHABLENDENABLE, 0);
  GfxSetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
  GfxSetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
  GfxSetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
  if (GfxFogInShader) GfxSetFogMode(1);
}

// The environment is taken by reference so that the default chosen for null also reaches the
// caller's DrawContext.
void BeginDraw(MeshGroup& group, const Matrix4* world, LightingEnvironment*& environment) {
  // What the batches hold was queued under other states.
  FlushBatches();
  GfxSetWorldMatrix(world);
  if (world) {
    // Stored before any part is drawn, because BindProjector and the environment map read it, and
    // kept afterwards for a DrawIntoShadow without a world matrix.
    group.matrix = *world;
  } else {
    group.matrix.Identity();
  }
  if (!environment) environment = &DefaultLightingEnvironment;
  environment->Apply();
}

void EndDraw(MeshGroup& group, std::vector<uint32_t>& marks, bool shadowed) {
  GfxSetWorldMatrix(nullptr);
  // The marks last for one draw. The range is then turned inside out, 40 and 0 for a group of 40
  // parts, so that a draw with nothing newly marked returns at once.
  std::fill(marks.begin(), marks.end(), 0u);
  if (shadowed) {
    group.firstShadowed = group.partCount;
    group.lastShadowed = 0;
  } else {
    group.firstUnshadowed = group.partCount;
    group.lastUnshadowed = 0;
  }
}

// The end (exclusive) of the run of marked, non-empty parts from `part`.
int RunEnd(const MeshGroup& g, const MeshSubGroup& s, int part, int last) {
  while (part <= last && Marked(g.unshadowedParts, part) && !s.IsEmpty(part)) ++part;
  // With parts 4, 5 and 6 marked and 6 empty, a run from 4 ends at 6, and 4 to 5 are drawn
  // together. Draw starts it on a marked part that is not empty, so the result lies past the start
  // and its loop moves on.
  return part;
}

// The next marked part from `part` on (last + 1 when none), a word of the
// bit set at a time.
int NextMarked(const std::vector<uint32_t>& bits, int part, int last) {
  while (part <= last) {
    size_t word = static_cast<size_t>(part) >> 5;
    if (word >= bits.size()) return last + 1;
    uint32_t w = bits[word] >> (part & 31);
    // With bits 3 and 40 set and a start at 5, word 0 shifted by 5 is zero, so the search goes on
    // at 32 and finds 40. A mark beyond last is cut to last + 1, which ends the callers' loops.
    if (w) return std::min(part + std::countr_zero(w), last + 1);
    part = static_cast<int>((word + 1) << 5);
  }
  return last + 1;
}

// The multiplying passes over the projectors in `set`, until a round
// applies nothing. With the final rule a doubled material's last pass
// doubles too.
bool ShadowPasses(MeshGroup& g, uint32_t set, bool finalRule) {
  bool drew = false;
  // A round applies one or two projectors to each sub-group of a part that still has some. Five
  // left with two stages take three rounds: two, two and one. Each draw removes bits from the
  // mask, so the loop ends.
  for (;;) {
    bool applied = false;
    for (int p = NextMarked(g.shadowedParts, g.firstShadowed, g.lastShadowed); p <= g.lastShadowed;
         p = NextMarked(g.shadowedParts, p + 1, g.lastShadowed)) {
      for (MeshSubGroup& s : g.subGroups) {
        uint32_t& remaining = s.remainingMask[2 * static_cast<size_t>(p)];
        uint32_t d = set & remaining;
        if (!d || s.IsEmpty(p)) continue;
        SelectBatchMaterial(DefaultMaterial);
        GfxSetRenderState(RS_ALPHABLENDENABLE, 1);
        // Zero times the source plus the frame times the source colour: the frame is multiplied by
        // the shadow texture, and white leaves it as it was.
        GfxSetRenderState(RS_SRCBLEND, BLEND_ZERO);
        GfxSetRenderState(RS_DESTBLEND, BLEND_SRCCOLOR);
        GfxSetRenderState(RS_ZFUNC, CMP_EQUAL);
        if (GfxFogInShader) GfxSetFogMode(4);
        int first = Lowest(d);
        d &= ~(1u << first);
        BindProjector(g, first, 0);
        Stage(0, TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE);
        if (TwoStageShadows() && d) {
          int second = Lowest(d);
          d &= ~(1u << second);
          BindProjector(g, second, 1);
          Stage(1, TOP_MODULATE, TA_CURRENT, TA_TEXTURE);
          StageAlpha(1, TOP_SELECTARG1, TA_CURRENT);
          Shader(4, DefaultMaterial);
        } else {
          // Stage 1 may still hold the second shadow of the draw before, so it is switched off
          // when only one projector is applied.
          GfxSetTextureStageState(1, TSS_COLOROP, TOP_DISABLE);
          GfxSetTextureStageState(1, TSS_ALPHAOP, TOP_DISABLE);
          UnbindTextureStage(1);
          Shader(15, DefaultMaterial);
        }
        // The pass is the last for this sub-group when no projector of the set is left in d.
        // Source times frame plus frame times source then gives twice the product, which
        // multiplies and doubles in one draw.
        const bool doubles = finalRule && d == 0 && s.material && s.material->doubleBrightness;
        if (doubles) {
          GfxSetRenderState(RS_SRCBLEND, BLEND_DESTCOLOR);
          if (GfxFogInShader) GfxSetFogMode(5);
        }
        DrawPartWithoutState(s, p);
        if (doubles) {
          GfxSetRenderState(RS_SRCBLEND, BLEND_ZERO);
          if (GfxFogInShader) GfxSetFogMode(4);
        }
        // Keeps what this draw did not reach, and also the projectors outside the set, which a
        // later call with another set still has to find.
        remaining = d | (remaining & ~set);
        applied = drew = true;
      }
    }
    if (!applied) break;
  }
  // The passes that follow read no shadow on stage 1.
  if (drew) RestoreDefaultStageStates();
  return drew;
}

}  // namespace

bool TwoStageShadows() { return MultiTextureOption && GfxDeviceCaps.maxSimultaneousTextures >= 2; }

void RestoreDefaultStageStates() {
  // Projectors leave border or clamp addressing and projected coordinates on the stages; an
  // ordinary texture drawn with those would neither repeat nor be looked up correctly.
  for (int stage = 0; stage < 2; ++stage) {
    GfxSetTextureStageState(stage, TSS_ADDRESSU, TADDRESS_WRAP);
    GfxSetTextureStageState(stage, TSS_ADDRESSV, TADDRESS_WRAP);
    GfxSetTextureStageState(stage, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
  }
  UnbindTextureStage(1);
  GfxSetTextureStageState(1, TSS_COLOROP, TOP_DISABLE);
  GfxSetTextureStageState(1, TSS_ALPHAOP, TOP_DISABLE);
  Stage(0, TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE);
  GfxSetRenderState(RS_ALPHATESTENABLE, 0);
  GfxSetRenderState(RS_SPECULARENABLE, 0);
}

void MeshGroup::Draw(const Matrix4* world, LightingEnvironment* environment, int perPart) {
  if (!built || firstUnshadowed > lastUnshadowed) return;
  BeginDraw(*this, world, environment);
  DrawContext ctx{*this, environment};
  // Part by part, each sub-group's state is set and restored for every part: more state changes,
  // but the parts come out in ascending order.
  if (perPart) {
    for (int p = NextMarked(unshadowedParts, firstUnshadowed, lastUnshadowed); p <= lastUnshadowed;
         p = NextMarked(unshadowedParts, p + 1, lastUnshadowed)) {
      for (MeshSubGroup& s : subGroups) DrawPartWithState(ctx, s, p, NO_PROJECTOR, NO_PROJECTOR, 0);
    }
  } else {
    for (MeshSubGroup& s : subGroups) {
      bool stateSet = false;
      for (int p = NextMarked(unshadowedParts, firstUnshadowed, lastUnshadowed); p <= lastUnshadowed;) {
        if (s.IsEmpty(p)) {
          p = NextMarked(unshadowedParts, p + 1, lastUnshadowed);
          continue;
        }
        const int end = RunEnd(*this, s, p, lastUnshadowed);
        // The state is set at the first run only, so a sub-group without triangles in the marked
        // parts costs no state change.
        if (!stateSet) {
          SetBaseState(ctx, s, NO_PROJECTOR, NO_PROJECTOR, 0);
          Bind(s);
          stateSet = true;
        }
        DrawRange(s, p, end - 1);
        p = NextMarked(unshadowedParts, end, lastUnshadowed);
      }
      if (stateSet) RestoreDefaultStageStates();
    }
  }
  bool sheets = false;
  for (const MeshSubGroup& s : subGroups) sheets = sheets || (s.material && s.material->sheetReflection);
  // The reflections come after the base pass of all sub-groups, since their equal depth test needs
  // the final depths.
  if (sheets) {
    BeginAddingPass();
    for (int p = NextMarked(unshadowedParts, firstUnshadowed, lastUnshadowed); p <= lastUnshadowed;
         p = NextMarked(unshadowedParts, p + 1, lastUnshadowed)) {
      for (MeshSubGroup& s : subGroups) {
        if (s.material && s.material->sheetReflection) DrawAdditive(s, p, Textured(s) ? ADD_SHEET_TEXTURED : ADD_SHEET);
      }
    }
    EndPasses();
  }
  EndDraw(*this, unshadowedParts, false);
}

void MeshGroup::DrawShadowed(int projectorLimit, const Matrix4* world, LightingEnvironment* environment) {
  if (!built || firstShadowed > lastShadowed) return;
  BeginDraw(*this, world, environment);
  DrawContext ctx{*this, environment};
  const uint32_t allowed = Below(projectorLimit);
  const uint32_t active = Below(ProjectorCount);
  // With a limit of 2 and three projectors, allowed is 0b011 and active 0b111: projectors 0 and 1
  // are usable, and projector 2 waits for the last passes.
  const uint32_t usable = allowed & active;
  bool exceeded = false, keptProjectors = false, additive = false, drew = false;
  for (int p = NextMarked(shadowedParts, firstShadowed, lastShadowed); p <= lastShadowed;
       p = NextMarked(shadowedParts, p + 1, lastShadowed)) {
    const uint32_t mask = partProjectorMask[static_cast<size_t>(p)];
    if (mask & active & ~allowed) exceeded = true;
    for (MeshSubGroup& s : subGroups) {
      if (s.IsEmpty(p)) continue;
      uint32_t f = usable & mask;
      // A set of 0b1101 gives a = 0, b = 2 and c = 3. SetBaseState needs the full count c to know
      // whether later passes will follow.
      const int a = Lowest(f);
      const int b = Lowest(a == NO_PROJECTOR ? 0u : f & ~(1u << a));
      const int c = std::popcount(f);
      DrawPartWithState(ctx, s, p, a, b, c);
      drew = true;
      // Only projectors the base pass really applied leave the set; a material that had no stage
      // free keeps them all.
      if (s.projectorsUsed >= 1 && a != NO_PROJECTOR) f &= ~(1u << a);
      if (s.projectorsUsed >= 2 && b != NO_PROJECTOR) f &= ~(1u << b);
      keptProjectors = keptProjectors || f != 0;
      s.remainingMask[2 * static_cast<size_t>(p)] = f | (mask & ~usable);
      const Material* m = s.material;
      uint32_t kind = ADD_NONE;
      if (m && m->sheetReflection) {
        kind = Textured(s) ? ADD_SHEET_TEXTURED : ADD_SHEET;
      } else if (!(m && m->environmentMapped) &&
                 (Textured(s) ? c > 0 : (c > 2 || (c > 0 && !TwoStageShadows())))) {
        // These are the cases where the base pass left the ambient light out: a textured part with
        // any shadow, or an untextured one whose shadows do not all fit into the base pass.
        kind = ADD_AMBIENT;
      }
      s.remainingMask[2 * static_cast<size_t>(p) + 1] = kind;
      additive = additive || kind != ADD_NONE;
    }
  }
  // The multiplying passes come before the adding ones, so these shadows do not darken the ambient
  // light and reflections added afterwards.
  if (keptProjectors) ShadowPasses(*this, usable, true);
  if (additive) {
    BeginAddingPass();
    for (int p = NextMarked(shadowedParts, firstShadowed, lastShadowed); p <= lastShadowed;
         p = NextMarked(shadowedParts, p + 1, lastShadowed)) {
      // The kind is written only for sub-groups with triangles in the part; for the others the
      // word may be old, and DrawAdditive leaves by its IsEmpty test.
      for (MeshSubGroup& s : subGroups) DrawAdditive(s, p, s.remainingMask[2 * static_cast<size_t>(p) + 1]);
    }
  }
  if (exceeded) {
    RestoreDefaultStageStates();
    // The projectors above the limit come last and so darken the added light as well. The final
    // rule is off because c counted only usable projectors, so the doubling does not wait for
    // these.
    ShadowPasses(*this, active & ~allowed, false);
  }
  // ShadowPasses restores the stages but not blending, depth test or fog, so this is needed even
  // when no adding pass ran.
  if (drew) {
    EndPasses();
  }
  EndDraw(*this, shadowedParts, true);
}

void MeshGroup::DrawIntoShadow(const Matrix4& projection, int part, const Matrix4* world) {
  if (!built || part < 0 || part >= partCount) return;
  Matrix4 m;
  (world ? *world : matrix).Multiply(projection, m);
  SetConstantsTransposed(80, m);
  for (MeshSubGroup& s : subGroups) {
    if (s.IsEmpty(part)) continue;
    FlushBatches();
    CurrentBatchMaterial = DefaultMaterial;
    // The caster shader reads positions only; its layout follows the
    // sub-group's so that the stream's fields line up.
    BuildVertexShader(14, s.vertexType != 4, 0);
    const uint32_t cull = GfxGetRenderState(RS_CULLMODE);
    // Both sides of each triangle cast a shadow. The mode found is put back, since the caller may
    // draw with another one.
    GfxSetRenderState(RS_CULLMODE, CULL_NONE);
    DrawPartWithoutState(s, part);
    GfxSetRenderState(RS_CULLMODE, cull);
  }
}

}  // namespace qov
