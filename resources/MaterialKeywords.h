/*
 * One macro list yields both an enum of keyword ids and a table of their texts, so an id's value
 * is also the index of its text. MaterialKeywords is the run-time group made over that table and
 * has to be built before its strings are used. MaterialKeywordText reads the constant table
 * directly, so it works at compile time and before start-up. A new keyword needs a single new X
 * line; the enum, the table and Count follow from it.
 */
#pragma once

// The material keywords: the names the mesh resource compares material
// properties with and uses as define and technique names when it builds the
// shader permutations of its materials per pass, one list in build order,
// built by the program's start-up list (globals/) and released at exit.
// The material metadata reader reads "Diffuse", "EnvMap" and "Name"; the
// mesh resource "cpu", "desc" and "nodecals". "fFGeometryRGBDistortAmplitude"
// is the material files' spelling (two F); the shader parameter it feeds is
// "fGeometryRGBDistortAmplitude" (ObjectShaderParams.h). Readers that run
// without the list build their own interned String of the same text
// (GetText). See core/ConstantGroup.h.

#include "core/ConstantGroup.h"
#include "core/String.h"

#include <cstdint>

// Each line passes an id and its text to the macro given as X. Position decides the value:
// AllowMirror is 0, AlphaBlend 1, AmbientCube 2, and a line put in the middle raises all later
// ids, so code should use the names and not stored numbers. The text does not follow from the id:
// Water is "water" but Weapon is "WEAPON". Each line but the last needs its backslash, and a //
// remark inside the list would swallow the lines after it.
#define CORV_MATERIAL_KEYWORDS(X) \
    X(AllowMirror, "ALLOW_MIRROR")                                         \
    X(AlphaBlend, "ALPHA_BLEND")                                           \
    X(AmbientCube, "AMBIENT_CUBE")                                         \
    X(BiasLightDir, "BIAS_LIGHT_DIR")                                      \
    X(BlendModeAdd, "BLEND_MODE_ADD")                                      \
    X(BlockSunShafts, "BLOCK_SUN_SHAFTS")                                  \
    X(Cpu, "cpu")                                                          \
    X(CustomParams, "CustomParams")                                        \
    X(DetailBlendMultiply, "DETAIL_BLEND_MULTIPLY")                        \
    X(DiffusePointFiltering, "DIFFUSE_POINT_FILTERING")                    \
    X(Dissolve, "DISSOLVE")                                                \
    X(DissolveFromDiffuse, "DISSOLVE_FROM_DIFFUSE")                        \
    X(DissolveFromScreenPosition, "DISSOLVE_FROM_SCREEN_POSITION")         \
    X(Desc, "desc")                                                        \
    X(Diffuse, "Diffuse")                                                  \
    X(EnvMap, "EnvMap")                                                    \
    X(FGeometryDistortDir, "fGeometryDistortDir")                          \
    X(FGeometryDistortParams, "fGeometryDistortParams")                    \
    X(FGeometryRGBDistortAmplitudeKeyword, "fFGeometryRGBDistortAmplitude") \
    X(FGeometryRGBDistortDirB, "fGeometryRGBDistortDirB")                  \
    X(FGeometryRGBDistortDirG, "fGeometryRGBDistortDirG")                  \
    X(FGeometryRGBDistortDirR, "fGeometryRGBDistortDirR")                  \
    X(Fog, "FOG")                                                          \
    X(FwLocalLights, "FW_LOCAL_LIGHTS")                                    \
    X(Hud, "HUD")                                                          \
    X(Instancing, "INSTANCING")                                            \
    X(InvisibleSunShaftBlocker, "invisible_sun_shaft_blocker")             \
    X(MoodColor, "MOOD_COLOR")                                             \
    X(MirrorMesh, "mirrorMesh")                                            \
    X(NoAmbientOcclusion, "NO_AMBIENT_OCCLUSION")                          \
    X(NoLighting, "NO_LIGHTING")                                           \
    X(Name, "Name")                                                        \
    X(Nodecals, "nodecals")                                                \
    X(OnlyNormals, "ONLY_NORMALS")                                         \
    X(Opaque, "opaque")                                                    \
    X(Outline, "outline")                                                  \
    X(Refraction, "REFRACTION")                                            \
    X(Skinned, "SKINNED")                                                  \
    X(Shadow, "shadow")                                                    \
    X(Translucent, "translucent")                                          \
    X(UseAlphaTest, "USE_ALPHA_TEST")                                      \
    X(UseBaseUvScroll, "USE_BASE_UV_SCROLL")                               \
    X(UseBlend, "USE_BLEND")                                               \
    X(UseColoring, "USE_COLORING")                                         \
    X(UseColoringDiffuse, "USE_COLORING_DIFFUSE")                          \
    X(UseColoringDiffuseLayer, "USE_COLORING_DIFFUSE_LAYER")               \
    X(UseDetail, "USE_DETAIL")                                             \
    X(UseEmissivemap, "USE_EMISSIVEMAP")                                   \
    X(UseEmissiveAlphaTest, "USE_EMISSIVE_ALPHA_TEST")                     \
    X(UseEmissiveUvScroll, "USE_EMISSIVE_UV_SCROLL")                       \
    X(UseGeometryDistortion, "USE_GEOMETRY_DISTORTION")                    \
    X(UseGeometryDistortionDir, "USE_GEOMETRY_DISTORTION_DIR")             \
    X(UseGeometryDistortionMask, "USE_GEOMETRY_DISTORTION_MASK")           \
    X(UseGeometryRgbDistortion, "USE_GEOMETRY_RGB_DISTORTION")             \
    X(UseLayer, "USE_LAYER")                                               \
    X(UseLayerUvScroll, "USE_LAYER_UV_SCROLL")                             \
    X(UseLdrEncode, "USE_LDR_ENCODE")                                      \
    X(UseRefraction, "USE_REFRACTION")                                     \
    X(UseVertexColor, "USE_VERTEX_COLOR")                                  \
    X(UseVertexColorBAsAlpha, "USE_VERTEX_COLOR_B_AS_ALPHA")               \
    X(UseWind, "USE_WIND")                                                 \
    X(WaterScreenSpace, "WATER_SCREEN_SPACE")                              \
    X(Weapon2, "WEAPON2")                                                  \
    X(Weapon, "WEAPON")                                                    \
    X(Water, "water")                                                      \
    X(WaterMask, "water_mask")                                             \
    X(WaterOpaque, "water_opaque")                                         \
    X(XrayBlocker, "XRAY_BLOCKER")

