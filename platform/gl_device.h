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

  // Every operation of GfxApi (platform/gfx_api.h), overridden.
#include "platform/gfx_api_overrides.inc"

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
  // The rows of the last read-back, bottom first: kept, so that reading
  // every frame allocates nothing.
  std::vector<uint32_t> readRows_;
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
