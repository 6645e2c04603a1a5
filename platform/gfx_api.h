// The graphics device as the program's graphics code sees it: adapters and
// display modes, a device with a scene bracket, render and texture-stage
// states by number, buffers and textures with lock and unlock, render
// targets, transforms, vertex shader constants and vertex programs. The
// numbers the graphics code passes (states, formats, usages, flags) keep the
// values its design was written for, so that tables and files that hold them
// stay valid. Two backends: OpenGL 3.3 core (a window, or SDL's offscreen
// driver) and a recording device for tests.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qov {

// A device object (buffer, texture, surface); 0 for none.
using GfxHandle = uint32_t;

// ---- Render states -------------------------------------------------------
enum : uint32_t {
  RS_ZENABLE = 7,
  RS_FILLMODE = 8,
  RS_SHADEMODE = 9,
  RS_ZWRITEENABLE = 14,
  RS_ALPHATESTENABLE = 15,
  RS_LASTPIXEL = 16,
  RS_SRCBLEND = 19,
  RS_DESTBLEND = 20,
  RS_CULLMODE = 22,
  RS_ZFUNC = 23,
  RS_ALPHAREF = 24,
  RS_ALPHAFUNC = 25,
  RS_DITHERENABLE = 26,
  RS_ALPHABLENDENABLE = 27,
  RS_FOGENABLE = 28,
  RS_SPECULARENABLE = 29,
  RS_FOGCOLOR = 34,
  RS_FOGTABLEMODE = 35,
  RS_FOGSTART = 36,  // float bits
  RS_FOGEND = 37,    // float bits
  RS_FOGDENSITY = 38,
  RS_EDGEANTIALIAS = 40,
  RS_ZBIAS = 47,
  RS_STENCILENABLE = 52,
  RS_TEXTUREFACTOR = 60,
  RS_CLIPPING = 136,
  RS_LIGHTING = 137,
  RS_AMBIENT = 139,
  RS_FOGVERTEXMODE = 140,
  RS_COLORVERTEX = 141,
  RS_NORMALIZENORMALS = 143,
  RS_VERTEXBLEND = 151,
  RS_CLIPPLANEENABLE = 152,
  RS_INDEXEDVERTEXBLENDENABLE = 167,
  RS_COLORWRITEENABLE = 168,
  RS_BLENDOP = 171,
};
constexpr int RENDER_STATE_COUNT = 172;  // numbers 0..171

// ---- Texture-stage states ------------------------------------------------
enum : uint32_t {
  TSS_COLOROP = 1,
  TSS_COLORARG1 = 2,
  TSS_COLORARG2 = 3,
  TSS_ALPHAOP = 4,
  TSS_ALPHAARG1 = 5,
  TSS_ALPHAARG2 = 6,
  TSS_TEXCOORDINDEX = 11,
  TSS_ADDRESSU = 13,
  TSS_ADDRESSV = 14,
  TSS_BORDERCOLOR = 15,
  TSS_MAGFILTER = 16,
  TSS_MINFILTER = 17,
  TSS_MIPFILTER = 18,
  TSS_MIPMAPLODBIAS = 19,  // float bits
  TSS_MAXMIPLEVEL = 20,
  TSS_TEXTURETRANSFORMFLAGS = 24,
  TSS_ADDRESSW = 25,
  TSS_RESULTARG = 28,
};
constexpr int STAGE_STATE_COUNT = 29;  // numbers 0..28
constexpr int TEXTURE_STAGES = 8;

// Texture-stage operations and arguments.
enum : uint32_t {
  TOP_DISABLE = 1,
  TOP_SELECTARG1 = 2,
  TOP_SELECTARG2 = 3,
  TOP_MODULATE = 4,
  TOP_MODULATE2X = 5,
  TOP_MODULATE4X = 6,
  TOP_ADD = 7,
  TOP_ADDSIGNED = 8,
  TOP_SUBTRACT = 10,
  TOP_BLENDDIFFUSEALPHA = 12,
  TOP_BLENDTEXTUREALPHA = 13,
};
enum : uint32_t {
  TA_DIFFUSE = 0,
  TA_CURRENT = 1,
  TA_TEXTURE = 2,
  TA_TFACTOR = 3,
  TA_SPECULAR = 4,
  TA_SELECTMASK = 0x0F,
  TA_COMPLEMENT = 0x10,
  TA_ALPHAREPLICATE = 0x20,
};

