// The recording device: a GfxApi that keeps every call it is given, holds
// the states and objects it was sent, and draws nothing. Tests use it to see
// what the graphics layer sends, and to inject what a real device does only
// now and then (a lost device, a failed Reset, failed creations).
#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/gfx_api.h"
#include "platform/vertex_program.h"

namespace qov {

// The values a fresh device has before anything is set.
uint32_t DefaultRenderState(uint32_t state);
uint32_t DefaultStageState(int stage, uint32_t state);

class RecordingGfxApi : public GfxApi {
 public:
  struct Adapter {
    GfxAdapterIdentifier identifier;
    GfxMode desktop;
    std::vector<GfxMode> modes;
    GfxCaps caps;
    std::vector<int32_t> displayFormats;  // accepted by CheckDeviceType
    std::vector<int32_t> depthFormats;    // accepted as depth formats with any display format
    bool compressedTextures = true;       // DXT1 and DXT3
  };
  struct Object {
    enum Kind { VERTEX_BUFFER, INDEX_BUFFER, TEXTURE, SURFACE, DEPTH_SURFACE } kind = VERTEX_BUFFER;
    int pool = POOL_MANAGED;
    uint32_t usage = 0;
    int32_t format = FMT_UNKNOWN;
    uint32_t fvf = 0;
    int width = 0, height = 0, levels = 1;
    bool cube = false;
    GfxHandle of = 0;                        // the texture of a level surface
    std::vector<std::vector<uint8_t>> data;  // buffer bytes, or one entry per face x level
  };
  struct Draw {
    int type = 0;
    uint32_t minIndex = 0, vertexCount = 0, startIndex = 0, primitiveCount = 0;
    GfxHandle stream = 0, indices = 0, texture0 = 0, target = 0;
    uint32_t stride = 0, baseVertex = 0, shader = 0;
    GfxHandle texture1 = 0, targetTexture = 0;  // targetTexture: the texture whose level is the target
    uint32_t alphaBlend = 0, srcBlend = 0, destBlend = 0, zFunc = 0;  // the blend and depth test in force
    uint32_t zEnable = 0, zWrite = 0, cullMode = 0;
    // With keepDrawData: the vertices of the stream from the base vertex
    // on (bytes) and the draw's 16-bit indices, as they were at the draw.
    std::vector<uint8_t> vertexData;
    std::vector<uint16_t> indexData;
    float view[16] = {};  // the view transform in force
  };

  RecordingGfxApi();

  // What the test set up.
  std::vector<Adapter> adapters;
  int32_t cooperativeLevel = GFX_OK;  // GFXERR_DEVICELOST or GFXERR_DEVICENOTRESET to inject loss
  bool failCreateDevice = false;
  int failResets = 0;                 // this many Resets fail
  bool failCreateBuffers = false;
  bool failCreateTextures = false;
  bool failCreateShaders = false;
  bool recordCalls = true;          // false: keep the states and objects only (benchmarks)
  bool keepDrawData = false;        // each draw keeps a copy of its vertices and indices

  // What the device was sent.
  std::vector<std::string> calls;  // "SetRenderState 7 1", "Reset", "Release 12" ...
  std::vector<Draw> draws;
  std::map<GfxHandle, Object> objects;  // live objects only
  uint32_t renderStates[RENDER_STATE_COUNT];
  uint32_t stageStates[TEXTURE_STAGES][STAGE_STATE_COUNT];
  float constants[VP_CONSTANTS][4] = {};
  float transforms[3][16] = {};  // world, view, projection
  GfxViewport viewport;
  std::vector<VertexProgram> shaders;  // by handle >> 1
  uint32_t currentShader = 0;
  GfxHandle textures[TEXTURE_STAGES] = {};
  GfxHandle stream = 0, indices = 0, target = 0, targetTexture = 0;
  uint32_t stride = 0, baseVertex = 0;
  bool deviceExists = false;
  bool sceneOpen = false;
  GfxPresentParameters present;
  int resets = 0;

  // Calls whose text starts with the prefix.
  int Count(const std::string& prefix) const;
  void ClearCalls();
  int LiveObjects(int pool) const;
  // Runs the vertex shader last set on one vertex.
  bool RunShader(VpRegisters* registers) const;

  // Every operation of GfxApi (platform/gfx_api.h), overridden.
#include "platform/gfx_api_overrides.inc"

 private:
  GfxHandle nextHandle = 1;
  GfxHandle Add(Object object);
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  const Adapter* AdapterAt(int adapter) const;
};

}  // namespace qov
