// The OpenGL backend's objects and drawing: buffers, textures, surfaces
// and render targets, vertex programs, and one draw call with the states
// in force.
#include <SDL.h>
#include <squish.h>

#include <algorithm>
#include <cstring>

#include "platform/gl_device.h"
#include "platform/gl_functions.h"
#include "platform/gl_programs.h"
#include "platform/window.h"

namespace qov {

namespace {

// Fills the internal format, transfer format and type for one texture format, and returns false
// for a format the table does not hold. *compressed stays 0 except for the DXT formats. On failure
// the other three outputs are left unwritten, so a caller must test the result before using them.
bool GlFormatOf(int32_t f, GLint* internal, GLenum* format, GLenum* type, GLenum* compressed) {
  *compressed = 0;
  switch (f) {
    case FMT_R5G6B5: *internal = GL_RGB8, *format = GL_RGB, *type = GL_UNSIGNED_SHORT_5_6_5; return true;
    case FMT_A1R5G5B5: *internal = GL_RGB5_A1, *format = GL_BGRA, *type = GL_UNSIGNED_SHORT_1_5_5_5_REV; return true;
    case FMT_X1R5G5B5: *internal = GL_RGB5, *format = GL_BGRA, *type = GL_UNSIGNED_SHORT_1_5_5_5_REV; return true;
    case FMT_A4R4G4B4: *internal = GL_RGBA4, *format = GL_BGRA, *type = GL_UNSIGNED_SHORT_4_4_4_4_REV; return true;
    // GL_BGRA with a _REV type reads each pixel as one native integer with alpha in the top bits,
    // so 0xFF102030 gives alpha FF, red 10, green 20 and blue 30 without any swizzling on the CPU.
    case FMT_A8R8G8B8: *internal = GL_RGBA8, *format = GL_BGRA, *type = GL_UNSIGNED_INT_8_8_8_8_REV; return true;
    case FMT_X8R8G8B8: *internal = GL_RGB8, *format = GL_BGRA, *type = GL_UNSIGNED_INT_8_8_8_8_REV; return true;
    // For the block formats the first three values describe the unpacked RGBA image, which
    // UploadLevel uses when the driver cannot take the blocks themselves.
    case FMT_DXT1:
    case FMT_DXT3:
      *internal = GL_RGBA8, *format = GL_RGBA, *type = GL_UNSIGNED_BYTE;
      *compressed = f == FMT_DXT1 ? GL_COMPRESSED_RGBA_DXT1 : GL_COMPRESSED_RGBA_DXT3;
      return true;
    default: return false;
  }
}

// The six cube face targets are consecutive enum values, so face 3 is
// GL_TEXTURE_CUBE_MAP_POSITIVE_X + 3, the negative Y face. The face is ignored for a plain
// texture.
GLenum FaceTarget(bool cube, int face) { return cube ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : GL_TEXTURE_2D; }

// Mip sides halve and round down but stop at 1. A 256x64 texture at level 7 is 2x1, since 64 >> 7
// is 0 and is raised to 1.
int LevelSide(int side, int level) { return std::max(side >> level, 1); }

// The state value is the table index, so the order of the entries matters: 5 gives GL_SRC_ALPHA
// and 6 gives GL_ONE_MINUS_SRC_ALPHA. A value past the end falls back to GL_ONE instead of reading
// outside the table.
GLenum Blend(uint32_t b) {
  static const GLenum TABLE[] = {GL_ONE,       GL_ZERO,      GL_ONE,       GL_SRC_COLOR,
                                 GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                 GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR};
  return b < sizeof TABLE / sizeof TABLE[0] ? TABLE[b] : GL_ONE;
}

// Indexed by the state value like Blend: 2 is GL_LESS, 4 is GL_LEQUAL. Slot 0 and values past the
// end let everything pass.
GLenum Compare(uint32_t c) {
  static const GLenum TABLE[] = {GL_ALWAYS, GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                 GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return c < sizeof TABLE / sizeof TABLE[0] ? TABLE[c] : GL_ALWAYS;
}

// OpenGL packs the filter within a level and the filter between levels into one enum, so the two
// states are combined here. With TEXF_NONE for mip only the base level is sampled, whatever levels
// the texture has.
GLint MinFilter(uint32_t min, uint32_t mip) {
  bool linear = min == TEXF_LINEAR;
  if (mip == TEXF_NONE) return linear ? GL_LINEAR : GL_NEAREST;
  if (mip == TEXF_LINEAR) return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
}

GLint Address(uint32_t a) {
  switch (a) {
    case TADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case TADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case TADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

// Splits 0xAARRGGBB into red, green, blue, alpha from 0 to 1. For example 0x80FF0000 becomes 1, 0,
// 0 and 128/255, about 0.502.
void Colour(uint32_t argb, float out[4]) {
  out[0] = float((argb >> 16) & 0xFF) / 255.0f;
  out[1] = float((argb >> 8) & 0xFF) / 255.0f;
  out[2] = float(argb & 0xFF) / 255.0f;
  out[3] = float(argb >> 24) / 255.0f;
}

// Some states carry a float's bit pattern in an integer slot, so 0x3F800000 has to come out as
// 1.0. The copy keeps the bits, where a cast would convert the number.
float Float(uint32_t bits) {
  float f;
  memcpy(&f, &bits, 4);
  return f;
}

// Returns 0 when compiling fails, which no real shader name ever is. The log and the source go to
// SDL_Log, and the failed shader is deleted here so the caller has nothing to clean up. On success
// the caller owns the shader.
GLuint Compile(GLenum kind, const std::string& text) {
  GLuint s = gl.CreateShader(kind);
  const char* source = text.c_str();
  gl.ShaderSource(s, 1, &source, nullptr);
  gl.CompileShader(s);
  GLint ok = 0;
  gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    gl.GetShaderInfoLog(s, sizeof log, nullptr, log);
    SDL_Log("shader: %s\n%s", log, source);
    gl.DeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

// Handles come from a rising counter and are not taken back on release, so a stale handle finds
// nothing rather than a newer object.
GfxHandle GlGfxApi::Add(Object o) {
  GfxHandle h = nextHandle_++;
  objects_[h] = std::move(o);
  return h;
}

// Checks the kind as well as the handle, so passing a texture where a buffer is expected gives
// null just like an unknown handle. Callers rely on this one null test for both cases.
GlGfxApi::Object* GlGfxApi::Find(GfxHandle h, Kind kind) {
  auto it = objects_.find(h);
  return it == objects_.end() || it->second.kind != kind ? nullptr : &it->second;
}

// Deletes whichever GL names the object owns and zeroes them, so a second call does nothing.
// Surfaces of a texture or of the back buffer hold no names of their own, so for them nothing in
// GL is deleted.
void GlGfxApi::DeleteObject(Object& o) {
  if (o.buffer) gl.DeleteBuffers(1, &o.buffer);
  if (o.texture) gl.DeleteTextures(1, &o.texture);
  if (o.renderbuffer) gl.DeleteRenderbuffers(1, &o.renderbuffer);
  o.buffer = o.texture = o.renderbuffer = 0;
}

// Vertex and index buffers share one kind of object. A vertex buffer is marked FMT_UNKNOWN, and
// the vertex format argument is not kept, because the layout comes from the declaration at draw
// time.
GfxHandle GlGfxApi::CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t, int pool) {
  return CreateIndexBuffer(bytes, usage, FMT_UNKNOWN, pool);
}

GfxHandle GlGfxApi::CreateIndexBuffer(uint32_t bytes, uint32_t usage, int32_t format, int pool) {
  if (!context_ || bytes == 0) return 0;
  Object o;
  o.kind = BUFFER;
  o.pool = pool;
  o.usage = usage;
  o.format = format;
  // This copy in main memory is what LockBuffer hands out. It starts as zeros, while the GL
  // storage below has undefined contents until an unlock uploads something.
  o.data.assign(bytes, 0);
  gl.GenBuffers(1, &o.buffer);
  // GL_ARRAY_BUFFER serves for index buffers too: the element array binding belongs to the bound
  // vertex array object, and using it here would change that object's state.
  gl.BindBuffer(GL_ARRAY_BUFFER, o.buffer);
  gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), nullptr, (usage & USAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  return Add(std::move(o));
}

// Gives a pointer into the main memory copy; nothing reaches GL until UnlockBuffer sends the range
// remembered here. The pointer stays good until the buffer is released, as the copy is never
// resized after creation.
uint8_t* GlGfxApi::LockBuffer(GfxHandle h, uint32_t offset, uint32_t bytes, uint32_t flags) {
  Object* o = Find(h, BUFFER);
  // The offset is tested first so that the unsigned subtraction cannot wrap. In a 100 byte buffer,
  // offset 90 with 20 bytes fails because only 10 are left.
  if (!o || offset > o->data.size() || bytes > o->data.size() - offset) return nullptr;
  o->locked = true;
  o->lockOffset = offset;
  o->lockBytes = bytes;
  o->discard = (flags & LOCK_DISCARD) != 0;
  return o->data.data() + offset;
}

// Uploads what the matching lock covered. Without a lock in force it returns at once, so a stray
// or repeated unlock costs nothing.
void GlGfxApi::UnlockBuffer(GfxHandle h) {
  Object* o = Find(h, BUFFER);
  if (!o || !o->locked) return;
  o->locked = false;
  gl.BindBuffer(GL_ARRAY_BUFFER, o->buffer);
  // A discarding lock lets the driver hand out fresh memory instead of
  // waiting for draws that still read the old contents.
  if (o->discard) gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(o->data.size()), nullptr, GL_DYNAMIC_DRAW);
  if (o->discard) {
    // The reallocation above dropped the whole GL store, so the whole copy is sent again and not
    // just the locked range; otherwise the bytes outside the range would be undefined.
    gl.BufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(o->data.size()), o->data.data());
  } else if (o->lockBytes) {
    gl.BufferSubData(GL_ARRAY_BUFFER, o->lockOffset, o->lockBytes, o->data.data() + o->lockOffset);
  }
}

// Creates the GL texture with storage for every face and level, along with a main memory copy of
// each level for LockTexture. Returns 0 for a bad size, a side above the driver's limit or an
// unknown format.
GfxHandle GlGfxApi::CreateTexture(int width, int height, int levels, uint32_t usage, int32_t format, int pool,
                                  bool cube) {
  GLint internal;
  GLenum glFormat, type, compressed;
  if (!context_ || width <= 0 || height <= 0 || width > maxTextureSize_ || height > maxTextureSize_ ||
      !GlFormatOf(format, &internal, &glFormat, &type, &compressed)) {
    return 0;
  }
  // Counts the full mip chain down to 1x1 from the longer side: 256x64 halves eight times, so it
  // has 9 levels.
  int most = 1;
  for (int s = std::max(width, height); s > 1; s /= 2) ++most;
  Object o;
  o.kind = TEXTURE;
  o.pool = pool;
  o.usage = usage;
  o.format = format;
  o.width = width;
  o.height = height;
  // Zero or fewer levels asks for the full chain, and a larger request is cut to it, since levels
  // beyond 1x1 do not exist.
  o.levels = levels <= 0 ? most : std::min(levels, most);
  o.cube = cube;
  gl.GenTextures(1, &o.texture);
  GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(target, o.texture);
  gl.TexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
  // Without this limit GL expects levels down to 1x1, and a texture with a shorter chain would
  // count as incomplete when sampled with a mipmap filter.
  gl.TexParameteri(target, GL_TEXTURE_MAX_LEVEL, o.levels - 1);
  for (int face = 0; face < (cube ? 6 : 1); ++face) {
    for (int level = 0; level < o.levels; ++level) {
      int w = LevelSide(width, level), h = LevelSide(height, level);
      // Levels are stored face by face, so a level is found at face * levels + level. With 3
      // levels, face 2 level 1 is entry 7. LockTexture and UploadLevel depend on this order.
      o.levelData.emplace_back(TextureLevelBytes(format, w, h), 0);
      // Storage for every level now, so that the texture is complete
      // before the program fills it.
      gl.TexImage2D(FaceTarget(cube, face), level, internal, w, h, 0, glFormat == GL_RGBA ? GL_RGBA : glFormat,
                    compressed ? GL_UNSIGNED_BYTE : type, nullptr);
    }
  }
  textures_[0] = 0;
  return Add(std::move(o));
}

int GlGfxApi::TextureLevelCount(GfxHandle h) {
  Object* o = Find(h, TEXTURE);
  return o ? o->levels : 0;
}

// Hands out the main memory copy of one level, with the pitch for that level's width. The contents
// are what was last written there, since nothing is read back from GL. On failure *out is
// untouched.
bool GlGfxApi::LockTexture(GfxHandle h, int face, int level, GfxLockedRect* out) {
  Object* o = Find(h, TEXTURE);
  if (!o || face < 0 || face >= (o->cube ? 6 : 1) || level < 0 || level >= o->levels) return false;
  out->bits = o->levelData[size_t(face * o->levels + level)].data();
  out->pitch = TextureLevelPitch(o->format, LevelSide(o->width, level));
  return true;
}

// Sends the whole level to GL. It repeats the range checks of LockTexture because UploadLevel
// indexes levelData without any.
void GlGfxApi::UnlockTexture(GfxHandle h, int face, int level) {
  Object* o = Find(h, TEXTURE);
  if (!o || face < 0 || face >= (o->cube ? 6 : 1) || level < 0 || level >= o->levels) return;
  UploadLevel(*o, face, level);
}

// Replaces one level's image from its main memory copy. Block formats go up as they are if the
// driver takes them and are unpacked to RGBA otherwise. The caller must have checked face and
// level.
void GlGfxApi::UploadLevel(Object& o, int face, int level) {
  GLint internal = GL_RGBA8;
  GLenum format = GL_RGBA, type = GL_UNSIGNED_BYTE, compressed = 0;
  // Textures are made only in formats the table knows.
  if (!GlFormatOf(o.format, &internal, &format, &type, &compressed)) return;
  int w = LevelSide(o.width, level), h = LevelSide(o.height, level);
  const std::vector<uint8_t>& data = o.levelData[size_t(face * o.levels + level)];
  GLenum target = o.cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(target, o.texture);
  textures_[0] = 0;
  if (compressed && s3tc_) {
    gl.CompressedTexImage2D(FaceTarget(o.cube, face), level, compressed, w, h, 0, GLsizei(data.size()), data.data());
  } else if (compressed) {
    // No decoder in the driver: unpack the blocks here.
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    // The unpacked image has exactly w * h pixels of four bytes, even where a side is below 4 and
    // the block covers more than the level shows.
    squish::DecompressImage(rgba.data(), w, h, data.data(), o.format == FMT_DXT1 ? squish::kDxt1 : squish::kDxt3);
    gl.TexImage2D(FaceTarget(o.cube, face), level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  } else {
    gl.TexImage2D(FaceTarget(o.cube, face), level, internal, w, h, 0, format, type, data.data());
  }
}

// Makes a surface that refers to one level of a texture by handle and owns no GL object. Each call
// adds a new object with its own handle, which has to be released separately from the texture.
GfxHandle GlGfxApi::TextureSurface(GfxHandle texture, int level) {
  Object* t = Find(texture, TEXTURE);
  if (!t || level < 0 || level >= t->levels) return 0;
  Object s;
  s.kind = SURFACE;
  s.pool = t->pool;
  s.of = texture;
  s.level = level;
  s.width = LevelSide(t->width, level);
  s.height = LevelSide(t->height, level);
  s.format = t->format;
  return Add(std::move(s));
}

// The surface just marks the window's buffer through its back flag, and SetRenderTarget turns that
// into backFbo_. The size is the one at the time of the call.
GfxHandle GlGfxApi::BackBuffer() {
  if (!context_) return 0;
  Object s;
  s.kind = SURFACE;
  s.pool = POOL_DEFAULT;
  s.back = true;
  s.width = backWidth_;
  s.height = backHeight_;
  return Add(std::move(s));
}

GfxHandle GlGfxApi::DepthStencilSurface() {
  if (!context_) return 0;
  Object s;
  s.kind = SURFACE;
  s.pool = POOL_DEFAULT;
  // With both flags set, this stands for the depth buffer that belongs to the back framebuffer.
  // SetRenderTarget does not attach it to other targets, as it has no renderbuffer to attach.
  s.back = s.depth = true;
  s.width = backWidth_;
  s.height = backHeight_;
  return Add(std::move(s));
}

// The requested format is ignored: storage is always 24 bit depth with 8 bit stencil, which suits
// the combined attachment point used in FramebufferFor.
GfxHandle GlGfxApi::CreateDepthStencilSurface(int width, int height, int32_t) {
  if (!context_ || width <= 0 || height <= 0) return 0;
  Object s;
  s.kind = SURFACE;
  s.pool = POOL_DEFAULT;
  s.depth = true;
  s.width = width;
  s.height = height;
  gl.GenRenderbuffers(1, &s.renderbuffer);
  gl.BindRenderbuffer(GL_RENDERBUFFER, s.renderbuffer);
  gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  return Add(std::move(s));
}

// The format is recorded on the surface, but the storage is RGBA8 whatever was asked for.
GfxHandle GlGfxApi::CreateRenderTarget(int width, int height, int32_t format, bool) {
  if (!context_ || width <= 0 || height <= 0) return 0;
  Object s;
  s.kind = SURFACE;
  s.pool = POOL_DEFAULT;
  s.format = format;
  s.width = width;
  s.height = height;
  gl.GenRenderbuffers(1, &s.renderbuffer);
  gl.BindRenderbuffer(GL_RENDERBUFFER, s.renderbuffer);
  gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  return Add(std::move(s));
}

// Finds or builds the framebuffer for one pair of colour and depth surfaces. Results are cached in
// fbos_, so switching back to an earlier pair creates nothing. Release removes the entries whose
// attachments go away.
GLuint GlGfxApi::FramebufferFor(const Object& colour, const Object* depth) {
  // A texture level is keyed as handle * 16 + level, so level 2 of texture 5 is 82, and dividing
  // by 16 gives the texture back. Four bits are enough while a level stays below 16.
  GfxHandle colourKey = colour.of ? colour.of * 16 + GfxHandle(colour.level) : 0;
  GLuint colourBuffer = colour.renderbuffer;
  GfxHandle depthKey = depth ? depth->renderbuffer : 0;
  // Renderbuffers get the top bit to keep them apart from texture keys: renderbuffer 7 becomes
  // 0x80000007. Release tests the same bit, so both places must change together.
  auto key = std::make_pair(colourKey ? colourKey : 0x80000000u | colourBuffer, depthKey);
  auto it = fbos_.find(key);
  if (it != fbos_.end()) return it->second;
  GLuint fbo = 0;
  gl.GenFramebuffers(1, &fbo);
  gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
  if (colour.of) {
    const Object* t = Find(colour.of, TEXTURE);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t ? t->texture : 0, colour.level);
  } else {
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourBuffer);
  }
  if (depth && depth->renderbuffer) {
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth->renderbuffer);
  }
  fbos_[key] = fbo;
  return fbo;
}

// Chooses where later draws and ApplyStates render. An unknown handle or a depth surface as colour
// is refused and leaves the old target in force.
int32_t GlGfxApi::SetRenderTarget(GfxHandle colour, GfxHandle depth) {
  Object* c = Find(colour, SURFACE);
  if (!c || c->depth) return GFXERR_INVALIDCALL;
  if (c->back) {
    targetFbo_ = backFbo_;
    flipped_ = false;
  } else {
    // A missing depth surface is allowed and gives a framebuffer without depth. For the back
    // buffer the depth argument is not looked at, since backFbo_ is used as it stands.
    Object* d = Find(depth, SURFACE);
    targetFbo_ = FramebufferFor(*c, d && d->depth && !d->back ? d : nullptr);
    // Set for texture targets only. It drives the uFlip uniform and the reversed winding in
    // ApplyStates, and those two must agree or the wrong faces are culled.
    flipped_ = c->of != 0;
  }
  targetWidth_ = c->width;
  targetHeight_ = c->height;
  gl.BindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
  return GFX_OK;
}

// Frees an object together with the cached framebuffers that refer to it. Unknown handles are
// ignored.
void GlGfxApi::Release(GfxHandle h) {
  auto it = objects_.find(h);
  if (it == objects_.end()) return;
  Object& o = it->second;
  if (o.kind == TEXTURE) {
    // Framebuffers that draw into the texture go with it.
    for (auto f = fbos_.begin(); f != fbos_.end();) {
      if ((f->first.first & 0x80000000u) == 0 && f->first.first / 16 == h) {
        // If the framebuffer being deleted is the current target, drawing goes back to the back
        // buffer, so that targetFbo_ never names a deleted framebuffer.
        if (targetFbo_ == f->second) targetFbo_ = backFbo_;
        gl.DeleteFramebuffers(1, &f->second);
        f = fbos_.erase(f);
      } else {
        ++f;
      }
    }
    for (GfxHandle& t : textures_) {
      if (t == h) t = 0;
    }
  }
  if (o.kind == SURFACE && o.renderbuffer) {
    for (auto f = fbos_.begin(); f != fbos_.end();) {
      // A renderbuffer can be the depth half of a key or, with the top bit, the colour half, so
      // both are compared.
      if (f->first.second == o.renderbuffer || f->first.first == (0x80000000u | o.renderbuffer)) {
        if (targetFbo_ == f->second) targetFbo_ = backFbo_;
        gl.DeleteFramebuffers(1, &f->second);
        f = fbos_.erase(f);
      } else {
        ++f;
      }
    }
  }
  // The GL names must go before the map entry, because o refers into that entry and is gone after
  // the erase.
  DeleteObject(o);
  objects_.erase(it);
}

// Just stores the handle; ProgramFor and BindStages look it up at each draw. A stage out of range
// is ignored.
void GlGfxApi::SetTexture(int stage, GfxHandle texture) {
  if (stage >= 0 && stage < TEXTURE_STAGES) textures_[stage] = texture;
}

void GlGfxApi::SetStreamSource(GfxHandle buffer, uint32_t stride) {
  stream_ = buffer;
  stride_ = stride;
}

void GlGfxApi::SetIndices(GfxHandle buffer, uint32_t baseVertex) {
  indices_ = buffer;
  baseVertex_ = baseVertex;
}

// Stores the program with its declaration and translated text. Nothing is compiled here:
// ProgramFor does that at the first draw, when the fragment half is known as well.
int32_t GlGfxApi::CreateVertexShader(const uint32_t* declaration, const VertexProgram& program, uint32_t* handle) {
  if (!context_) return GFXERR_INVALIDCALL;
  Shader s;
  s.program = program;
  // Copies up to the end token, which is then added again, so that even a null declaration gives a
  // list that is properly ended.
  for (const uint32_t* d = declaration; d && *d != DECL_END; ++d) s.declaration.push_back(*d);
  s.declaration.push_back(DECL_END);
  s.text = TranslatedVertexShaderText(program, s.declaration);
  // Slot 0 is filled with an empty shader so that real ones start at 1. A handle is the slot
  // shifted left with the low bit set, so the first shader gets 3 and the second 5.
  if (shaders_.empty()) shaders_.emplace_back();
  *handle = uint32_t(shaders_.size() << 1) | 1u;
  shaders_.push_back(std::move(s));
  return GFX_OK;
}

void GlGfxApi::DeleteVertexShader(uint32_t handle) {
  size_t index = handle >> 1;
  if (!IsShaderHandle(handle) || index >= shaders_.size()) return;
  // The slot is emptied and kept, because handles encode slot numbers and erasing it would shift
  // all later shaders.
  shaders_[index] = Shader();
  // Programs linked with it are dropped with their key.
  std::string prefix = "vs" + std::to_string(handle) + "|";
  for (auto it = programs_.begin(); it != programs_.end();) {
    // The bar closes the number, so "vs3|" does not match "vs31|". The variant with a leading "c"
    // is the capture build of the same shader.
    if (it->first.rfind(prefix, 0) == 0 || it->first.rfind("c" + prefix, 0) == 0) {
      gl.DeleteProgram(it->second.id);
      it = programs_.erase(it);
    } else {
      ++it;
    }
  }
  if (currentShader_ == handle) currentShader_ = 0;
}

// One value holds either kind: a shader handle or, for the fixed function path, a vertex format.
// IsShaderHandle tells them apart at draw time.
void GlGfxApi::SetVertexShader(uint32_t handleOrFvf) { currentShader_ = handleOrFvf; }

// Returns the linked program for the current shader or vertex format together with the stage and
// render states. Programs are cached by a name built from everything that changes their text. The
// result is never null, but its id is 0 if building failed, so callers must check it.
const GlGfxApi::Program* GlGfxApi::ProgramFor(const std::vector<uint32_t>& declaration, uint32_t* fvf, bool capture) {
  // The fragment half, from the stages in force.
  GlFragmentKey key;
  for (int i = 0; i < GL_STAGES; ++i) {
    const uint32_t* s = stageStates_[i];
    // The first disabled stage ends the chain, so later stages have no effect on the key even if
    // they are set up.
    if (s[TSS_COLOROP] == TOP_DISABLE) break;
    GlStageKey& k = key.stages[i];
    k.colourOp = s[TSS_COLOROP], k.colourArg1 = s[TSS_COLORARG1], k.colourArg2 = s[TSS_COLORARG2];
    k.alphaOp = s[TSS_ALPHAOP], k.alphaArg1 = s[TSS_ALPHAARG1], k.alphaArg2 = s[TSS_ALPHAARG2];
    const Object* t = Find(textures_[i], TEXTURE);
    k.texture = t ? (t->cube ? 2 : 1) : 0;
    k.coordIndex = static_cast<uint8_t>(s[TSS_TEXCOORDINDEX] & 1);
    k.projected = (s[TSS_TEXTURETRANSFORMFLAGS] & TTFF_PROJECTED) != 0;
    key.stageCount = i + 1;
  }
  key.alphaTest = renderStates_[RS_ALPHATESTENABLE] != 0;
  // The comparison is part of the shader text and so of the key, while the reference value is a
  // uniform. Changing only the reference needs no new program.
  key.alphaFunc = renderStates_[RS_ALPHAFUNC];
  key.fog = renderStates_[RS_FOGENABLE] != 0;
  key.specular = renderStates_[RS_SPECULARENABLE] != 0;
  bool shader = IsShaderHandle(currentShader_) && (currentShader_ >> 1) < shaders_.size();
  bool linearFog = renderStates_[RS_FOGVERTEXMODE] == FOG_LINEAR;
  *fvf = shader ? 0 : currentShader_;
  // The vertex half of the name, such as "vs3|" or "fvf82l|", where the l marks linear vertex fog.
  // A vertex shader's text does not depend on that fog state, so its name leaves it out.
  std::string name = shader ? "vs" + std::to_string(currentShader_) + "|" : "fvf" + std::to_string(*fvf) + (linearFog ? "l|" : "|");
  if (capture) name = "c" + name;
  name += key.Name();
  auto it = programs_.find(name);
  if (it != programs_.end()) return &it->second;
  std::string vertexText = shader ? shaders_[currentShader_ >> 1].text : FixedVertexShaderText(*fvf, linearFog);
  (void)declaration;
  GLuint vs = Compile(GL_VERTEX_SHADER, vertexText);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, FragmentShaderText(key));
  Program p;
  if (vs && fs) {
    p.id = gl.CreateProgram();
    gl.AttachShader(p.id, vs);
    gl.AttachShader(p.id, fs);
    gl.BindFragDataLocation(p.id, 0, "fragColour");
    // Varyings to capture must be named before the link, which is why capture programs are
    // separate cache entries. Their order here is the order of the floats CaptureVertexOutputs
    // returns.
    if (capture) {
      const char* varyings[] = {"vD0", "vD1", "vT0", "vT1", "vFog"};
      gl.TransformFeedbackVaryings(p.id, 5, varyings, GL_INTERLEAVED_ATTRIBS);
    }
    gl.LinkProgram(p.id);
    GLint ok = 0;
    gl.GetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
      gl.DeleteProgram(p.id);
      p.id = 0;
    }
  }
  // The shaders are no longer needed once linked; GL keeps attached ones alive until their program
  // is deleted. This also frees the one that did compile when the other failed.
  if (vs) gl.DeleteShader(vs);
  if (fs) gl.DeleteShader(fs);
  if (p.id) {
    p.constants = gl.GetUniformLocation(p.id, "c");
    p.world = gl.GetUniformLocation(p.id, "uWorld");
    p.view = gl.GetUniformLocation(p.id, "uView");
    p.proj = gl.GetUniformLocation(p.id, "uProj");
    p.viewport = gl.GetUniformLocation(p.id, "uViewport");
    p.flip = gl.GetUniformLocation(p.id, "uFlip");
    p.fogRange = gl.GetUniformLocation(p.id, "uFogRange");
    p.tfactor = gl.GetUniformLocation(p.id, "uTFactor");
    p.alphaRef = gl.GetUniformLocation(p.id, "uAlphaRef");
    p.fogColour = gl.GetUniformLocation(p.id, "uFogColour");
    for (int i = 0; i < GL_STAGES; ++i) {
      // Cube and plain textures use differently named samplers. A name the program lacks gives
      // location -1, which ApplyStates skips.
      std::string sampler = (key.stages[i].texture == 2 ? "uCube" : "uTex") + std::to_string(i);
      p.samplers[i] = gl.GetUniformLocation(p.id, sampler.c_str());
    }
  }
  // Failures are stored too, so a program that cannot be built is not compiled and logged again at
  // each draw.
  return &(programs_[name] = p);
}

