// The OpenGL 3.3 core backend of the graphics device. Buffers and managed
// textures keep a copy in memory (locks write there, unlocks upload), the
// back buffer is a framebuffer of the size the present parameters ask for
// (shown scaled in the window at Present, and read back for screen tests),
// and the fixed-function stages become generated programs cached by state.
#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "platform/gfx_api.h"
#include "platform/gl_device.h"
#include "platform/gl_functions.h"
#include "platform/gl_programs.h"
#include "platform/gfx_recording.h"
#include "platform/window.h"

namespace qov {

namespace {

// Unpacks the colour into red, green, blue, alpha, the order ClearColor takes. 0xFF800000 becomes
// about 0.5, 0, 0, 1.
void Colour4(uint32_t argb, float out[4]) {
  out[0] = float((argb >> 16) & 0xFF) / 255.0f;
  out[1] = float((argb >> 8) & 0xFF) / 255.0f;
  out[2] = float(argb & 0xFF) / 255.0f;
  out[3] = float(argb >> 24) / 255.0f;
}

// The driver libraries the context brought in stay loaded for the rest of
// the run: some drivers do not free what they made when they are unloaded,
// and a driver loaded afresh for every device costs its start-up each time.
int PinDriverLibrary(dl_phdr_info* info, size_t, void*) {
  const char* name = info->dlpi_name;
  // The main program is listed with an empty name and has nothing to pin. Returning 0 lets the
  // walk go on to the next library; any other value would end it.
  if (!name || !*name) return 0;
  static const char* const DRIVERS[] = {"_dri.so", "libGLX_mesa", "libEGL_mesa", "libglapi", "libLLVM", "libgallium"};
  for (const char* d : DRIVERS) {
    // RTLD_NOLOAD opens the library only if it is already in the process, and RTLD_NODELETE then
    // marks it to stay there.
    if (strstr(name, d)) dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
  return 0;
}

// The common 4:3 and wide sizes, offered when the display reports no mode
// of its own (SDL's offscreen driver): any size can be rendered there.
constexpr int STANDARD_SIZES[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}, {1920, 1080}};

}  // namespace

// The states get their fresh-device values without a context, so they can be read and set before
// CreateDevice.
GlGfxApi::GlGfxApi() {
  for (int s = 0; s < RENDER_STATE_COUNT; ++s) renderStates_[s] = DefaultRenderState(uint32_t(s));
  for (int t = 0; t < TEXTURE_STAGES; ++t) {
    for (int s = 0; s < STAGE_STATE_COUNT; ++s) stageStates_[t][s] = DefaultStageState(t, uint32_t(s));
  }
}

GlGfxApi::~GlGfxApi() { ReleaseDevice(); }

// The list is built anew from SDL on each call. An index from ModeCount fits Mode only while the
// display reports the same modes.
std::vector<GfxMode> GlGfxApi::Modes(int adapter) const {
  std::vector<GfxMode> modes;
  // SDL gives a negative number on failure, which skips the loop and leads to the standard sizes.
  int n = SDL_GetNumDisplayModes(adapter);
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(adapter, i, &m) != 0 || m.w < 640 || m.h < 480) continue;
    // Every size in a 16-bit and a 32-bit format: the picture is drawn in
    // 32 bits either way, and the settings name 16-bit modes.
    modes.push_back({m.w, m.h, m.refresh_rate, FMT_R5G6B5});
    modes.push_back({m.w, m.h, m.refresh_rate, FMT_X8R8G8B8});
  }
  // Also reached when every reported mode is smaller than 640x480. The six sizes in two formats
  // make 12 entries.
  if (modes.empty()) {
    for (const auto& size : STANDARD_SIZES) {
      modes.push_back({size[0], size[1], 60, FMT_R5G6B5});
      modes.push_back({size[0], size[1], 60, FMT_X8R8G8B8});
    }
  }
  return modes;
}

// SDL reports an error as a negative number, which counts as no adapters here.
int GlGfxApi::AdapterCount() { return std::max(SDL_GetNumVideoDisplays(), 0); }

bool GlGfxApi::AdapterIdentifier(int adapter, GfxAdapterIdentifier* out) {
  if (adapter < 0 || adapter >= AdapterCount()) return false;
  *out = GfxAdapterIdentifier();
  const char* name = SDL_GetDisplayName(adapter);
  snprintf(out->description, sizeof out->description, "OpenGL on %s", name ? name : "display");
  const char* driver = SDL_GetCurrentVideoDriver();
  snprintf(out->driver, sizeof out->driver, "%s", driver ? driver : "");
  return true;
}