// Keeps the id and drops the text; the comma ends each enumerator, so Count can follow the
// expanded list directly.
#define CORV_MATERIAL_KEYWORD_ENUM(id, text) id,
// Count comes last and so equals the number of keywords; it is not a keyword itself and has no
// text. Two lines with the same id would fail to compile here.
enum class EMaterialKeyword : uint16_t { CORV_MATERIAL_KEYWORDS(CORV_MATERIAL_KEYWORD_ENUM) Count };
#undef CORV_MATERIAL_KEYWORD_ENUM

// Keeps the text and drops the id. Both helper macros are undefined right after use so that they
// do not leak into including files, while the list itself stays defined.
#define CORV_MATERIAL_KEYWORD_TEXT(id, text) text,
// Expanded from the same list in the same order as the enum, so index 1 holds "ALPHA_BLEND", the
// text of AlphaBlend. inline gives all translation units one shared table.
inline constexpr const char* kMaterialKeywordTexts[] = {CORV_MATERIAL_KEYWORDS(CORV_MATERIAL_KEYWORD_TEXT)};
#undef CORV_MATERIAL_KEYWORD_TEXT

// The definition is constinit, which rules out a dynamic initializer, so the object itself does
// not depend on the order in which translation units start up.
extern TConstantGroup<EMaterialKeyword, String, char> MaterialKeywords;

// A keyword's text, usable in constant tables.
constexpr const char* MaterialKeywordText(EMaterialKeyword id)
{
    // id must be a real keyword: Count would index one past the end of the table, which a constant
    // expression rejects at compile time but a run-time call does not check.
    return kMaterialKeywordTexts[uint32_t(id)];
}