// Points the vertex attributes at the current stream as the declaration describes. Fails if there
// is no vertex buffer or if the declared elements need more bytes than the stride.
bool GlGfxApi::BindStream(const std::vector<uint32_t>& declaration) {
  Object* b = Find(stream_, BUFFER);
  if (!b) return false;
  gl.BindVertexArray(vao_);
  // Each attribute pointer captures the buffer bound at the time of its call, so this binding has
  // to come before the loop.
  gl.BindBuffer(GL_ARRAY_BUFFER, b->buffer);
  // Attributes left on by an earlier declaration would still be fetched from their old buffers, so
  // all are switched off first.
  for (GLuint i = 0; i < 16; ++i) gl.DisableVertexAttribArray(i);
  uint32_t offset = 0;
  for (uint32_t token : declaration) {
    if (token == DECL_END) break;
    if (token & DECL_STREAM) continue;
    GLuint reg = (token >> 8) & 0xFF;
    uint32_t type = token & 0xFF;
    if (reg < 16) {
      gl.EnableVertexAttribArray(reg);
      const void* at = reinterpret_cast<const void*>(uintptr_t{offset});
      if (type == DECL_COLOUR) {
        // GL_BGRA swaps the bytes of a packed ARGB colour into red, green, blue, alpha order, and
        // normalising turns 0..255 into 0..1.
        gl.VertexAttribPointer(reg, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride_), at);
      } else {
        GLint n = type == DECL_FLOAT2 ? 2 : type == DECL_FLOAT3 ? 3 : 4;
        gl.VertexAttribPointer(reg, n, GL_FLOAT, GL_FALSE, GLsizei(stride_), at);
      }
    }
    // Elements are packed in declaration order. Even one with a register above 15, which gets no
    // attribute, takes its space; otherwise all following offsets would be wrong.
    offset += DeclarationTypeBytes(type);
  }
  return offset <= stride_ || stride_ == 0;
}

