/*
 * Keeps one macro list of OpenGL functions, from which both the members of the function table and
 * the code that loads them are generated, so the two cannot drift apart. The list takes the name
 * of a two-argument macro and applies it to each entry, so a different macro makes different code
 * of the same entries. Data runs one way: the list gives null pointers, Load fills them from the
 * context current on the calling thread, and the back-end then calls through them. A context must
 * therefore be current before Load, and Load must have succeeded before a call goes through the
 * table.
 */
#pragma once

// The OpenGL 4.5 core entry points the back-end calls, loaded once per
// context through SDL. Only this back-end includes it.

#include <GL/glcorearb.h>

namespace gpu
{

// X(pointer type, name without the "gl" prefix)
#define GPU_GL_FUNCTIONS(X)                                                         \
    X(PFNGLGETSTRINGPROC, GetString)                                                \
    X(PFNGLGETSTRINGIPROC, GetStringi)                                              \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                            \
    X(PFNGLGETFLOATVPROC, GetFloatv)                                                \
    X(PFNGLGETERRORPROC, GetError)                                                  \
    X(PFNGLENABLEPROC, Enable)                                                      \
    X(PFNGLDISABLEPROC, Disable)                                                    \
    X(PFNGLFLUSHPROC, Flush)                                                        \
    X(PFNGLFINISHPROC, Finish)                                                      \
    X(PFNGLCLIPCONTROLPROC, ClipControl)                                            \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                            \
    X(PFNGLCREATEBUFFERSPROC, CreateBuffers)                                        \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                        \
    X(PFNGLNAMEDBUFFERSTORAGEPROC, NamedBufferStorage)                              \
    X(PFNGLNAMEDBUFFERSUBDATAPROC, NamedBufferSubData)                              \
    X(PFNGLCLEARNAMEDBUFFERDATAPROC, ClearNamedBufferData)                          \
    X(PFNGLGETNAMEDBUFFERSUBDATAPROC, GetNamedBufferSubData)                        \
    X(PFNGLMAPNAMEDBUFFERRANGEPROC, MapNamedBufferRange)                            \
    X(PFNGLUNMAPNAMEDBUFFERPROC, UnmapNamedBuffer)                                  \
    X(PFNGLCOPYNAMEDBUFFERSUBDATAPROC, CopyNamedBufferSubData)                      \
    X(PFNGLBINDBUFFERBASEPROC, BindBufferBase)                                      \
    X(PFNGLCREATETEXTURESPROC, CreateTextures)                                      \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                            \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                      \
    X(PFNGLTEXTURESTORAGE2DPROC, TextureStorage2D)                                  \
    X(PFNGLTEXTURESUBIMAGE2DPROC, TextureSubImage2D)                                \
    X(PFNGLTEXTURESUBIMAGE3DPROC, TextureSubImage3D)                                \
    X(PFNGLCOMPRESSEDTEXTURESUBIMAGE2DPROC, CompressedTextureSubImage2D)            \
    X(PFNGLCOMPRESSEDTEXTURESUBIMAGE3DPROC, CompressedTextureSubImage3D)            \
    X(PFNGLGETTEXTURESUBIMAGEPROC, GetTextureSubImage)                              \
    X(PFNGLGETCOMPRESSEDTEXTURESUBIMAGEPROC, GetCompressedTextureSubImage)          \
    X(PFNGLTEXTUREVIEWPROC, TextureView)                                            \
    X(PFNGLCLEARTEXIMAGEPROC, ClearTexImage)                                        \
    X(PFNGLTEXTUREPARAMETERIPROC, TextureParameteri)                                \
    X(PFNGLCOPYIMAGESUBDATAPROC, CopyImageSubData)                                  \
    X(PFNGLBINDTEXTUREUNITPROC, BindTextureUnit)                                    \
    X(PFNGLCREATEFRAMEBUFFERSPROC, CreateFramebuffers)                              \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                              \
    X(PFNGLNAMEDFRAMEBUFFERTEXTUREPROC, NamedFramebufferTexture)                    \
    X(PFNGLNAMEDFRAMEBUFFERDRAWBUFFERSPROC, NamedFramebufferDrawBuffers)            \
    X(PFNGLNAMEDFRAMEBUFFERREADBUFFERPROC, NamedFramebufferReadBuffer)              \
    X(PFNGLCHECKNAMEDFRAMEBUFFERSTATUSPROC, CheckNamedFramebufferStatus)            \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                    \
    X(PFNGLBLITNAMEDFRAMEBUFFERPROC, BlitNamedFramebuffer)                          \
    X(PFNGLGETNAMEDFRAMEBUFFERATTACHMENTPARAMETERIVPROC,                            \
      GetNamedFramebufferAttachmentParameteriv)                                     \
    X(PFNGLCLEARNAMEDFRAMEBUFFERFVPROC, ClearNamedFramebufferfv)                    \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                              \
    X(PFNGLCLEARPROC, Clear)                                                        \
    X(PFNGLCLEARNAMEDFRAMEBUFFERIVPROC, ClearNamedFramebufferiv)                    \
    X(PFNGLCLEARNAMEDFRAMEBUFFERUIVPROC, ClearNamedFramebufferuiv)                  \
    X(PFNGLCLEARNAMEDFRAMEBUFFERFIPROC, ClearNamedFramebufferfi)                    \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                              \
    X(PFNGLCREATESHADERPROGRAMVPROC, CreateShaderProgramv)                          \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                          \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                        \
    X(PFNGLCREATEPROGRAMPIPELINESPROC, CreateProgramPipelines)                      \
    X(PFNGLDELETEPROGRAMPIPELINESPROC, DeleteProgramPipelines)                      \
    X(PFNGLUSEPROGRAMSTAGESPROC, UseProgramStages)                                  \
    X(PFNGLBINDPROGRAMPIPELINEPROC, BindProgramPipeline)                            \
    X(PFNGLCREATEVERTEXARRAYSPROC, CreateVertexArrays)                              \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                              \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                    \
    X(PFNGLENABLEVERTEXARRAYATTRIBPROC, EnableVertexArrayAttrib)                    \
    X(PFNGLVERTEXARRAYATTRIBFORMATPROC, VertexArrayAttribFormat)                    \
    X(PFNGLVERTEXARRAYATTRIBIFORMATPROC, VertexArrayAttribIFormat)                  \
    X(PFNGLVERTEXARRAYATTRIBBINDINGPROC, VertexArrayAttribBinding)                  \
    X(PFNGLVERTEXARRAYBINDINGDIVISORPROC, VertexArrayBindingDivisor)                \
    X(PFNGLVERTEXARRAYVERTEXBUFFERPROC, VertexArrayVertexBuffer)                    \
    X(PFNGLVERTEXARRAYELEMENTBUFFERPROC, VertexArrayElementBuffer)                  \
    X(PFNGLCREATESAMPLERSPROC, CreateSamplers)                                      \
    X(PFNGLDELETESAMPLERSPROC, DeleteSamplers)                                      \
    X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)                                \
    X(PFNGLSAMPLERPARAMETERFPROC, SamplerParameterf)                                \
    X(PFNGLSAMPLERPARAMETERFVPROC, SamplerParameterfv)                              \
    X(PFNGLBINDSAMPLERPROC, BindSampler)                                            \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                                \
    X(PFNGLBLENDEQUATIONSEPARATEPROC, BlendEquationSeparate)                        \
    X(PFNGLBLENDCOLORPROC, BlendColor)                                              \
    X(PFNGLCOLORMASKPROC, ColorMask)                                                \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                                \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                \
    X(PFNGLSTENCILFUNCSEPARATEPROC, StencilFuncSeparate)                            \
    X(PFNGLSTENCILOPSEPARATEPROC, StencilOpSeparate)                                \
    X(PFNGLSTENCILMASKPROC, StencilMask)                                            \
    X(PFNGLCULLFACEPROC, CullFace)                                                  \
    X(PFNGLFRONTFACEPROC, FrontFace)                                                \
    X(PFNGLPOLYGONMODEPROC, PolygonMode)                                            \
    X(PFNGLPOLYGONOFFSETPROC, PolygonOffset)                                        \
    X(PFNGLVIEWPORTINDEXEDFPROC, ViewportIndexedf)                                  \
    X(PFNGLDEPTHRANGEFPROC, DepthRangef)                                            \
    X(PFNGLSCISSORPROC, Scissor)                                                    \
    X(PFNGLPATCHPARAMETERIPROC, PatchParameteri)                                    \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                              \
    X(PFNGLDRAWELEMENTSBASEVERTEXPROC, DrawElementsBaseVertex)                      \
    X(PFNGLDRAWELEMENTSINSTANCEDBASEVERTEXBASEINSTANCEPROC,                         \
      DrawElementsInstancedBaseVertexBaseInstance)                                  \
    X(PFNGLCREATEQUERIESPROC, CreateQueries)                                        \
    X(PFNGLDELETEQUERIESPROC, DeleteQueries)                                        \
    X(PFNGLBEGINQUERYPROC, BeginQuery)                                              \
    X(PFNGLENDQUERYPROC, EndQuery)                                                  \
    X(PFNGLGETQUERYOBJECTUIVPROC, GetQueryObjectuiv)                                \
    X(PFNGLGETQUERYOBJECTUI64VPROC, GetQueryObjectui64v)                            \
    X(PFNGLPUSHDEBUGGROUPPROC, PushDebugGroup)                                      \
    X(PFNGLPOPDEBUGGROUPPROC, PopDebugGroup)                                        \
    X(PFNGLDEBUGMESSAGEINSERTPROC, DebugMessageInsert)                              \
    X(PFNGLDEBUGMESSAGECALLBACKPROC, DebugMessageCallback)

