/*
 * Keeps a graphics device in memory: objects, states and shader constants are stored in public
 * members, and many calls are also written to a text log. Buffers, textures and surfaces go
 * through Add, which gives out the handle that later locks, bindings and releases look up in the
 * object map. DrawIndexedPrimitive copies the bindings and states in force into a Draw record, so
 * setters have to come before the draw they are meant for. CreateDevice and Reset store the
 * present parameters from which the back buffer surfaces take their size, and Reset is refused
 * until the default-pool objects have been released.
 */
#include "platform/gfx_recording.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace qov {

uint32_t DefaultRenderState(uint32_t state) {
  switch (state) {
    case RS_ZENABLE: return 1;
    case RS_FILLMODE: return FILL_SOLID;
    case RS_SHADEMODE: return 2;  // Gouraud
    case RS_ZWRITEENABLE: return 1;
    case RS_LASTPIXEL: return 1;
    case RS_SRCBLEND: return BLEND_ONE;
    case RS_DESTBLEND: return BLEND_ZERO;
    case RS_CULLMODE: return CULL_CCW;
    case RS_ZFUNC: return CMP_LESSEQUAL;
    case RS_ALPHAFUNC: return CMP_ALWAYS;
    // Render states are 32-bit integers while this value is a float, so the bits of 1.0
    // (0x3F800000) are returned, not the integer 1.
    case RS_FOGDENSITY: {
      float one = 1.0f;
      uint32_t bits;
      memcpy(&bits, &one, 4);
      return bits;
    }
    case RS_FOGEND: {
      float one = 1.0f;
      uint32_t bits;
      memcpy(&bits, &one, 4);
      return bits;
    }
    case RS_TEXTUREFACTOR: return 0xFFFFFFFFu;
    case RS_CLIPPING: return 1;
    case RS_LIGHTING: return 1;
    case RS_COLORVERTEX: return 1;
    case RS_COLORWRITEENABLE: return 0xF;
    case RS_BLENDOP: return 1;  // add
    default: return 0;
  }
}

// Only stage 0 starts with its operations on. Each stage reads the coordinate set of its own
// number, so stage 2 starts with set 2.
uint32_t DefaultStageState(int stage, uint32_t state) {
  switch (state) {
    case TSS_COLOROP: return stage == 0 ? TOP_MODULATE : TOP_DISABLE;
    case TSS_ALPHAOP: return stage == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
    case TSS_COLORARG1:
    case TSS_ALPHAARG1: return TA_TEXTURE;
    case TSS_COLORARG2:
    case TSS_ALPHAARG2: return TA_CURRENT;
    case TSS_TEXCOORDINDEX: return static_cast<uint32_t>(stage);
    case TSS_ADDRESSU:
    case TSS_ADDRESSV:
    case TSS_ADDRESSW: return TADDRESS_WRAP;
    case TSS_MAGFILTER:
    case TSS_MINFILTER: return TEXF_POINT;
    case TSS_RESULTARG: return TA_CURRENT;
    default: return 0;
  }
}

// Sets up one adapter with six modes, three sizes in each of two formats, then fills both state
// arrays. They have no initialisers in the class, so reading a state before it is set depends on
// these loops.
RecordingGfxApi::RecordingGfxApi() {
  Adapter a;
  snprintf(a.identifier.description, sizeof a.identifier.description, "Recording adapter");
  snprintf(a.identifier.driver, sizeof a.identifier.driver, "recording");
  a.desktop = {1024, 768, 60, FMT_X8R8G8B8};
  for (int32_t format : {FMT_R5G6B5, FMT_X8R8G8B8}) {
    for (auto size : {std::pair{640, 480}, std::pair{800, 600}, std::pair{1024, 768}}) {
      a.modes.push_back({size.first, size.second, 60, format});
    }
  }
  a.caps.canRenderWindowed = true;
  a.caps.vertexShaderVersion = 0x101;
  a.caps.hardwareTransformAndLight = true;
  a.caps.maxTextureWidth = a.caps.maxTextureHeight = 4096;
  a.caps.sourceBlendDestColour = a.caps.destBlendSourceColour = a.caps.textureClamp = a.caps.modulate2x = true;
  a.caps.maxSimultaneousTextures = 4;
  a.caps.dynamicTextures = true;
  a.caps.textureBorder = true;
  a.displayFormats = {FMT_R5G6B5, FMT_X8R8G8B8};
  a.depthFormats = {FMT_D16, FMT_D24X8, FMT_D24S8, FMT_D32};
  adapters.push_back(a);
  for (int s = 0; s < RENDER_STATE_COUNT; ++s) renderStates[s] = DefaultRenderState(static_cast<uint32_t>(s));
  for (int t = 0; t < TEXTURE_STAGES; ++t) {
    for (int s = 0; s < STAGE_STATE_COUNT; ++s) stageStates[t][s] = DefaultStageState(t, static_cast<uint32_t>(s));
  }
}

