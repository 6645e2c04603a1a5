// The OpenGL backend's device class. Only the backend's own files and the
// platform tests include this; everyone else sees GfxApi.
#pragma once
#include <GL/glcorearb.h>

#include <map>
#include <string>
#include <vector>

#include "platform/gfx_api.h"
#include "platform/vertex_program.h"

struct SDL_Window;

namespace qov {

class GlGfxApi : public GfxApi {
 public:
  GlGfxApi();
  ~GlGfxApi() override;

  int AdapterCount() override;
  bool AdapterIdentifier(int adapter, GfxAdapterIdentifier* out) override;
  bool DesktopMode(int adapter, GfxMode* out) override;
  int ModeCount(int adapter) override;
  bool Mode(int adapter, int index, GfxMode* out) override;
  bool DeviceCaps(int adapter, GfxCaps* out) override;
  bool CheckDeviceType(int adapter, int32_t displayFormat, int32_t backBufferFormat, bool windowed) override;
  bool CheckDeviceFormat(int adapter, int32_t adapterFormat, uint32_t usage, int resourceType,
                         int32_t format) override;
  bool CheckDepthStencilMatch(int adapter, int32_t adapterFormat, int32_t renderTargetFormat,
                              int32_t depthFormat) override;
  int32_t CreateDevice(int adapter, void* window, uint32_t behaviour, const GfxPresentParameters& p) override;
  int32_t Reset(const GfxPresentParameters& p) override;
  int32_t TestCooperativeLevel() override;
  void ReleaseDevice() override;
  int32_t BeginScene() override;
  int32_t EndScene() override;
  int32_t Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) override;
  int32_t Present() override;
  void SetRenderState(uint32_t state, uint32_t value) override;
  uint32_t GetRenderState(uint32_t state) override;
  void SetTextureStageState(int stage, uint32_t state, uint32_t value) override;
  uint32_t GetTextureStageState(int stage, uint32_t state) override;
  void SetTransform(uint32_t kind, const float matrix[16]) override;
  void SetViewport(const GfxViewport& viewport) override;
  void SetVertexShaderConstant(int reg, const float* values, int count) override;
  GfxHandle CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, int pool) override;
  GfxHandle CreateIndexBuffer(uint32_t bytes, uint32_t usage, int32_t format, int pool) override;
  uint8_t* LockBuffer(GfxHandle buffer, uint32_t offset, uint32_t bytes, uint32_t flags) override;
  void UnlockBuffer(GfxHandle buffer) override;
  GfxHandle CreateTexture(int width, int height, int levels, uint32_t usage, int32_t format, int pool,
                          bool cube) override;
  int TextureLevelCount(GfxHandle texture) override;
  bool LockTexture(GfxHandle texture, int face, int level, GfxLockedRect* out) override;
  void UnlockTexture(GfxHandle texture, int face, int level) override;
  GfxHandle TextureSurface(GfxHandle texture, int level) override;
  GfxHandle BackBuffer() override;
  GfxHandle DepthStencilSurface() override;
  GfxHandle CreateDepthStencilSurface(int width, int height, int32_t format) override;
  GfxHandle CreateRenderTarget(int width, int height, int32_t format, bool lockable) override;
  int32_t SetRenderTarget(GfxHandle colour, GfxHandle depth) override;
  void Release(GfxHandle object) override;
  void SetTexture(int stage, GfxHandle texture) override;
  void SetStreamSource(GfxHandle buffer, uint32_t stride) override;
  void SetIndices(GfxHandle buffer, uint32_t baseVertex) override;
  int32_t DrawIndexedPrimitive(int type, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                               uint32_t primitiveCount) override;
  int32_t CreateVertexShader(const uint32_t* declaration, const VertexProgram& program, uint32_t* handle) override;
  void DeleteVertexShader(uint32_t handle) override;
  void SetVertexShader(uint32_t handleOrFvf) override;
  bool ReadBackBuffer(std::vector<uint32_t>* pixels, int* width, int* height) override;

  // Runs the vertex stage of the current shader on `count` vertices of the
  // bound stream (from vertex 0) and hands back what it gave the fragment
  // stage: per vertex vD0, vD1, vT0, vT1 and vFog in x of a fifth vec4.
  bool CaptureVertexOutputs(uint32_t count, std::vector<float>* out);
  bool CompressedTexturesInDriver() const { return s3tc_; }

 private:
  enum Kind { BUFFER, TEXTURE, SURFACE };
  struct Object {
    Kind kind = BUFFER;
    int pool = POOL_MANAGED;
    uint32_t usage = 0;
    int32_t format = FMT_UNKNOWN;
    // Buffers.
    GLuint buffer = 0;
    std::vector<uint8_t> data;
    uint32_t lockOffset = 0, lockBytes = 0;
    bool locked = false, discard = false;
    // Textures.
    GLuint texture = 0;
    int width = 0, height = 0, levels = 1;
    bool cube = false;
    std::vector<std::vector<uint8_t>> levelData;  // face x levels + level
    // Surfaces: the back buffer, its depth, a level of a texture, or a
    // renderbuffer of their own.
    GfxHandle of = 0;
    int level = 0;
    bool back = false, depth = false;
    GLuint renderbuffer = 0;
  };
  struct Program {
    GLuint id = 0;
    GLint constants = -1, world = -1, view = -1, proj = -1, viewport = -1, flip = -1, fogRange = -1;
    GLint tfactor = -1, alphaRef = -1, fogColour = -1;
    GLint samplers[2] = {-1, -1};
  };
  struct Shader {
    VertexProgram program;
    std::vector<uint32_t> declaration;
    std::string text;
  };

  std::vector<GfxMode> Modes(int adapter) const;
  bool MakeContext(void* window);
  bool MakeBackBuffer(int width, int height);
  void DropBackBuffer();
  void ApplyViewport();
  void DeleteObject(Object& o);
  GfxHandle Add(Object o);
  Object* Find(GfxHandle h, Kind kind);
  void UploadLevel(Object& o, int face, int level);
  GLuint FramebufferFor(const Object& colour, const Object* depth);
  const Program* ProgramFor(const std::vector<uint32_t>& declaration, uint32_t* fvf, bool capture);
  bool BindStream(const std::vector<uint32_t>& declaration);
  void ApplyStates(const Program& p);
  void BindStages();

  SDL_Window* window_ = nullptr;
  SDL_Window* ownWindow_ = nullptr;
  void* context_ = nullptr;
  bool s3tc_ = false;
  int maxTextureSize_ = 4096;
  GfxPresentParameters present_;
  GLuint vao_ = 0;
  GLuint samplers_[2] = {};
  GLuint backFbo_ = 0, backColour_ = 0, backDepth_ = 0;
  int backWidth_ = 0, backHeight_ = 0;
  GLuint targetFbo_ = 0;
  int targetWidth_ = 0, targetHeight_ = 0;
  bool flipped_ = false;  // a texture is the target
  std::map<GfxHandle, Object> objects_;
  GfxHandle nextHandle_ = 1;
  std::map<std::pair<GfxHandle, GfxHandle>, GLuint> fbos_;
  std::map<std::string, Program> programs_;
  std::vector<Shader> shaders_;  // by handle >> 1, entry 0 unused
  uint32_t renderStates_[RENDER_STATE_COUNT];
  uint32_t stageStates_[TEXTURE_STAGES][STAGE_STATE_COUNT];
  float constants_[VP_CONSTANTS][4] = {};
  float transforms_[3][16] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                              {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                              {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  GfxViewport viewport_;
  GfxHandle stream_ = 0, indices_ = 0, textures_[TEXTURE_STAGES] = {};
  uint32_t stride_ = 0, baseVertex_ = 0;
  uint32_t currentShader_ = 0;
};

}  // namespace qov
