/*
 * Queues state changes and sends them to the device in batches. The setters note the wanted value
 * in StateCache and in one queue slot per state, and GfxFlushStates empties the queues and drops
 * changes the device would not notice. GfxCaptureStates has to run before that comparison means
 * anything, because until then the recorded device values are just zeros. The fog and blend
 * helpers sit on top of the setters, so the states they choose also wait for a flush.
 */
#include "graphics/render_states.h"

#include <cstring>

#include "graphics/gfx_device.h"

namespace qov {

RenderStateCache StateCache;
uint8_t FogEnabled = 0;
int FogColourMode = 0;
uint32_t SceneFogColour = 0;

// Copies the bit pattern without converting the number, for states that carry a float in an
// integer: 1.0f becomes 0x3F800000.
uint32_t FloatBits(float value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

float BitsFloat(uint32_t bits) {
  float value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

// States refused here go past the queue and leave no record, so GfxGetRenderState answers 0 for
// them.
bool IsCachedRenderState(uint32_t s) {
  // The numbers left out are the ones the device never had, or that the
  // program must send itself every time.
  if (s >= static_cast<uint32_t>(RENDER_STATE_COUNT)) return false;
  if (s <= 6 || (s >= 11 && s <= 13) || s == 17 || s == 18 || s == 21) return false;
  if ((s >= 31 && s <= 33) || s == 39 || s == 41 || (s >= 43 && s <= 46) || s == 49 || s == 51) return false;
  if ((s >= 64 && s <= 95) || s == 144) return false;
  return true;
}

bool IsCachedTextureStageState(uint32_t s) {
  if (s >= static_cast<uint32_t>(STAGE_STATE_COUNT)) return false;
  return !(s == 0 || (s >= 7 && s <= 10) || s == 12);
}

// A state holds at most one slot, so asking for 5 and then 7 before a flush leaves a single entry
// with 7.
void GfxSetRenderState(uint32_t state, uint32_t value) {
  if (!IsCachedRenderState(state)) {
    if (GfxDevice && state < static_cast<uint32_t>(RENDER_STATE_COUNT)) GfxDevice->SetRenderState(state, value);
    return;
  }
  CachedState& c = StateCache.renderStates[state];
  if (c.queueSlot < 0) {
    // A full queue is sent early to make room. This must come before the slot is taken, since the
    // flush sets the count back to zero.
    if (StateCache.queueCount >= STATE_QUEUE_LENGTH) GfxFlushStates();
    c.queueSlot = StateCache.queueCount++;
  }
  c.requestedValue = value;
  StateCache.queue[c.queueSlot] = {state, value};
}

void GfxSetRenderStateFloat(uint32_t state, float value) { GfxSetRenderState(state, FloatBits(value)); }

uint32_t GfxGetRenderState(uint32_t state) {
  return state < static_cast<uint32_t>(RENDER_STATE_COUNT) ? StateCache.renderStates[state].requestedValue : 0;
}

void GfxSetTextureStageState(int stage, uint32_t state, uint32_t value) {
  if (stage < 0 || stage >= TEXTURE_STAGES) return;
  if (!IsCachedTextureStageState(state)) {
    if (GfxDevice && state < static_cast<uint32_t>(STAGE_STATE_COUNT)) {
      GfxDevice->SetTextureStageState(stage, state, value);
    }
    return;
  }
  CachedState& c = StateCache.stageStates[stage][state];
  if (c.queueSlot < 0) {
    // One full stage queue flushes the render states and the other stages too.
    if (StateCache.stageQueueCount[stage] >= STATE_QUEUE_LENGTH) GfxFlushStates();
    c.queueSlot = StateCache.stageQueueCount[stage]++;
  }
  c.requestedValue = value;
  StateCache.stageQueue[stage][c.queueSlot] = {state, value};
}

void GfxSetTextureStageStateFloat(int stage, uint32_t state, float value) {
  GfxSetTextureStageState(stage, state, FloatBits(value));
}

uint32_t GfxGetTextureStageState(int stage, uint32_t state) {
  if (stage < 0 || stage >= TEXTURE_STAGES || state >= static_cast<uint32_t>(STAGE_STATE_COUNT)) return 0;
  return StateCache.stageStates[stage][state].requestedValue;
}

void GfxFlushStates() {
  for (int i = 0; i < StateCache.queueCount; ++i) {
    const QueuedState& q = StateCache.queue[i];
    CachedState& c = StateCache.renderStates[q.state];
    // The slot is given up even when nothing is sent. With a stale index the next request would
    // write into the queue without raising its count, and the flush would miss it.
    c.queueSlot = -1;
    if (q.value != c.deviceValue) {
      if (GfxDevice) GfxDevice->SetRenderState(q.state, q.value);
      c.deviceValue = q.value;
    }
  }
  StateCache.queueCount = 0;
  for (int stage = 0; stage < TEXTURE_STAGES; ++stage) {
    for (int i = 0; i < StateCache.stageQueueCount[stage]; ++i) {
      const QueuedState& q = StateCache.stageQueue[stage][i];
      CachedState& c = StateCache.stageStates[stage][q.state];
      c.queueSlot = -1;
      if (q.value != c.deviceValue) {
        if (GfxDevice) GfxDevice->SetTextureStageState(stage, q.state, q.value);
        c.deviceValue = q.value;
      }
    }
    StateCache.stageQueueCount[stage] = 0;
  }
}

int GfxCaptureStates() {
  if (StateCache.statesCaptured) return -1;
  for (uint32_t s = 0; s < static_cast<uint32_t>(RENDER_STATE_COUNT); ++s) {
    if (!IsCachedRenderState(s)) continue;
    CachedState& c = StateCache.renderStates[s];
    // The device's value replaces the requested one as well, so changes queued before the capture
    // are discarded.
    c.deviceValue = c.requestedValue = GfxDevice ? GfxDevice->GetRenderState(s) : 0;
    c.queueSlot = -1;
  }
  StateCache.queueCount = 0;
  for (int stage = 0; stage < TEXTURE_STAGES; ++stage) {
    for (uint32_t s = 0; s < static_cast<uint32_t>(STAGE_STATE_COUNT); ++s) {
      if (!IsCachedTextureStageState(s)) continue;
      CachedState& c = StateCache.stageStates[stage][s];
      c.deviceValue = c.requestedValue = GfxDevice ? GfxDevice->GetTextureStageState(stage, s) : 0;
      c.queueSlot = -1;
    }
    StateCache.stageQueueCount[stage] = 0;
  }
  StateCache.statesCaptured = true;
  return 0;
}

// Sends without comparing, because after a Reset the recorded device values no longer describe the
// device. Requested values already include whatever was queued, so the queues can simply be
// emptied.
void GfxReapplyStates() {
  for (uint32_t s = 0; s < static_cast<uint32_t>(RENDER_STATE_COUNT); ++s) {
    if (!IsCachedRenderState(s)) continue;
    CachedState& c = StateCache.renderStates[s];
    if (GfxDevice) GfxDevice->SetRenderState(s, c.requestedValue);
    c.deviceValue = c.requestedValue;
    c.queueSlot = -1;
  }
  StateCache.queueCount = 0;
  for (int stage = 0; stage < TEXTURE_STAGES; ++stage) {
    for (uint32_t s = 0; s < static_cast<uint32_t>(STAGE_STATE_COUNT); ++s) {
      if (!IsCachedTextureStageState(s)) continue;
      CachedState& c = StateCache.stageStates[stage][s];
      if (GfxDevice) GfxDevice->SetTextureStageState(stage, s, c.requestedValue);
      c.deviceValue = c.requestedValue;
      c.queueSlot = -1;
    }
    StateCache.stageQueueCount[stage] = 0;
  }
}

int GfxReleaseStateCache() {
  if (!StateCache.statesCaptured) return -1;
  GfxFlushStates();
  StateCache.statesCaptured = false;
  return 0;
}

// The colour mode is kept while fog is off, and running it again here brings the same colour back
// when fog is switched on.
void GfxSetFogEnable(int enable) {
  FogEnabled = static_cast<uint8_t>(enable);
  GfxSetFogMode(FogColourMode);
}

void GfxSetFogMode(int mode) {
  FogColourMode = mode;
  if (!FogEnabled || mode == 0) {
    GfxSetRenderState(RS_FOGENABLE, 0);
    return;
  }
  GfxSetRenderState(RS_FOGENABLE, 1);
  switch (mode) {
    case 1: GfxSetRenderState(RS_FOGCOLOR, SceneFogColour & 0xFFFFFFu); break;
    // The shift halves the three channels at once, and the mask removes the bits that slide into
    // the neighbouring channel: 0x010101 shifts to 0x008080 and is masked to 0.
    case 2: GfxSetRenderState(RS_FOGCOLOR, (SceneFogColour >> 1) & 0x7F7F7Fu); break;
    case 3: GfxSetRenderState(RS_FOGCOLOR, 0); break;
    case 4: GfxSetRenderState(RS_FOGCOLOR, 0xFFFFFFu); break;
    case 5: GfxSetRenderState(RS_FOGCOLOR, 0x808080u); break;
    default: break;
  }
}

// The constant holds a scale and an offset that make distance d into (end - d) / range. For 100 to
// 300 they are -0.005 and 1.5, so 200 gives 0.5. It goes straight to the device, while the states
// below are queued.
void GfxSetFogRange(uint32_t colour, float start, float end) {
  SceneFogColour = colour;
  // Equal ends would divide by zero: fog then comes in as a step at `end`,
  // over a millimetre.
  float range = end - start;
  if (range == 0.0f) range = 0.001f;
  const float c90[4] = {-1.0f / range, end / range, 0.5f, 0.0f};
  if (GfxDevice && GfxState == 2) GfxDevice->SetVertexShaderConstant(90, c90, 1);
  GfxSetRenderState(RS_FOGVERTEXMODE, FOG_LINEAR);
  GfxSetRenderStateFloat(RS_FOGSTART, start);
  GfxSetRenderStateFloat(RS_FOGEND, end);
  // Modes 1 and 2 derive their colour from SceneFogColour, so the mode is applied again after the
  // change.
  GfxSetFogMode(FogColourMode);
}

// Modes other than 0, 1 and 2 switch blending on but keep the previous blend factors and fog mode.
// With GfxFogInShader set, the preset also overwrites FogColourMode, which is how an opaque or
// alpha preset restores the scene colour after an additive one.
void GfxSetBlendMode(int mode, int zWrite, int zTest, int flushNow) {
  GfxSetRenderState(RS_ZWRITEENABLE, static_cast<uint32_t>(zWrite) & 0xFF);
  GfxSetRenderState(RS_ZFUNC, zTest ? CMP_LESSEQUAL : CMP_ALWAYS);
  GfxSetRenderState(RS_ALPHABLENDENABLE, mode != 0);
  if (mode == 0 || mode == 1) {
    GfxSetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    GfxSetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    if (GfxFogInShader) GfxSetFogMode(1);
  } else if (mode == 2) {
    // Additive light fades to black in fog, not to the fog colour.
    GfxSetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    GfxSetRenderState(RS_DESTBLEND, BLEND_ONE);
    if (GfxFogInShader) GfxSetFogMode(3);
  }
  if (flushNow) GfxFlushStates();
}

}  // namespace qov