bool GlGfxApi::DesktopMode(int adapter, GfxMode* out) {
  SDL_DisplayMode m;
  if (SDL_GetDesktopDisplayMode(adapter, &m) != 0) return false;
  *out = {m.w, m.h, m.refresh_rate, FMT_X8R8G8B8};
  if (m.w <= 0 || m.h <= 0) *out = {1024, 768, 60, FMT_X8R8G8B8};
  return true;
}

int GlGfxApi::ModeCount(int adapter) { return static_cast<int>(Modes(adapter).size()); }

bool GlGfxApi::Mode(int adapter, int index, GfxMode* out) {
  std::vector<GfxMode> modes = Modes(adapter);
  if (index < 0 || index >= static_cast<int>(modes.size())) return false;
  *out = modes[size_t(index)];
  return true;
}

bool GlGfxApi::DeviceCaps(int adapter, GfxCaps* out) {
  if (adapter < 0 || adapter >= AdapterCount()) return false;
  *out = GfxCaps();
  out->canRenderWindowed = true;
  out->vertexShaderVersion = 0x101;
  out->hardwareTransformAndLight = true;
  // MakeContext takes this limit from the driver; before that the member's starting value is
  // reported.
  out->maxTextureWidth = out->maxTextureHeight = maxTextureSize_;
  out->sourceBlendDestColour = out->destBlendSourceColour = out->textureClamp = out->modulate2x = true;
  out->maxSimultaneousTextures = GL_STAGES;
  out->dynamicTextures = true;
  out->textureBorder = true;
  return true;
}

bool GlGfxApi::CheckDeviceType(int adapter, int32_t displayFormat, int32_t, bool) {
  return adapter >= 0 && adapter < AdapterCount() && (displayFormat == FMT_R5G6B5 || displayFormat == FMT_X8R8G8B8);
}

// Before there is a context the driver cannot be asked, so DXT formats are reported as available.
// Once the device exists the answer follows s3tc_, so it can turn from yes to no.
bool GlGfxApi::CheckDeviceFormat(int, int32_t, uint32_t usage, int, int32_t format) {
  if (usage & USAGE_DEPTHSTENCIL) {
    return format == FMT_D16 || format == FMT_D24X8 || format == FMT_D24S8 || format == FMT_D32;
  }
  // Compressed textures work either way (they are unpacked when the driver
  // cannot take them), but they are offered only where the driver can.
  if (format == FMT_DXT1 || format == FMT_DXT3) return !context_ || s3tc_;
  switch (format) {
    case FMT_R5G6B5:
    case FMT_A1R5G5B5:
    case FMT_X1R5G5B5:
    case FMT_A4R4G4B4:
    case FMT_A8R8G8B8:
    case FMT_X8R8G8B8: return true;
    default: return false;
  }
}

bool GlGfxApi::CheckDepthStencilMatch(int adapter, int32_t adapterFormat, int32_t, int32_t depthFormat) {
  return CheckDeviceFormat(adapter, adapterFormat, USAGE_DEPTHSTENCIL, RTYPE_SURFACE, depthFormat);
}

bool GlGfxApi::MakeContext(void* window) {
  // SDL reads these attributes when it creates the window and the context, so they have to be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  window_ = static_cast<SDL_Window*>(window);
  if (!window_) {
    // A device without a window of the program's (tests, screenshots)
    // draws into a hidden one of its own.
    ownWindow_ = SDL_CreateWindow("qov", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    window_ = ownWindow_;
  }
  if (!window_) return false;
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) return false;
  SDL_GL_MakeCurrent(window_, context_);
  // This has to follow the context's creation, which is what brings the driver libraries into the
  // process.
  dl_iterate_phdr(PinDriverLibrary, nullptr);
  if (!gl.Load()) return false;
  GLint extensions = 0;
  // A core profile has no single extension string, so the names are read one by one.
  gl.GetIntegerv(GL_NUM_EXTENSIONS, &extensions);
  for (GLint i = 0; i < extensions; ++i) {
    const char* e = reinterpret_cast<const char*>(gl.GetStringi(GL_EXTENSIONS, GLuint(i)));
    if (e && strcmp(e, "GL_EXT_texture_compression_s3tc") == 0) s3tc_ = true;
  }
  GLint size = 0;
  gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  // A driver limit of 16384 is held to 4096, while one of 2048 is used as it is.
  if (size > 0) maxTextureSize_ = std::min(size, 4096);
  // A core profile needs a vertex array object bound for drawing, so one is made and bound here.
  gl.GenVertexArrays(1, &vao_);
  gl.BindVertexArray(vao_);
  gl.GenSamplers(GL_STAGES, samplers_);
  // With the default alignment of 4, OpenGL would expect padded rows. A 16-bit row 3 pixels wide
  // is 6 bytes here, not 8.
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
  return true;
}

