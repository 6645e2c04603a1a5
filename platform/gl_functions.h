// The OpenGL 3.3 core functions the backend calls, loaded through SDL once
// a context exists. Only the OpenGL backend includes this.
#pragma once
#include <GL/glcorearb.h>

namespace qov {

// Each member has the OpenGL function's name without its gl prefix, which Load puts back for the
// lookup, so renaming a member changes what is looked up.
struct GlFunctions {
  PFNGLGETSTRINGPROC GetString = nullptr;
  PFNGLGETSTRINGIPROC GetStringi = nullptr;
  PFNGLGETINTEGERVPROC GetIntegerv = nullptr;
  PFNGLGETERRORPROC GetError = nullptr;
  PFNGLVIEWPORTPROC Viewport = nullptr;
  PFNGLCLEARCOLORPROC ClearColor = nullptr;
  PFNGLCLEARDEPTHPROC ClearDepth = nullptr;
  PFNGLCLEARSTENCILPROC ClearStencil = nullptr;
  PFNGLCLEARPROC Clear = nullptr;
  PFNGLENABLEPROC Enable = nullptr;
  PFNGLDISABLEPROC Disable = nullptr;
  PFNGLBLENDFUNCPROC BlendFunc = nullptr;
  PFNGLDEPTHFUNCPROC DepthFunc = nullptr;
  PFNGLDEPTHMASKPROC DepthMask = nullptr;
  PFNGLCULLFACEPROC CullFace = nullptr;
  PFNGLFRONTFACEPROC FrontFace = nullptr;
  PFNGLPOLYGONMODEPROC PolygonMode = nullptr;
  PFNGLCOLORMASKPROC ColorMask = nullptr;
  PFNGLGENBUFFERSPROC GenBuffers = nullptr;
  PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
  PFNGLBINDBUFFERPROC BindBuffer = nullptr;
  PFNGLBUFFERDATAPROC BufferData = nullptr;
  PFNGLBUFFERSUBDATAPROC BufferSubData = nullptr;
  PFNGLGETBUFFERSUBDATAPROC GetBufferSubData = nullptr;
  // A core context draws only with a vertex array object bound, and that object remembers the
  // attribute pointers and enables.
  PFNGLGENVERTEXARRAYSPROC GenVertexArrays = nullptr;
  PFNGLBINDVERTEXARRAYPROC BindVertexArray = nullptr;
  PFNGLDELETEVERTEXARRAYSPROC DeleteVertexArrays = nullptr;
  PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer = nullptr;
  PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray = nullptr;
  PFNGLDISABLEVERTEXATTRIBARRAYPROC DisableVertexAttribArray = nullptr;
  PFNGLVERTEXATTRIB4FPROC VertexAttrib4f = nullptr;
  // Adds a base vertex to each index after fetching it, so indices need no rewriting when a mesh
  // starts further into the buffer: index 3 with base 100 reads vertex 103.
  PFNGLDRAWELEMENTSBASEVERTEXPROC DrawElementsBaseVertex = nullptr;
  PFNGLDRAWARRAYSPROC DrawArrays = nullptr;
  PFNGLGENTEXTURESPROC GenTextures = nullptr;
  PFNGLDELETETEXTURESPROC DeleteTextures = nullptr;
  PFNGLBINDTEXTUREPROC BindTexture = nullptr;
  PFNGLTEXIMAGE2DPROC TexImage2D = nullptr;
  PFNGLCOMPRESSEDTEXIMAGE2DPROC CompressedTexImage2D = nullptr;
  PFNGLTEXPARAMETERIPROC TexParameteri = nullptr;
  PFNGLACTIVETEXTUREPROC ActiveTexture = nullptr;
  PFNGLPIXELSTOREIPROC PixelStorei = nullptr;
  // A sampler bound to a unit overrides the filter and wrap settings of the texture there, so
  // those settings can follow the unit.
  PFNGLGENSAMPLERSPROC GenSamplers = nullptr;
  PFNGLDELETESAMPLERSPROC DeleteSamplers = nullptr;
  PFNGLBINDSAMPLERPROC BindSampler = nullptr;
  PFNGLSAMPLERPARAMETERIPROC SamplerParameteri = nullptr;
  PFNGLSAMPLERPARAMETERFPROC SamplerParameterf = nullptr;
  PFNGLSAMPLERPARAMETERFVPROC SamplerParameterfv = nullptr;
  PFNGLCREATESHADERPROC CreateShader = nullptr;
  PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
  PFNGLCOMPILESHADERPROC CompileShader = nullptr;
  PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
  PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog = nullptr;
  PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
  PFNGLATTACHSHADERPROC AttachShader = nullptr;
  // Takes effect at the next link, so it must come before LinkProgram. A layout(location) in the
  // shader text wins over it.
  PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation = nullptr;
  PFNGLBINDFRAGDATALOCATIONPROC BindFragDataLocation = nullptr;
  PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
  PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
  PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog = nullptr;
  PFNGLUSEPROGRAMPROC UseProgram = nullptr;
  PFNGLDELETESHADERPROC DeleteShader = nullptr;
  PFNGLDELETEPROGRAMPROC DeleteProgram = nullptr;
  // Gives -1 for a uniform that is not active in the linked program. The Uniform calls ignore -1,
  // and they act on the program in use.
  PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = nullptr;
  PFNGLUNIFORM1IPROC Uniform1i = nullptr;
  PFNGLUNIFORM1FPROC Uniform1f = nullptr;
  PFNGLUNIFORM4FPROC Uniform4f = nullptr;
  PFNGLUNIFORM4FVPROC Uniform4fv = nullptr;
  PFNGLUNIFORMMATRIX4FVPROC UniformMatrix4fv = nullptr;
  PFNGLSCISSORPROC Scissor = nullptr;
  PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
  PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer = nullptr;
  PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;
  PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
  PFNGLREADPIXELSPROC ReadPixels = nullptr;
  PFNGLFINISHPROC Finish = nullptr;
  // The captured outputs are fixed at link time, so they must be named before LinkProgram.
  PFNGLTRANSFORMFEEDBACKVARYINGSPROC TransformFeedbackVaryings = nullptr;
  PFNGLBEGINTRANSFORMFEEDBACKPROC BeginTransformFeedback = nullptr;
  PFNGLENDTRANSFORMFEEDBACKPROC EndTransformFeedback = nullptr;
  // Transform feedback writes to the buffer bound here by index, so this must come before
  // BeginTransformFeedback.
  PFNGLBINDBUFFERBASEPROC BindBufferBase = nullptr;
  // False when a function is missing (the context is not 3.3 core).
  bool Load();
};

// One table for the whole process: loading again for another context replaces the pointers for all
// callers.
extern GlFunctions gl;

// The texture compression extension for DXT1 and DXT3.
constexpr GLenum GL_COMPRESSED_RGBA_DXT1 = 0x83F1;
// Load looks up functions, not extensions, so it can succeed where these formats are unsupported.
// A 4x4 block takes 8 bytes in DXT1 and 16 in DXT3.
constexpr GLenum GL_COMPRESSED_RGBA_DXT3 = 0x83F2;

}  // namespace qov
