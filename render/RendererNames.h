#pragma once

// The renderer's name constants, each group one list (identifier, text),
// built by the program's start-up list (globals/) and released in reverse
// order at exit:
// - RendererCommandHelp: the help text of a renderer command that nothing
//   registers (built right after the console);
// - LineRendererNames: the line drawer's shader names ("lineOpaque",
//   "lineTranslucent") and the define names of its permutations;
// - AnimatixRendererNames: the 2D animation's sprite and composite shader
//   names and the define names of their variants;
// - RenderTargetNames: the 2D animation's two render-target textures;
// - LightRendererNames: the deferred light shader and its define names;
// - ShaderCachePaths: the shader cache's folder and the default cache file
//   with its version file (neither file is read);
// - InitialShotPaths: the pictures a fresh save starts from.
// Readers that run without the list build their own interned String of the
// same text (GetText); the bodies are one. See core/ConstantGroup.h.

#include "core/ConstantGroupList.h"
#include "core/String.h"

#include <cstdint>

#define CORV_RENDERER_COMMAND_HELP(X) X(DumpBuffers, "r_dump_buffers")

#define CORV_LINE_RENDERER_NAMES(X)     \
    X(BlendModeAdd, "BLEND_MODE_ADD")   \
    X(Hdr, "HDR")                       \
    X(LineOpaque, "lineOpaque")         \
    X(LineTranslucent, "lineTranslucent") \
    X(OnlyNormals, "ONLY_NORMALS")      \
    X(Soft, "SOFT")                     \
    X(TextureColor, "TEXTURE_COLOR")    \
    X(VertexColor, "VERTEX_COLOR")      \
    X(WorldSpace, "WORLD_SPACE")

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

#define CORV_RENDER_TARGET_NAMES(X)              \
    X(AnimatixTarget, "#rtanimatixtarget")       \
    X(AnimatixText, "#rtanimatixtext")

#define CORV_LIGHT_RENDERER_NAMES(X)                        \
    X(DeferredLight, "deferredLight")                       \
    X(AmbientCube, "AMBIENT_CUBE")                          \
    X(AngleTube, "ANGLETUBE")                               \
    X(ClipBox, "CLIPBOX")                                   \
    X(Directional, "DIRECTIONAL")                           \
    X(DynamicShadowFiltering, "DYNAMIC_SHADOW_FILTERING")   \
    X(Modulator, "MODULATOR")                               \
    X(Point, "POINT")                                       \
    X(Projector, "PROJECTOR")                               \
    X(DynamicShadows, "DYNAMIC_SHADOWS")                    \
    X(Spotlight, "SPOTLIGHT")                               \
    X(SpotShadows, "SPOTSHADOWS")                           \
    X(SubtypeBidirectional, "SUBTYPE_BIDIRECTIONAL")        \
    X(SubtypeHemispherical, "SUBTYPE_HEMISPHERICAL")        \
    X(SubtypeWraparound, "SUBTYPE_WRAPAROUND")              \
    X(Tube, "TUBE")

#define CORV_SHADER_CACHE_PATHS(X)                              \
    X(CacheFolder, "\\cache")                                   \
    X(DefaultCache, "data\\default_cache.bin")                  \
    X(DefaultCacheVersion, "data\\default_cache.bin.ver")

#define CORV_INITIAL_SHOT_PATHS(X)                                        \
    X(FinalShot, "data\\initial_shots\\finalshot.png")                    \
    X(FinalShotSmall, "data\\initial_shots\\finalshot_small.png")

CORV_DECLARE_CONSTANT_GROUP(RendererCommandHelp, ERendererCommandHelp, String, char, CORV_RENDERER_COMMAND_HELP)
CORV_DECLARE_CONSTANT_GROUP(LineRendererNames, ELineRendererName, String, char, CORV_LINE_RENDERER_NAMES)
CORV_DECLARE_CONSTANT_GROUP(AnimatixRendererNames, EAnimatixRendererName, String, char, CORV_ANIMATIX_RENDERER_NAMES)
CORV_DECLARE_CONSTANT_GROUP(RenderTargetNames, ERenderTargetName, String, char, CORV_RENDER_TARGET_NAMES)
CORV_DECLARE_CONSTANT_GROUP(LightRendererNames, ELightRendererName, String, char, CORV_LIGHT_RENDERER_NAMES)
CORV_DECLARE_CONSTANT_GROUP(ShaderCachePaths, EShaderCachePath, String, char, CORV_SHADER_CACHE_PATHS)
CORV_DECLARE_CONSTANT_GROUP(InitialShotPaths, EInitialShotPath, String, char, CORV_INITIAL_SHOT_PATHS)