// Serves both CreateDevice and Reset, so the former buffer is dropped first. Sizes below 1 are
// raised to 1, as the present parameters may hold zero.
bool GlGfxApi::MakeBackBuffer(int width, int height) {
  DropBackBuffer();
  backWidth_ = std::max(width, 1);
  backHeight_ = std::max(height, 1);
  gl.GenRenderbuffers(1, &backColour_);
  gl.BindRenderbuffer(GL_RENDERBUFFER, backColour_);
  gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, backWidth_, backHeight_);
  gl.GenRenderbuffers(1, &backDepth_);
  gl.BindRenderbuffer(GL_RENDERBUFFER, backDepth_);
  gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, backWidth_, backHeight_);
  gl.GenFramebuffers(1, &backFbo_);
  gl.BindFramebuffer(GL_FRAMEBUFFER, backFbo_);
  gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, backColour_);
  // Depth and stencil share one renderbuffer, hence the combined attachment point. Its format is
  // fixed, whatever depth format was asked for.
  gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, backDepth_);
  bool ok = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // The new buffer becomes the target at once, because the target until now may have been the
  // framebuffer just deleted.
  targetFbo_ = backFbo_;
  targetWidth_ = backWidth_;
  targetHeight_ = backHeight_;
  flipped_ = false;
  return ok;
}

void GlGfxApi::DropBackBuffer() {
  if (backFbo_) gl.DeleteFramebuffers(1, &backFbo_);
  if (backColour_) gl.DeleteRenderbuffers(1, &backColour_);
  if (backDepth_) gl.DeleteRenderbuffers(1, &backDepth_);
  // Cleared names make a second call harmless, as each deletion is tested first.
  backFbo_ = backColour_ = backDepth_ = 0;
}

int32_t GlGfxApi::CreateDevice(int adapter, void* window, uint32_t, const GfxPresentParameters& p) {
  // One device at a time: ReleaseDevice has to come before another CreateDevice.
  if (context_) return GFXERR_INVALIDCALL;
  if (adapter < 0 || adapter >= AdapterCount()) return GFXERR_INVALIDCALL;
  if (!MakeContext(window)) {
    ReleaseDevice();
    return GFXERR_NOTAVAILABLE;
  }
  present_ = p;
  if (!MakeBackBuffer(p.backBufferWidth, p.backBufferHeight)) {
    ReleaseDevice();
    return GFXERR_NOTAVAILABLE;
  }
  // The interval belongs to the current context, so it is set after MakeContext. Anything but
  // PRESENT_INTERVAL_ONE presents without waiting.
  SDL_GL_SetSwapInterval(p.presentationInterval == PRESENT_INTERVAL_ONE ? 1 : 0);
  return GFX_OK;
}

int32_t GlGfxApi::Reset(const GfxPresentParameters& p) {
  if (!context_) return GFXERR_INVALIDCALL;
  // Checked before anything changes, so a refused Reset leaves the back buffer and the present
  // parameters as they were.
  for (const auto& [handle, o] : objects_) {
    if (o.pool == POOL_DEFAULT) return GFXERR_INVALIDCALL;
  }
  present_ = p;
  if (!MakeBackBuffer(p.backBufferWidth, p.backBufferHeight)) return GFXERR_DEVICELOST;
  SDL_GL_SetSwapInterval(p.presentationInterval == PRESENT_INTERVAL_ONE ? 1 : 0);
  return GFX_OK;
}

int32_t GlGfxApi::TestCooperativeLevel() { return context_ ? GFX_OK : GFXERR_DEVICELOST; }

// Objects, framebuffers and programs go while the context still exists, since deleting them needs
// it. The context goes before the window it was made for. A window passed in by the caller is only
// forgotten, not destroyed. The destructor can call this again after a release, as the pointers
// are null by then.
void GlGfxApi::ReleaseDevice() {
  if (context_) {
    for (auto& [handle, o] : objects_) DeleteObject(o);
    objects_.clear();
    for (auto& [key, fbo] : fbos_) gl.DeleteFramebuffers(1, &fbo);
    fbos_.clear();
    for (auto& [key, program] : programs_) gl.DeleteProgram(program.id);
    programs_.clear();
    DropBackBuffer();
    gl.DeleteSamplers(GL_STAGES, samplers_);
    gl.DeleteVertexArrays(1, &vao_);
    SDL_GL_DeleteContext(context_);
  }
  context_ = nullptr;
  if (ownWindow_) SDL_DestroyWindow(ownWindow_);
  ownWindow_ = nullptr;
  window_ = nullptr;
  shaders_.clear();
}