// Sends the render states and uniforms to GL in full for each draw, with no tracking of what
// changed. The program must be linked, and its uniforms can be set only after UseProgram.
void GlGfxApi::ApplyStates(const Program& p) {
  const uint32_t* rs = renderStates_;
  gl.BindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
  ApplyViewport();
  if (rs[RS_ZENABLE]) {
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(Compare(rs[RS_ZFUNC]));
  } else {
    gl.Disable(GL_DEPTH_TEST);
  }
  // Depth writes also need the depth test enabled in GL, so with RS_ZENABLE off this mask has no
  // effect on draws.
  gl.DepthMask(rs[RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  if (rs[RS_ALPHABLENDENABLE]) {
    gl.Enable(GL_BLEND);
    gl.BlendFunc(Blend(rs[RS_SRCBLEND]), Blend(rs[RS_DESTBLEND]));
  } else {
    gl.Disable(GL_BLEND);
  }
  // The cull mode names the winding that is culled, as seen on the
  // screen; a flipped target mirrors what is seen.
  uint32_t cull = rs[RS_CULLMODE];
  if (cull == CULL_NONE) {
    gl.Disable(GL_CULL_FACE);
  } else {
    gl.Enable(GL_CULL_FACE);
    gl.CullFace(GL_BACK);
    // Culling counter-clockwise faces makes clockwise ones the front. With CULL_CCW this gives
    // GL_CW on the back buffer and GL_CCW on a flipped target.
    bool frontClockwise = (cull == CULL_CCW) != flipped_;
    gl.FrontFace(frontClockwise ? GL_CW : GL_CCW);
  }
  uint32_t fill = rs[RS_FILLMODE];
  gl.PolygonMode(GL_FRONT_AND_BACK, fill == FILL_POINT ? GL_POINT : fill == FILL_WIREFRAME ? GL_LINE : GL_FILL);
  uint32_t mask = rs[RS_COLORWRITEENABLE];
  gl.ColorMask(mask & 1 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE, mask & 4 ? GL_TRUE : GL_FALSE,
               mask & 8 ? GL_TRUE : GL_FALSE);
  gl.UseProgram(p.id);
  if (p.constants >= 0) gl.Uniform4fv(p.constants, VP_CONSTANTS, &constants_[0][0]);
  // Row-vector matrices read as column-major are their own transposes,
  // which is what column-vector GLSL wants.
  if (p.world >= 0) gl.UniformMatrix4fv(p.world, 1, GL_FALSE, transforms_[0]);
  if (p.view >= 0) gl.UniformMatrix4fv(p.view, 1, GL_FALSE, transforms_[1]);
  if (p.proj >= 0) gl.UniformMatrix4fv(p.proj, 1, GL_FALSE, transforms_[2]);
  if (p.viewport >= 0) {
    // Width and height are passed as at least 1, so the shader never gets a zero size.
    gl.Uniform4f(p.viewport, float(viewport_.x), float(viewport_.y), float(std::max(viewport_.width, 1)),
                 float(std::max(viewport_.height, 1)));
  }
  if (p.flip >= 0) gl.Uniform1f(p.flip, flipped_ ? -1.0f : 1.0f);
  if (p.fogRange >= 0) gl.Uniform4f(p.fogRange, Float(rs[RS_FOGSTART]), Float(rs[RS_FOGEND]), 0, 0);
  float c[4];
  Colour(rs[RS_TEXTUREFACTOR], c);
  if (p.tfactor >= 0) gl.Uniform4fv(p.tfactor, 1, c);
  if (p.alphaRef >= 0) gl.Uniform1f(p.alphaRef, float(rs[RS_ALPHAREF] & 0xFF));
  Colour(rs[RS_FOGCOLOR], c);
  if (p.fogColour >= 0) gl.Uniform4f(p.fogColour, c[0], c[1], c[2], 0);
  for (int i = 0; i < GL_STAGES; ++i) {
    if (p.samplers[i] >= 0) gl.Uniform1i(p.samplers[i], i);
  }
}

// Binds textures and sampler states for all stages. A sampler object overrides the texture's own
// filter and wrap settings, so one texture can be used with different settings in two stages.
void GlGfxApi::BindStages() {
  for (int i = 0; i < GL_STAGES; ++i) {
    const Object* t = Find(textures_[i], TEXTURE);
    gl.ActiveTexture(GLenum(GL_TEXTURE0 + i));
    // Both targets of each unit are set, one of them to 0, so that no texture from an earlier draw
    // stays bound on the other target.
    gl.BindTexture(GL_TEXTURE_2D, t && !t->cube ? t->texture : 0);
    gl.BindTexture(GL_TEXTURE_CUBE_MAP, t && t->cube ? t->texture : 0);
    const uint32_t* s = stageStates_[i];
    GLuint sampler = samplers_[i];
    gl.SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, MinFilter(s[TSS_MINFILTER], s[TSS_MIPFILTER]));
    gl.SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, s[TSS_MAGFILTER] == TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, Address(s[TSS_ADDRESSU]));
    gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, Address(s[TSS_ADDRESSV]));
    float border[4];
    Colour(s[TSS_BORDERCOLOR], border);
    gl.SamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    gl.SamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, Float(s[TSS_MIPMAPLODBIAS]));
    gl.BindSampler(GLuint(i), sampler);
  }
}

