// The render-state cache: every render and texture-stage state change of the
// program goes through here. A change is queued once with its latest value
// and sent just before something is drawn, and only when it differs from
// what the device already has; after a Reset the whole cache is sent again,
// so the device is always what the program last asked for. On top of it:
// the fog switch with its colour modes, the linear fog range and the blend
// presets.
#pragma once
#include <cstdint>

#include "platform/gfx_api.h"

namespace qov {

constexpr int STATE_QUEUE_LENGTH = 16;

struct CachedState {
  uint32_t deviceValue = 0;     // what the device was last sent
  uint32_t requestedValue = 0;  // what the program last asked for
  int queueSlot = -1;           // index in the queue, -1 when not queued
};

struct QueuedState {
  uint32_t state = 0;
  uint32_t value = 0;
};

struct RenderStateCache {
  CachedState renderStates[RENDER_STATE_COUNT];
  QueuedState queue[STATE_QUEUE_LENGTH];
  int queueCount = 0;
  CachedState stageStates[TEXTURE_STAGES][STAGE_STATE_COUNT];
  QueuedState stageQueue[TEXTURE_STAGES][STATE_QUEUE_LENGTH];
  int stageQueueCount[TEXTURE_STAGES] = {};
  bool statesCaptured = false;
};

extern RenderStateCache StateCache;

bool IsCachedRenderState(uint32_t state);
bool IsCachedTextureStageState(uint32_t state);

// Deferred; a state the cache does not hold goes to the device at once.
void GfxSetRenderState(uint32_t state, uint32_t value);
void GfxSetRenderStateFloat(uint32_t state, float value);
// The latest requested value.
uint32_t GfxGetRenderState(uint32_t state);
void GfxSetTextureStageState(int stage, uint32_t state, uint32_t value);
void GfxSetTextureStageStateFloat(int stage, uint32_t state, float value);
uint32_t GfxGetTextureStageState(int stage, uint32_t state);
// Sends the queued changes that differ from the device's values.
void GfxFlushStates();
// Reads every cached state from the device: 0, or -1 when already done.
int GfxCaptureStates();
// Sends every cached state (after a Reset), pending requests included.
void GfxReapplyStates();
// At shutdown: flushes and forgets the capture; -1 when never captured.
int GfxReleaseStateCache();

// Fog: the switch, the colour mode (0 none, 1 scene colour, 2 half of it,
// 3 black, 4 white, 5 grey) and the linear range in metres.
extern uint8_t FogEnabled;
extern int FogColourMode;
extern uint32_t SceneFogColour;  // 0xRRGGBB given to the range
void GfxSetFogEnable(int enable);
void GfxSetFogMode(int mode);
void GfxSetFogRange(uint32_t colour, float start, float end);

// Blend presets: 0 opaque, 1 alpha blended, 2 additive; z writing and z
// testing; with flushNow the states are sent at once.
void GfxSetBlendMode(int mode, int zWrite, int zTest, int flushNow);

uint32_t FloatBits(float value);
float BitsFloat(uint32_t bits);

}  // namespace qov