// One pointer per list entry, null until Load fills it. Load does not stop at a missing function:
// it goes through the whole list, leaves null what it cannot find and gives back the first such
// name, so if ClipControl and TextureView were both absent the caller would read "glClipControl".
// On Windows the addresses belong to the context they were asked from, so a new context needs a
// new Load. With GLX a lookup may give an address even for a function the context does not
// support, so success here does not prove the version; CheckFeatures tests that separately.
struct SGlApi
{
// The entry (PFNGLCLEARPROC, Clear) becomes "PFNGLCLEARPROC Clear = nullptr;" and is called as
// m_gl.Clear(...). The loader puts the prefix back by joining "gl" and the name into "glClear" for
// the lookup. A misspelt name therefore still compiles and shows up at load time as a missing
// function. A wrong pointer type compiles too, because the loader casts the address to whatever
// the entry says, and the function would then be called with the wrong signature: keep the type
// and the name of an entry in step.
#define GPU_GL_MEMBER(type, name) type name = nullptr;
    // The semicolon is part of the member macro, so none follows the list here. The order of the
    // entries decides the order of the members and which missing name is reported first. Adding an
    // entry makes the function compulsory: Load then fails on a context without it, and
    // CGlBackend::Open refuses that context. A function that is merely optional, such as one of an
    // extension the back-end can do without, does not belong in the list.
    GPU_GL_FUNCTIONS(GPU_GL_MEMBER)
#undef GPU_GL_MEMBER

    // Loads every entry point of the current context; false with the first
    // missing name.
    bool Load(const char*& missing);
};

} // namespace gpu