// Blend factors, comparisons, culling, fill, fog, filters, addressing.
enum : uint32_t {
  BLEND_ZERO = 1,
  BLEND_ONE = 2,
  BLEND_SRCCOLOR = 3,
  BLEND_INVSRCCOLOR = 4,
  BLEND_SRCALPHA = 5,
  BLEND_INVSRCALPHA = 6,
  BLEND_DESTALPHA = 7,
  BLEND_INVDESTALPHA = 8,
  BLEND_DESTCOLOR = 9,
  BLEND_INVDESTCOLOR = 10,
};
enum : uint32_t {
  CMP_NEVER = 1,
  CMP_LESS = 2,
  CMP_EQUAL = 3,
  CMP_LESSEQUAL = 4,
  CMP_GREATER = 5,
  CMP_NOTEQUAL = 6,
  CMP_GREATEREQUAL = 7,
  CMP_ALWAYS = 8,
};
enum : uint32_t { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };
enum : uint32_t { FILL_POINT = 1, FILL_WIREFRAME = 2, FILL_SOLID = 3 };
enum : uint32_t { FOG_NONE = 0, FOG_EXP = 1, FOG_EXP2 = 2, FOG_LINEAR = 3 };
enum : uint32_t { TEXF_NONE = 0, TEXF_POINT = 1, TEXF_LINEAR = 2 };
enum : uint32_t { TADDRESS_WRAP = 1, TADDRESS_MIRROR = 2, TADDRESS_CLAMP = 3, TADDRESS_BORDER = 4 };
// Texture coordinate flags: four coordinates, divided by the last one.
enum : uint32_t { TTFF_DISABLE = 0, TTFF_COUNT4 = 4, TTFF_PROJECTED = 256 };

// ---- Formats -------------------------------------------------------------
enum : int32_t {
  FMT_UNKNOWN = 0,
  FMT_R8G8B8 = 20,
  FMT_A8R8G8B8 = 21,
  FMT_X8R8G8B8 = 22,
  FMT_R5G6B5 = 23,
  FMT_X1R5G5B5 = 24,
  FMT_A1R5G5B5 = 25,
  FMT_A4R4G4B4 = 26,
  FMT_D16_LOCKABLE = 70,
  FMT_D32 = 71,
  FMT_D15S1 = 73,
  FMT_D24S8 = 75,
  FMT_D24X8 = 77,
  FMT_D24X4S4 = 79,
  FMT_D16 = 80,
  FMT_INDEX16 = 101,
  FMT_INDEX32 = 102,
  FMT_DXT1 = 0x31545844,  // "DXT1"
  FMT_DXT3 = 0x33545844,  // "DXT3"
};

// Usage, pools, lock flags, clear flags, transforms, primitives.
enum : uint32_t {
  USAGE_RENDERTARGET = 0x001,
  USAGE_DEPTHSTENCIL = 0x002,
  USAGE_WRITEONLY = 0x008,
  USAGE_SOFTWAREPROCESSING = 0x010,
  USAGE_DYNAMIC = 0x200,
};
enum : int { POOL_DEFAULT = 0, POOL_MANAGED = 1, POOL_SYSTEMMEM = 2 };
enum : int { RTYPE_SURFACE = 1, RTYPE_TEXTURE = 3 };
enum : uint32_t { LOCK_READONLY = 0x0010, LOCK_NOOVERWRITE = 0x1000, LOCK_DISCARD = 0x2000 };
enum : uint32_t { CLEAR_TARGET = 1, CLEAR_ZBUFFER = 2, CLEAR_STENCIL = 4 };
enum : uint32_t { TS_VIEW = 2, TS_PROJECTION = 3, TS_WORLD = 256 };
enum : int { PT_POINTLIST = 1, PT_LINELIST = 2, PT_LINESTRIP = 3, PT_TRIANGLELIST = 4, PT_TRIANGLESTRIP = 5, PT_TRIANGLEFAN = 6 };

// Flexible vertex format bits.
enum : uint32_t {
  FVF_XYZ = 0x002,
  FVF_XYZRHW = 0x004,
  FVF_NORMAL = 0x010,
  FVF_DIFFUSE = 0x040,
  FVF_SPECULAR = 0x080,
  FVF_TEXCOUNT_MASK = 0xF00,
  FVF_TEXCOUNT_SHIFT = 8,
};

// Device creation behaviour.
enum : uint32_t { CREATE_SOFTWARE_VERTEXPROCESSING = 0x20, CREATE_MIXED_VERTEXPROCESSING = 0x80 };
enum : uint32_t { PRESENTFLAG_LOCKABLE_BACKBUFFER = 1 };
enum : int { SWAPEFFECT_DISCARD = 1 };
enum : int { PRESENT_INTERVAL_DEFAULT = 0, PRESENT_INTERVAL_ONE = 1, PRESENT_INTERVAL_IMMEDIATE = int(0x80000000u) };