// OpenGL has no scenes to open or close, so these two only check for a device. Unlike the
// recording device they accept nested calls.
int32_t GlGfxApi::BeginScene() { return context_ ? GFX_OK : GFXERR_INVALIDCALL; }
int32_t GlGfxApi::EndScene() { return context_ ? GFX_OK : GFXERR_INVALIDCALL; }

int32_t GlGfxApi::Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) {
  if (!context_) return GFXERR_INVALIDCALL;
  gl.BindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
  // Clearing covers the viewport, as the device's own clear does.
  gl.Enable(GL_SCISSOR_TEST);
  ApplyViewport();
  // The scissor box needs the same turn of rows as the viewport. On a target 480 high, a viewport
  // at y 100 with height 200 starts 180 rows from the bottom.
  gl.Scissor(viewport_.x, flipped_ ? viewport_.y : targetHeight_ - viewport_.y - viewport_.height, viewport_.width,
             viewport_.height);
  GLbitfield mask = 0;
  if (flags & CLEAR_TARGET) {
    float c[4];
    Colour4(colour, c);
    // OpenGL's clear obeys the write masks, so a mask left by an earlier draw would keep old
    // colours in place. The depth mask below is opened for the same reason.
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.ClearColor(c[0], c[1], c[2], c[3]);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & CLEAR_ZBUFFER) {
    gl.DepthMask(GL_TRUE);
    gl.ClearDepth(z);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & CLEAR_STENCIL) {
    gl.ClearStencil(GLint(stencil));
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  gl.Clear(mask);
  gl.Disable(GL_SCISSOR_TEST);
  return GFX_OK;
}

int32_t GlGfxApi::Present() {
  if (!context_) return GFXERR_DEVICELOST;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  // The device's own hidden window gets no copy and no swap; the picture stays in the back buffer.
  // A drawable with no area is skipped too.
  if (w > 0 && h > 0 && window_ != ownWindow_) {
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, backFbo_);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The picture is stretched to the whole window, so 640x480 shown in 1920x1080 does not keep
    // its shape. Linear filtering is allowed because only colour is copied.
    gl.BlitFramebuffer(0, 0, backWidth_, backHeight_, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    SDL_GL_SwapWindow(window_);
  }
  // GL_FRAMEBUFFER sets the read and the draw binding together, which undoes both bindings made
  // for the copy.
  gl.BindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
  return GFX_OK;
}

// Only stored, with no OpenGL call made here. Numbers past the array are ignored, and reading them
// gives 0.
void GlGfxApi::SetRenderState(uint32_t state, uint32_t value) {
  if (state < RENDER_STATE_COUNT) renderStates_[state] = value;
}

uint32_t GlGfxApi::GetRenderState(uint32_t state) { return state < RENDER_STATE_COUNT ? renderStates_[state] : 0; }

void GlGfxApi::SetTextureStageState(int stage, uint32_t state, uint32_t value) {
  if (stage >= 0 && stage < TEXTURE_STAGES && state < STAGE_STATE_COUNT) stageStates_[stage][state] = value;
}

uint32_t GlGfxApi::GetTextureStageState(int stage, uint32_t state) {
  if (stage < 0 || stage >= TEXTURE_STAGES || state >= STAGE_STATE_COUNT) return 0;
  return stageStates_[stage][state];
}

void GlGfxApi::SetTransform(uint32_t kind, const float matrix[16]) {
  int slot = kind == TS_WORLD ? 0 : kind == TS_VIEW ? 1 : kind == TS_PROJECTION ? 2 : -1;
  if (slot >= 0) memcpy(transforms_[slot], matrix, sizeof transforms_[slot]);
}

// Kept with rows counted from the top. ApplyViewport turns them when it runs, because the result
// depends on the height and flip of the target in force then.
void GlGfxApi::SetViewport(const GfxViewport& v) { viewport_ = v; }

void GlGfxApi::ApplyViewport() {
  // The device counts rows from the top; OpenGL from the bottom, except in
  // a flipped texture target whose rows already run top first.
  int y = flipped_ ? viewport_.y : targetHeight_ - viewport_.y - viewport_.height;
  gl.Viewport(viewport_.x, y, viewport_.width, viewport_.height);
}

void GlGfxApi::SetVertexShaderConstant(int reg, const float* values, int count) {
  for (int i = 0; i < count; ++i) {
    // Each register is tested by itself, so a range that runs past the table still stores the part
    // that fits.
    if (reg + i >= 0 && reg + i < VP_CONSTANTS) memcpy(constants_[reg + i], values + 4 * i, sizeof constants_[0]);
  }
}

}  // namespace qov
