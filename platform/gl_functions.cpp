/*
 * Looks up each OpenGL entry point by name through SDL and stores it in one shared table, which
 * callers then use as gl.Clear, gl.DrawArrays and so on. A context must be current before Load
 * runs, and Load must run before the first call through the table, whose pointers are null until
 * then.
 */
#include "platform/gl_functions.h"

#include <SDL.h>

namespace qov {

GlFunctions gl;

// Keeps going past a missing function, so after a false result the table may be partly filled.
bool GlFunctions::Load() {
  bool ok = true;
// The # turns the bare name into text, so LOAD(Clear) looks up glClear, and decltype casts the
// result to the member's own type.
#define LOAD(name)                                                                      \
  name = reinterpret_cast<decltype(name)>(SDL_GL_GetProcAddress("gl" #name)); \
  ok = ok && name != nullptr
  // A member left out of this list stays null without making the result false, so a new one must
  // be added here too.
  LOAD(GetString);
  LOAD(GetStringi);
  LOAD(GetIntegerv);
  LOAD(GetError);
  LOAD(Viewport);
  LOAD(ClearColor);
  LOAD(ClearDepth);
  LOAD(ClearStencil);
  LOAD(Clear);
  LOAD(Enable);
  LOAD(Disable);
  LOAD(BlendFunc);
  LOAD(DepthFunc);
  LOAD(DepthMask);
  LOAD(CullFace);
  LOAD(FrontFace);
  LOAD(PolygonMode);
  LOAD(ColorMask);
  LOAD(GenBuffers);
  LOAD(DeleteBuffers);
  LOAD(BindBuffer);
  LOAD(BufferData);
  LOAD(BufferSubData);
  LOAD(GetBufferSubData);
  LOAD(GenVertexArrays);
  LOAD(BindVertexArray);
  LOAD(DeleteVertexArrays);
  LOAD(VertexAttribPointer);
  LOAD(EnableVertexAttribArray);
  LOAD(DisableVertexAttribArray);
  LOAD(VertexAttrib4f);
  LOAD(DrawElementsBaseVertex);
  LOAD(DrawArrays);
  LOAD(GenTextures);
  LOAD(DeleteTextures);
  LOAD(BindTexture);
  LOAD(TexImage2D);
  LOAD(CompressedTexImage2D);
  LOAD(TexParameteri);
  LOAD(ActiveTexture);
  LOAD(PixelStorei);
  LOAD(GenSamplers);
  LOAD(DeleteSamplers);
  LOAD(BindSampler);
  LOAD(SamplerParameteri);
  LOAD(SamplerParameterf);
  LOAD(SamplerParameterfv);
  LOAD(CreateShader);
  LOAD(ShaderSource);
  LOAD(CompileShader);
  LOAD(GetShaderiv);
  LOAD(GetShaderInfoLog);
  LOAD(CreateProgram);
  LOAD(AttachShader);
  LOAD(BindAttribLocation);
  LOAD(BindFragDataLocation);
  LOAD(LinkProgram);
  LOAD(GetProgramiv);
  LOAD(GetProgramInfoLog);
  LOAD(UseProgram);
  LOAD(DeleteShader);
  LOAD(DeleteProgram);
  LOAD(GetUniformLocation);
  LOAD(Uniform1i);
  LOAD(Uniform1f);
  LOAD(Uniform4f);
  LOAD(Uniform4fv);
  LOAD(UniformMatrix4fv);
  LOAD(Scissor);
  LOAD(GenFramebuffers);
  LOAD(BindFramebuffer);
  LOAD(FramebufferTexture2D);
  LOAD(FramebufferRenderbuffer);
  LOAD(CheckFramebufferStatus);
  LOAD(DeleteFramebuffers);
  LOAD(BlitFramebuffer);
  LOAD(GenRenderbuffers);
  LOAD(BindRenderbuffer);
  LOAD(RenderbufferStorage);
  LOAD(DeleteRenderbuffers);
  LOAD(ReadPixels);
  LOAD(Finish);
  LOAD(TransformFeedbackVaryings);
  LOAD(BeginTransformFeedback);
  LOAD(EndTransformFeedback);
  LOAD(BindBufferBase);
#undef LOAD
  return ok;
}

}  // namespace qov
