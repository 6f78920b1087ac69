#pragma once

// The renderer's names that the resource layer reads, each group one list
// (identifier, text), built by the program's start-up list (globals/) and
// released in reverse order at exit:
// - LineRendererNames: the line drawer's shader names ("lineOpaque",
//   "lineTranslucent") and the define names of its permutations, from which
//   the pass shader keys are built;
// - RenderTargetNames: the 2D animation's two render-target textures, which
//   texture lookup resolves to the renderer's targets;
// - LightRendererNames: the deferred light shader and its define names, from
//   which the resource set builds the light shaders' keys.
// Readers that run without the list build their own interned String of the
// same text (Of, GetText); the bodies are one. See core/ConstantGroup.h.

#include "core/ConstantGroupList.h"
#include "core/String.h"

#include <cstdint>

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

CORV_DECLARE_CONSTANT_GROUP(LineRendererNames, ELineRendererName, String, char, CORV_LINE_RENDERER_NAMES)
CORV_DECLARE_CONSTANT_GROUP(RenderTargetNames, ERenderTargetName, String, char, CORV_RENDER_TARGET_NAMES)
CORV_DECLARE_CONSTANT_GROUP(LightRendererNames, ELightRendererName, String, char, CORV_LIGHT_RENDERER_NAMES)