// Draws from the current stream and indices. The checks come before ApplyStates, so a refused call
// draws nothing and returns GFXERR_INVALIDCALL.
int32_t GlGfxApi::DrawIndexedPrimitive(int type, uint32_t, uint32_t, uint32_t startIndex, uint32_t primitiveCount) {
  Object* ib = Find(indices_, BUFFER);
  if (!context_ || !ib || primitiveCount == 0) return GFXERR_INVALIDCALL;
  uint32_t fvf = 0;
  bool shader = IsShaderHandle(currentShader_) && (currentShader_ >> 1) < shaders_.size();
  std::vector<uint32_t> declaration = shader ? shaders_[currentShader_ >> 1].declaration : FvfDeclaration(currentShader_);
  const Program* p = ProgramFor(declaration, &fvf, false);
  if (!p->id || !BindStream(declaration)) return GFXERR_INVALIDCALL;
  GLsizei count = 0;
  GLenum mode = type == PT_POINTLIST ? GL_POINTS : type == PT_LINELIST ? GL_LINES : type == PT_LINESTRIP ? GL_LINE_STRIP
                : type == PT_TRIANGLESTRIP ? GL_TRIANGLE_STRIP : type == PT_TRIANGLEFAN ? GL_TRIANGLE_FAN : GL_TRIANGLES;
  // Lists use separate vertices and strips share them: 10 triangles take 30 indices as a list but
  // 12 as a strip or fan.
  switch (type) {
    case PT_POINTLIST: count = GLsizei(primitiveCount); break;
    case PT_LINELIST: count = GLsizei(primitiveCount * 2); break;
    case PT_LINESTRIP: count = GLsizei(primitiveCount + 1); break;
    case PT_TRIANGLESTRIP:
    case PT_TRIANGLEFAN: count = GLsizei(primitiveCount + 2); break;
    default: count = GLsizei(primitiveCount * 3); break;
  }
  uint32_t indexSize = ib->format == FMT_INDEX32 ? 4 : 2;
  // The sum is made in 64 bits so that it cannot wrap. A 600 byte buffer of 16 bit indices holds
  // 300, so starting at 290 with 4 listed triangles, which need 302, is refused.
  if (uint64_t{startIndex} + uint64_t(count) > ib->data.size() / indexSize) return GFXERR_INVALIDCALL;
  ApplyStates(*p);
  BindStages();
  // This binding is stored in the vertex array object, so it has to follow BindStream, which binds
  // that object.
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->buffer);
  gl.DrawElementsBaseVertex(mode, count, indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                            reinterpret_cast<const void*>(uintptr_t{startIndex} * indexSize), GLint(baseVertex_));
  return GFX_OK;
}