// Formats nothing when recording is off. Text beyond 255 characters is cut by vsnprintf, so a long
// entry loses its end but cannot overrun the buffer.
void RecordingGfxApi::Log(const char* format, ...) {
  if (!recordCalls) return;
  char text[256];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  calls.emplace_back(text);
}

// rfind from position 0 matches only at the start of the text. The prefix "Reset" therefore counts
// "Reset 800x600", "Reset refused" and "Reset failed" together; a longer prefix tells them apart.
int RecordingGfxApi::Count(const std::string& prefix) const {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                        [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

// Empties the two logs only. Objects, states, bindings and the reset count carry on, so a test can
// set things up, clear, and then look at the calls of one step.
void RecordingGfxApi::ClearCalls() {
  calls.clear();
  draws.clear();
}

// Surfaces count as well: a handle from BackBuffer or TextureSurface is included until it is
// released.
int RecordingGfxApi::LiveObjects(int pool) const {
  return static_cast<int>(
      std::count_if(objects.begin(), objects.end(), [&](const auto& o) { return o.second.pool == pool; }));
}

// Returns false, with the registers untouched, when the value last set is not a shader handle or
// its index lies past the list. Handle 5 selects entry 2. The program reads the constants stored
// by SetVertexShaderConstant.
bool RecordingGfxApi::RunShader(VpRegisters* registers) const {
  if (!IsShaderHandle(currentShader)) return false;
  size_t index = currentShader >> 1;
  if (index >= shaders.size()) return false;
  RunVertexProgram(shaders[index], constants, registers);
  return true;
}

// The pointer leads into the public vector, so it must not be kept across a change to adapters.
const RecordingGfxApi::Adapter* RecordingGfxApi::AdapterAt(int adapter) const {
  if (adapter < 0 || adapter >= static_cast<int>(adapters.size())) return nullptr;
  return &adapters[static_cast<size_t>(adapter)];
}

// Numbers count up from 1 and are not handed out again after a release. That leaves 0 free to mean
// no object, and a handle kept too long finds nothing in the map.
GfxHandle RecordingGfxApi::Add(Object object) {
  GfxHandle h = nextHandle++;
  objects[h] = std::move(object);
  return h;
}

int RecordingGfxApi::AdapterCount() { return static_cast<int>(adapters.size()); }

bool RecordingGfxApi::AdapterIdentifier(int adapter, GfxAdapterIdentifier* out) {
  const Adapter* a = AdapterAt(adapter);
  if (!a) return false;
  *out = a->identifier;
  return true;
}

bool RecordingGfxApi::DesktopMode(int adapter, GfxMode* out) {
  const Adapter* a = AdapterAt(adapter);
  if (!a) return false;
  *out = a->desktop;
  return true;
}

int RecordingGfxApi::ModeCount(int adapter) {
  const Adapter* a = AdapterAt(adapter);
  return a ? static_cast<int>(a->modes.size()) : 0;
}

bool RecordingGfxApi::Mode(int adapter, int index, GfxMode* out) {
  const Adapter* a = AdapterAt(adapter);
  if (!a || index < 0 || index >= static_cast<int>(a->modes.size())) return false;
  *out = a->modes[static_cast<size_t>(index)];
  return true;
}

bool RecordingGfxApi::DeviceCaps(int adapter, GfxCaps* out) {
  const Adapter* a = AdapterAt(adapter);
  if (!a) return false;
  *out = a->caps;
  return true;
}

bool RecordingGfxApi::CheckDeviceType(int adapter, int32_t displayFormat, int32_t, bool) {
  const Adapter* a = AdapterAt(adapter);
  return a && std::find(a->displayFormats.begin(), a->displayFormats.end(), displayFormat) != a->displayFormats.end();
}

bool RecordingGfxApi::CheckDeviceFormat(int adapter, int32_t, uint32_t usage, int, int32_t format) {
  const Adapter* a = AdapterAt(adapter);
  if (!a) return false;
  // Depth requests are answered from the adapter's own list. Of the other formats only the two DXT
  // ones can be turned down, through compressedTextures.
  if (usage & USAGE_DEPTHSTENCIL) {
    return std::find(a->depthFormats.begin(), a->depthFormats.end(), format) != a->depthFormats.end();
  }
  if (format == FMT_DXT1 || format == FMT_DXT3) return a->compressedTextures;
  return true;
}

bool RecordingGfxApi::CheckDepthStencilMatch(int adapter, int32_t, int32_t, int32_t depthFormat) {
  const Adapter* a = AdapterAt(adapter);
  return a && std::find(a->depthFormats.begin(), a->depthFormats.end(), depthFormat) != a->depthFormats.end();
}

int32_t RecordingGfxApi::CreateDevice(int adapter, void*, uint32_t behaviour, const GfxPresentParameters& p) {
  // Logged before the checks, so a refused creation shows in the log too. The parameters are kept
  // only on success.
  Log("CreateDevice %d 0x%x %dx%d", adapter, behaviour, p.backBufferWidth, p.backBufferHeight);
  if (failCreateDevice || !AdapterAt(adapter)) return GFXERR_NOTAVAILABLE;
  deviceExists = true;
  present = p;
  return GFX_OK;
}

int32_t RecordingGfxApi::Reset(const GfxPresentParameters& p) {
  // Counted before the checks, so refused and failed attempts are included.
  ++resets;
  // A real device refuses a Reset while any default-pool object lives.
  if (LiveObjects(POOL_DEFAULT) > 0) {
    // A refusal does not use up one of the injected failures. The level is left at not-reset, so
    // Present reports a loss until a later Reset gets through.
    Log("Reset refused");
    cooperativeLevel = GFXERR_DEVICENOTRESET;
    return GFXERR_INVALIDCALL;
  }
  // With failResets at 2, two calls end here and the third succeeds, provided no default-pool
  // object is alive.
  if (failResets > 0) {
    --failResets;
    Log("Reset failed");
    cooperativeLevel = GFXERR_DEVICENOTRESET;
    return GFXERR_DEVICELOST;
  }
  Log("Reset %dx%d", p.backBufferWidth, p.backBufferHeight);
  present = p;
  cooperativeLevel = GFX_OK;
  // A scene left open when the device was lost ends here; otherwise the next BeginScene would be
  // refused.
  sceneOpen = false;
  return GFX_OK;
}

int32_t RecordingGfxApi::TestCooperativeLevel() { return cooperativeLevel; }

// Only the flag is cleared. The objects stay in the map, so LiveObjects can still show what was
// not released.
void RecordingGfxApi::ReleaseDevice() {
  Log("ReleaseDevice");
  deviceExists = false;
}

// Scenes do not nest: a second BeginScene without an EndScene between them is logged but returns
// an error, and so does an EndScene with no scene open.
int32_t RecordingGfxApi::BeginScene() {
  Log("BeginScene");
  if (sceneOpen) return GFXERR_INVALIDCALL;
  sceneOpen = true;
  return GFX_OK;
}

int32_t RecordingGfxApi::EndScene() {
  Log("EndScene");
  if (!sceneOpen) return GFXERR_INVALIDCALL;
  sceneOpen = false;
  return GFX_OK;
}

int32_t RecordingGfxApi::Clear(uint32_t flags, uint32_t colour, float z, uint32_t) {
  Log("Clear %u 0x%08x %g", flags, colour, static_cast<double>(z));
  return GFX_OK;
}

// Any level other than GFX_OK is reported as a loss, not-reset included. TestCooperativeLevel
// gives the exact level.
int32_t RecordingGfxApi::Present() {
  Log("Present");
  return cooperativeLevel == GFX_OK ? GFX_OK : GFXERR_DEVICELOST;
}

// A state number past the array is logged but not stored, and GetRenderState answers 0 for it.
void RecordingGfxApi::SetRenderState(uint32_t state, uint32_t value) {
  Log("SetRenderState %u %u", state, value);
  if (state < RENDER_STATE_COUNT) renderStates[state] = value;
}

uint32_t RecordingGfxApi::GetRenderState(uint32_t state) {
  return state < RENDER_STATE_COUNT ? renderStates[state] : 0;
}

void RecordingGfxApi::SetTextureStageState(int stage, uint32_t state, uint32_t value) {
  Log("SetTextureStageState %d %u %u", stage, state, value);
  if (stage >= 0 && stage < TEXTURE_STAGES && state < STAGE_STATE_COUNT) stageStates[stage][state] = value;
}

uint32_t RecordingGfxApi::GetTextureStageState(int stage, uint32_t state) {
  if (stage < 0 || stage >= TEXTURE_STAGES || state >= STAGE_STATE_COUNT) return 0;
  return stageStates[stage][state];
}

void RecordingGfxApi::SetTransform(uint32_t kind, const float matrix[16]) {
  Log("SetTransform %u", kind);
  // The slots are world, view and projection in that order; DrawIndexedPrimitive relies on the
  // view being slot 1. Other kinds are logged and dropped.
  int slot = kind == TS_WORLD ? 0 : kind == TS_VIEW ? 1 : kind == TS_PROJECTION ? 2 : -1;
  if (slot >= 0) memcpy(transforms[slot], matrix, sizeof transforms[slot]);
}

void RecordingGfxApi::SetViewport(const GfxViewport& v) {
  Log("SetViewport %d %d %d %d", v.x, v.y, v.width, v.height);
  viewport = v;
}

void RecordingGfxApi::SetVertexShaderConstant(int reg, const float* values, int count) {
  Log("SetVertexShaderConstant %d %d", reg, count);
  for (int i = 0; i < count; ++i) {
    // Registers outside the table are skipped one at a time while the source keeps its step. With
    // reg -1 and count 3, registers 0 and 1 receive the second and third group of four floats.
    if (reg + i < 0 || reg + i >= VP_CONSTANTS) continue;
    memcpy(constants[reg + i], values + 4 * i, sizeof constants[0]);
  }
}

// Returns 0, the handle of no object, on an injected failure or a size of zero, and neither case
// is logged. The bytes start as zeros in the single data entry that LockBuffer reads.
GfxHandle RecordingGfxApi::CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, int pool) {
  if (failCreateBuffers || bytes == 0) return 0;
  Object o;
  o.kind = Object::VERTEX_BUFFER;
  o.pool = pool;
  o.usage = usage;
  o.fvf = fvf;
  o.data.assign(1, std::vector<uint8_t>(bytes));
  GfxHandle h = Add(std::move(o));
  Log("CreateVertexBuffer %u %u 0x%x %d -> %u", bytes, usage, fvf, pool, h);
  return h;
}

GfxHandle RecordingGfxApi::CreateIndexBuffer(uint32_t bytes, uint32_t usage, int32_t format, int pool) {
  if (failCreateBuffers || bytes == 0) return 0;
  Object o;
  o.kind = Object::INDEX_BUFFER;
  o.pool = pool;
  o.usage = usage;
  o.format = format;
  o.data.assign(1, std::vector<uint8_t>(bytes));
  GfxHandle h = Add(std::move(o));
  Log("CreateIndexBuffer %u %u %d %d -> %u", bytes, usage, format, pool, h);
  return h;
}

uint8_t* RecordingGfxApi::LockBuffer(GfxHandle buffer, uint32_t offset, uint32_t bytes, uint32_t flags) {
  Log("LockBuffer %u %u %u 0x%x", buffer, offset, bytes, flags);
  auto it = objects.find(buffer);
  if (it == objects.end() || it->second.kind == Object::TEXTURE) return nullptr;
  std::vector<uint8_t>& data = it->second.data[0];
  // The offset is checked first so that the subtraction cannot wrap. In a 100-byte buffer an
  // offset of 60 leaves 40, so 41 bytes are refused. Adding offset and size instead could overflow
  // 32 bits and let a bad range through.
  if (offset > data.size() || bytes > data.size() - offset) return nullptr;
  return data.data() + offset;
}

// There is nothing to upload, as the lock gave out a pointer to the stored bytes themselves.
void RecordingGfxApi::UnlockBuffer(GfxHandle buffer) { Log("UnlockBuffer %u", buffer); }

GfxHandle RecordingGfxApi::CreateTexture(int width, int height, int levels, uint32_t usage, int32_t format, int pool,
                                        bool cube) {
  if (failCreateTextures || width <= 0 || height <= 0) return 0;
  // Zero or fewer levels asks for the full chain down to 1x1, counted from the longer side: 256x64
  // gives 9 levels.
  if (levels <= 0) {
    levels = 1;
    for (int s = std::max(width, height); s > 1; s /= 2) ++levels;
  }
  Object o;
  o.kind = Object::TEXTURE;
  o.pool = pool;
  o.usage = usage;
  o.format = format;
  o.width = width;
  o.height = height;
  o.levels = levels;
  o.cube = cube;
  // Levels are stored face after face, which is the order LockTexture counts on when it computes
  // face * levels + level. In a cube with 3 levels, face 2 level 1 is entry 7. The shorter side
  // stays at 1 once it gets there.
  for (int face = 0; face < (cube ? 6 : 1); ++face) {
    for (int level = 0; level < levels; ++level) {
      o.data.emplace_back(TextureLevelBytes(format, std::max(width >> level, 1), std::max(height >> level, 1)));
    }
  }
  GfxHandle h = Add(std::move(o));
  Log("CreateTexture %dx%d %d %u %d %d -> %u", width, height, levels, usage, format, pool, h);
  return h;
}

int RecordingGfxApi::TextureLevelCount(GfxHandle texture) {
  auto it = objects.find(texture);
  return it == objects.end() || it->second.kind != Object::TEXTURE ? 0 : it->second.levels;
}

// The pointer leads into the texture's own storage and is good until the texture is released. For
// DXT formats the pitch is that of a row of blocks, so a DXT1 level 8 wide has a pitch of 16.
bool RecordingGfxApi::LockTexture(GfxHandle texture, int face, int level, GfxLockedRect* out) {
  auto it = objects.find(texture);
  if (it == objects.end() || it->second.kind != Object::TEXTURE) return false;
  Object& o = it->second;
  if (face < 0 || face >= (o.cube ? 6 : 1) || level < 0 || level >= o.levels) return false;
  out->bits = o.data[static_cast<size_t>(face * o.levels + level)].data();
  out->pitch = TextureLevelPitch(o.format, std::max(o.width >> level, 1));
  return true;
}

void RecordingGfxApi::UnlockTexture(GfxHandle, int, int) {}

// Each call adds a new object with its own handle, which has to be released apart from the
// texture. It takes over the texture's pool, so the surface of a default-pool texture holds up
// Reset by itself.
GfxHandle RecordingGfxApi::TextureSurface(GfxHandle texture, int level) {
  auto it = objects.find(texture);
  if (it == objects.end() || it->second.kind != Object::TEXTURE || level >= it->second.levels) return 0;
  Object s;
  s.kind = Object::SURFACE;
  s.pool = it->second.pool;
  s.of = texture;
  s.width = std::max(it->second.width >> level, 1);
  s.height = std::max(it->second.height >> level, 1);
  s.format = it->second.format;
  return Add(std::move(s));
}

// Every call makes another default-pool surface, so the handle has to be released before Reset can
// succeed.
GfxHandle RecordingGfxApi::BackBuffer() {
  if (!deviceExists) return 0;
  Object s;
  s.kind = Object::SURFACE;
  s.pool = POOL_DEFAULT;
  s.width = present.backBufferWidth;
  s.height = present.backBufferHeight;
  s.format = present.backBufferFormat;
  return Add(std::move(s));
}

GfxHandle RecordingGfxApi::DepthStencilSurface() {
  // Without an automatic depth buffer in the present parameters there is no surface to give, and 0
  // is returned.
  if (!deviceExists || !present.autoDepthStencil) return 0;
  Object s;
  s.kind = Object::DEPTH_SURFACE;
  s.pool = POOL_DEFAULT;
  s.width = present.backBufferWidth;
  s.height = present.backBufferHeight;
  s.format = present.depthStencilFormat;
  return Add(std::move(s));
}

GfxHandle RecordingGfxApi::CreateDepthStencilSurface(int width, int height, int32_t format) {
  // The failCreateTextures switch covers depth surfaces and render targets too.
  if (failCreateTextures || width <= 0 || height <= 0) return 0;
  Object s;
  s.kind = Object::DEPTH_SURFACE;
  s.pool = POOL_DEFAULT;
  s.width = width;
  s.height = height;
  s.format = format;
  GfxHandle h = Add(std::move(s));
  Log("CreateDepthStencilSurface %d %d -> %u", width, height, h);
  return h;
}

GfxHandle RecordingGfxApi::CreateRenderTarget(int width, int height, int32_t format, bool) {
  if (failCreateTextures || width <= 0 || height <= 0) return 0;
  Object s;
  s.kind = Object::SURFACE;
  s.pool = POOL_DEFAULT;
  s.width = width;
  s.height = height;
  s.format = format;
  GfxHandle h = Add(std::move(s));
  Log("CreateRenderTarget %d %d -> %u", width, height, h);
  return h;
}

// Only the colour surface has to be live; the depth handle is logged and not kept. After a refusal
// the former target stays in force.
int32_t RecordingGfxApi::SetRenderTarget(GfxHandle colour, GfxHandle depth) {
  Log("SetRenderTarget %u %u", colour, depth);
  if (!objects.count(colour)) return GFXERR_INVALIDCALL;
  target = colour;
  // For a back buffer or a plain render target this is 0. For a texture's level surface it is the
  // texture, so a draw can be traced to the texture it goes into.
  targetTexture = objects[colour].of;
  return GFX_OK;
}

void RecordingGfxApi::Release(GfxHandle object) {
  Log("Release %u", object);
  objects.erase(object);
  // Stages still holding the released handle are emptied, so later draws do not list a dead
  // texture.
  for (GfxHandle& t : textures) {
    if (t == object) t = 0;
  }
}

void RecordingGfxApi::SetTexture(int stage, GfxHandle texture) {
  Log("SetTexture %d %u", stage, texture);
  if (stage >= 0 && stage < TEXTURE_STAGES) textures[stage] = texture;
}

void RecordingGfxApi::SetStreamSource(GfxHandle buffer, uint32_t s) {
  Log("SetStreamSource %u %u", buffer, s);
  stream = buffer;
  stride = s;
}

void RecordingGfxApi::SetIndices(GfxHandle buffer, uint32_t base) {
  Log("SetIndices %u %u", buffer, base);
  indices = buffer;
  baseVertex = base;
}

int32_t RecordingGfxApi::DrawIndexedPrimitive(int type, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                                              uint32_t primitiveCount) {
  Log("DrawIndexedPrimitive %d %u %u %u %u", type, minIndex, vertexCount, startIndex, primitiveCount);
  // The record is a copy of what is in force now; states and bindings changed later leave it as it
  // is.
  Draw d;
  d.type = type;
  d.minIndex = minIndex;
  d.vertexCount = vertexCount;
  d.startIndex = startIndex;
  d.primitiveCount = primitiveCount;
  d.stream = stream;
  d.indices = indices;
  d.texture0 = textures[0];
  d.target = target;
  d.stride = stride;
  d.baseVertex = baseVertex;
  d.shader = currentShader;
  d.texture1 = textures[1];
  d.targetTexture = targetTexture;
  d.alphaBlend = renderStates[RS_ALPHABLENDENABLE];
  d.srcBlend = renderStates[RS_SRCBLEND];
  d.destBlend = renderStates[RS_DESTBLEND];
  d.zFunc = renderStates[RS_ZFUNC];
  d.zEnable = renderStates[RS_ZENABLE];
  d.zWrite = renderStates[RS_ZWRITEENABLE];
  d.cullMode = renderStates[RS_CULLMODE];
  std::copy(transforms[1], transforms[1] + 16, d.view);
  if (keepDrawData && recordCalls) {
    auto v = objects.find(stream);
    if (v != objects.end() && !v->second.data.empty()) {
      const std::vector<uint8_t>& bytes = v->second.data[0];
      // The start is computed in size_t and held to the buffer's end, so a base vertex past the
      // end gives an empty copy instead of a bad iterator. Base 10 with stride 32 starts at byte
      // 320.
      const size_t from = std::min<size_t>(bytes.size(), size_t{baseVertex} * stride);
      d.vertexData.assign(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end());
    }
    auto i = objects.find(indices);
    if (i != objects.end() && !i->second.data.empty()) {
      const std::vector<uint8_t>& bytes = i->second.data[0];
      const size_t first = size_t{startIndex} * 2, count = size_t{primitiveCount} * 3;
      for (size_t k = 0; k < count && first + 2 * k + 1 < bytes.size(); ++k) {
        // Indices are put together low byte first: bytes 0x34 and 0x12 give 0x1234. The loop bound
        // needs both bytes to be present, so a short buffer ends the copy early.
        d.indexData.push_back(static_cast<uint16_t>(bytes[first + 2 * k] | bytes[first + 2 * k + 1] << 8));
      }
    }
  }
  if (recordCalls) draws.push_back(d);
  return GFX_OK;
}

int32_t RecordingGfxApi::CreateVertexShader(const uint32_t*, const VertexProgram& program, uint32_t* handle) {
  if (failCreateShaders) {
    Log("CreateVertexShader failed");
    return GFXERR_OUTOFVIDEOMEMORY;
  }
  if (shaders.empty()) shaders.emplace_back();  // handle 1 is never given out
  *handle = static_cast<uint32_t>(shaders.size() << 1) | 1u;
  // The handle was made from the list size before this push, so handle >> 1 is the index of this
  // program. The first shader gets 3 and the second 5.
  shaders.push_back(program);
  Log("CreateVertexShader -> %u", *handle);
  return GFX_OK;
}

// The program stays in the list, because taking it out would move later entries away from the
// indexes held in their handles.
void RecordingGfxApi::DeleteVertexShader(uint32_t handle) {
  Log("DeleteVertexShader %u", handle);
  if (currentShader == handle) currentShader = 0;
}

// One slot holds either a shader handle or a vertex format code; RunShader asks IsShaderHandle
// which of them it has.
void RecordingGfxApi::SetVertexShader(uint32_t handleOrFvf) {
  Log("SetVertexShader %u", handleOrFvf);
  currentShader = handleOrFvf;
}

// No picture exists here, so the call reports failure and leaves the outputs alone.
bool RecordingGfxApi::ReadBackBuffer(std::vector<uint32_t>*, int*, int*) { return false; }

}  // namespace qov