// Results.
enum : int32_t {
  GFX_OK = 0,
  GFXERR_DEVICELOST = int32_t(0x88760868u),
  GFXERR_DEVICENOTRESET = int32_t(0x88760869u),
  GFXERR_INVALIDCALL = int32_t(0x8876086Cu),
  GFXERR_OUTOFVIDEOMEMORY = int32_t(0x8876017Cu),
  GFXERR_NOTAVAILABLE = int32_t(0x8876086Au),
  GFXERR_OUTOFMEMORY = int32_t(0x8007000Eu),
  GFXERR_INVALIDDATA = int32_t(0x88760B59u),
};

// Vertex shader declaration tokens: stream 0, then one register each.
enum : uint32_t { DECL_END = 0xFFFFFFFFu };
enum : uint32_t { DECL_FLOAT2 = 1, DECL_FLOAT3 = 2, DECL_FLOAT4 = 3, DECL_COLOUR = 4 };
// One register of a declaration: (register << 8) | type; a stream token is
// 0x10000000 | stream.
constexpr uint32_t DECL_STREAM = 0x10000000u;
constexpr uint32_t DeclRegister(int reg, uint32_t type) { return (uint32_t(reg) << 8) | type; }

// A vertex shader handle has bit 0 set; a flexible vertex format never
// does, so one number names either.
constexpr bool IsShaderHandle(uint32_t value) { return (value & 1) != 0; }

struct GfxMode {
  int width = 0, height = 0;  // pixels
  int refresh = 0;            // Hz, 0 the adapter's default
  int32_t format = FMT_UNKNOWN;
};

struct GfxAdapterIdentifier {
  char driver[512] = {};
  char description[512] = {};
  uint32_t vendorId = 0, deviceId = 0;
};

struct GfxCaps {
  bool canRenderWindowed = false;
  uint32_t vertexShaderVersion = 0;  // (major << 8) | minor
  bool hardwareTransformAndLight = false;
  int maxTextureWidth = 0, maxTextureHeight = 0;  // pixels
  bool sourceBlendDestColour = false;
  bool destBlendSourceColour = false;
  bool textureClamp = false;
  bool modulate2x = false;
  int maxSimultaneousTextures = 0;
  bool dynamicTextures = false;
  bool textureBorder = false;  // addressing can give a border colour outside 0..1
};

struct GfxPresentParameters {
  int backBufferWidth = 0, backBufferHeight = 0;  // pixels
  int32_t backBufferFormat = FMT_UNKNOWN;
  int backBufferCount = 0;
  int multiSample = 0;
  int swapEffect = 0;
  void* window = nullptr;
  int windowed = 0;
  int autoDepthStencil = 0;
  int32_t depthStencilFormat = FMT_UNKNOWN;
  uint32_t flags = 0;
  int refreshRate = 0;  // Hz
  int presentationInterval = PRESENT_INTERVAL_DEFAULT;
};

struct GfxViewport {
  int x = 0, y = 0, width = 0, height = 0;  // pixels
  float minZ = 0.0f, maxZ = 1.0f;
};

struct GfxLockedRect {
  uint8_t* bits = nullptr;
  int pitch = 0;  // bytes per row (per row of 4 x 4 blocks for DXT)
};

struct VertexProgram;

class GfxApi {
 public:
  virtual ~GfxApi() = default;

  // Adapters and what they can do.
  virtual int AdapterCount() = 0;
  virtual bool AdapterIdentifier(int adapter, GfxAdapterIdentifier* out) = 0;
  virtual bool DesktopMode(int adapter, GfxMode* out) = 0;
  virtual int ModeCount(int adapter) = 0;
  virtual bool Mode(int adapter, int index, GfxMode* out) = 0;
  virtual bool DeviceCaps(int adapter, GfxCaps* out) = 0;
  virtual bool CheckDeviceType(int adapter, int32_t displayFormat, int32_t backBufferFormat, bool windowed) = 0;
  virtual bool CheckDeviceFormat(int adapter, int32_t adapterFormat, uint32_t usage, int resourceType,
                                 int32_t format) = 0;
  virtual bool CheckDepthStencilMatch(int adapter, int32_t adapterFormat, int32_t renderTargetFormat,
                                      int32_t depthFormat) = 0;