// Runs the current vertex stage over the first count vertices of the stream, without indices, and
// returns its outputs through transform feedback.
bool GlGfxApi::CaptureVertexOutputs(uint32_t count, std::vector<float>* out) {
  if (!context_ || count == 0) return false;
  uint32_t fvf = 0;
  bool shader = IsShaderHandle(currentShader_) && (currentShader_ >> 1) < shaders_.size();
  std::vector<uint32_t> declaration = shader ? shaders_[currentShader_ >> 1].declaration : FvfDeclaration(currentShader_);
  const Program* p = ProgramFor(declaration, &fvf, true);
  if (!p->id || !BindStream(declaration)) return false;
  ApplyStates(*p);
  // 17 floats per vertex must equal the total size of the five varyings named in ProgramFor.
  // Adding or resizing one means changing both places.
  const size_t floats = size_t{count} * 17;
  GLuint feedback = 0;
  gl.GenBuffers(1, &feedback);
  gl.BindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, feedback);
  gl.BufferData(GL_TRANSFORM_FEEDBACK_BUFFER, GLsizeiptr(floats * sizeof(float)), nullptr, GL_STATIC_READ);
  gl.BindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, feedback);
  // Nothing is rasterised during the capture, so the current render target keeps its contents. It
  // must be disabled again or later draws would vanish.
  gl.Enable(GL_RASTERIZER_DISCARD);
  gl.BeginTransformFeedback(GL_POINTS);
  gl.DrawArrays(GL_POINTS, 0, GLsizei(count));
  gl.EndTransformFeedback();
  gl.Disable(GL_RASTERIZER_DISCARD);
  out->assign(floats, 0.0f);
  gl.GetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, GLsizeiptr(floats * sizeof(float)), out->data());
  gl.DeleteBuffers(1, &feedback);
  return true;
}

