#pragma once

// The renderer's name constants, each group one list (identifier, text),
// built by the program's start-up list (globals/) and released in reverse
// order at exit:
// - RendererCommandHelp: the help text of a renderer command that nothing
//   registers (built right after the console);
// - AnimatixRendererNames: the 2D animation's sprite and composite shader
//   names and the define names of their variants;
// - ShaderCachePaths: the shader cache's folder and the default cache file
//   with its version file (neither file is read).
// The line and light shaders' names and the render-target names are the
// resource layer's, which builds the keys and finds the textures
// (resources/RendererResourceNames.h); the initial shots are the save
// system's (save/InitialShotPaths.h).
// Readers that run without the list build their own interned String of the
// same text (GetText); the bodies are one. See core/ConstantGroup.h.

#include "core/ConstantGroupList.h"
#include "core/String.h"

#include <cstdint>

#define CORV_RENDERER_COMMAND_HELP(X) X(DumpBuffers, "r_dump_buffers")

#define CORV_ANIMATIX_RENDERER_NAMES(X)               \
    X(Animatix, "animatix")                           \
    X(PPAnimatix, "ppAnimatix")                       \
    X(AlphaTest, "ALPHA_TEST")                        \
    X(ChromaticAberration, "CHROMATIC_ABERRATION")    \
    X(Desaturation, "DESATURATION")                   \
    X(Distortion, "DISTORTION")                       \
    X(Fog, "FOG")                                     \
    X(Hdr, "HDR")                                     \
    X(Hud, "HUD")                                     \
    X(Outline, "OUTLINE")                             \
    X(Refraction, "REFRACTION")                       \
    X(RenderToTexture, "RENDER_TO_TEXTURE")           \
    X(Specular, "SPECULAR")                           \
    X(TextureBlend, "TEXTURE_BLEND")                  \
    X(TextureNoRgb, "TEXTURE_NO_RGB")                 \
    X(UseMeshVertex, "USE_MESHVERTEX")

#define CORV_SHADER_CACHE_PATHS(X)                              \
    X(CacheFolder, "\\cache")                                   \
    X(DefaultCache, "data\\default_cache.bin")                  \
    X(DefaultCacheVersion, "data\\default_cache.bin.ver")

CORV_DECLARE_CONSTANT_GROUP(RendererCommandHelp, ERendererCommandHelp, String, char, CORV_RENDERER_COMMAND_HELP)
CORV_DECLARE_CONSTANT_GROUP(AnimatixRendererNames, EAnimatixRendererName, String, char, CORV_ANIMATIX_RENDERER_NAMES)
CORV_DECLARE_CONSTANT_GROUP(ShaderCachePaths, EShaderCachePath, String, char, CORV_SHADER_CACHE_PATHS)