  // The device. Results are GFX_OK or a GFXERR code.
  virtual int32_t CreateDevice(int adapter, void* window, uint32_t behaviour, const GfxPresentParameters& p) = 0;
  // Every default-pool object must be released first, or the Reset fails.
  virtual int32_t Reset(const GfxPresentParameters& p) = 0;
  virtual int32_t TestCooperativeLevel() = 0;
  virtual void ReleaseDevice() = 0;
  virtual int32_t BeginScene() = 0;
  virtual int32_t EndScene() = 0;
  virtual int32_t Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) = 0;
  virtual int32_t Present() = 0;

  virtual void SetRenderState(uint32_t state, uint32_t value) = 0;
  virtual uint32_t GetRenderState(uint32_t state) = 0;
  virtual void SetTextureStageState(int stage, uint32_t state, uint32_t value) = 0;
  virtual uint32_t GetTextureStageState(int stage, uint32_t state) = 0;
  virtual void SetTransform(uint32_t kind, const float matrix[16]) = 0;
  virtual void SetViewport(const GfxViewport& viewport) = 0;
  virtual void SetVertexShaderConstant(int reg, const float* values, int count) = 0;

  // Buffers.
  virtual GfxHandle CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, int pool) = 0;
  virtual GfxHandle CreateIndexBuffer(uint32_t bytes, uint32_t usage, int32_t format, int pool) = 0;
  virtual uint8_t* LockBuffer(GfxHandle buffer, uint32_t offset, uint32_t bytes, uint32_t flags) = 0;
  virtual void UnlockBuffer(GfxHandle buffer) = 0;

  // Textures (six faces for a cube) and surfaces.
  virtual GfxHandle CreateTexture(int width, int height, int levels, uint32_t usage, int32_t format, int pool,
                                  bool cube) = 0;
  virtual int TextureLevelCount(GfxHandle texture) = 0;
  virtual bool LockTexture(GfxHandle texture, int face, int level, GfxLockedRect* out) = 0;
  virtual void UnlockTexture(GfxHandle texture, int face, int level) = 0;
  // A reference to a level's surface, released with Release.
  virtual GfxHandle TextureSurface(GfxHandle texture, int level) = 0;
  virtual GfxHandle BackBuffer() = 0;
  virtual GfxHandle DepthStencilSurface() = 0;
  virtual GfxHandle CreateDepthStencilSurface(int width, int height, int32_t format) = 0;
  virtual GfxHandle CreateRenderTarget(int width, int height, int32_t format, bool lockable) = 0;
  virtual int32_t SetRenderTarget(GfxHandle colour, GfxHandle depth) = 0;
  virtual void Release(GfxHandle object) = 0;

  // Drawing.
  virtual void SetTexture(int stage, GfxHandle texture) = 0;
  virtual void SetStreamSource(GfxHandle buffer, uint32_t stride) = 0;
  virtual void SetIndices(GfxHandle buffer, uint32_t baseVertex) = 0;
  virtual int32_t DrawIndexedPrimitive(int type, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                                       uint32_t primitiveCount) = 0;

  // Vertex programs. The declaration ends with DECL_END; the handle has bit
  // 0 set. SetVertexShader takes a handle or a flexible vertex format.
  virtual int32_t CreateVertexShader(const uint32_t* declaration, const VertexProgram& program,
                                     uint32_t* handle) = 0;
  virtual void DeleteVertexShader(uint32_t handle) = 0;
  virtual void SetVertexShader(uint32_t handleOrFvf) = 0;

  // The last presented picture as 0xAARRGGBB rows, top row first (screen
  // tests); false when the device cannot read it back.
  virtual bool ReadBackBuffer(std::vector<uint32_t>* pixels, int* width, int* height) = 0;
};

// Size in bytes of one level of a texture format (DXT in 4 x 4 blocks).
uint32_t TextureLevelBytes(int32_t format, int width, int height);
// Bytes per row of a level (per row of blocks for DXT).
int TextureLevelPitch(int32_t format, int width);
// The vertex shader declaration of a flexible vertex format: position in
// v0, normal in v3, diffuse in v5, specular in v6, texture pairs from v8,
// in memory order.
std::vector<uint32_t> FvfDeclaration(uint32_t fvf);
uint32_t DeclarationTypeBytes(uint32_t type);

// The OpenGL backend: SDL windows (the offscreen driver when there is no
// display) with an OpenGL 3.3 core context.
std::unique_ptr<GfxApi> CreateOpenGlApi();
// Lets the OpenGL library go (when video stops at the end of the run).
void ReleaseOpenGlLibrary();

}  // namespace qov