// Copies the back buffer into 0xAARRGGBB pixels, top row first, whatever target is in force.
bool GlGfxApi::ReadBackBuffer(std::vector<uint32_t>* pixels, int* width, int* height) {
  if (!context_ || !backFbo_) return false;
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, backFbo_);
  std::vector<uint32_t>& rows = readRows_;
  rows.resize(size_t(backWidth_) * backHeight_);
  gl.ReadPixels(0, 0, backWidth_, backHeight_, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
  // Puts the current target back for both reading and drawing, as the read binding was moved to
  // the back buffer above.
  gl.BindFramebuffer(GL_FRAMEBUFFER, targetFbo_);
  pixels->resize(rows.size());
  // OpenGL reads the bottom row first.
  for (int y = 0; y < backHeight_; ++y) {
    // For a height of 4, output row 0 comes from row 3 as read, and row 3 from row 0.
    memcpy(&(*pixels)[size_t(y) * backWidth_], &rows[size_t(backHeight_ - 1 - y) * backWidth_],
           size_t(backWidth_) * 4);
  }
  *width = backWidth_;
  *height = backHeight_;
  return true;
}

namespace {
// True while this module holds its one reference to the OpenGL library, so it is neither taken nor
// given back twice.
bool libraryHeld = false;
}  // namespace

// Returns null if video cannot start, there is no display, or the OpenGL library does not load.
std::unique_ptr<GfxApi> CreateOpenGlApi() {
  if (!VideoStarted() && !StartVideo()) return nullptr;
  if (SDL_GetNumVideoDisplays() <= 0) return nullptr;
  // One reference to the OpenGL library for the rest of the run: the driver
  // stays loaded between devices (and its own allocations stay known to
  // the leak checker's suppressions).
  if (!libraryHeld) libraryHeld = SDL_GL_LoadLibrary(nullptr) == 0;
  if (!libraryHeld) return nullptr;
  return std::make_unique<GlGfxApi>();
}

// Gives back the reference taken in CreateOpenGlApi. Calling it without one, or twice, does
// nothing, and a later CreateOpenGlApi takes a new one.
void ReleaseOpenGlLibrary() {
  if (libraryHeld) SDL_GL_UnloadLibrary();
  libraryHeld = false;
}

}  // namespace qov
