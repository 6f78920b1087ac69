// Opaque materials, in the two passes of the light pre-pass.
// ONLY_NORMALS (G-buffer pass): writes the view-space normal (gbuffer.glsli)
//   into target 7; the depth-stencil preset writes depth and stencil.
//   USE_NORMALMAP: the normal is bent by the "Normal" texture at slot 2, a
//   tangent-space normal (n / 2 + 1 / 2; x along the texture's u, the
//   vertex tangent, y along v, z out of the surface).
// Otherwise (compose pass): diffuse x (light + ambient) + specular, where
//   light is the lighting target at slot 13 (rgb the diffuse light, a the
//   specular term), ambient the view block's ambient colour (register 27),
//   both scaled by the ambient occlusion at slot 16 ("blank_d" when off;
//   skipped with NO_AMBIENT_OCCLUSION) times fAOMultiplier; specular is
//   light.a x the "Specular" texture x fSpecularMultiplier.
//   NO_LIGHTING: the diffuse colour as it is.
//   FOG and MOOD_COLOR: fog.glsli.
//   USE_SKIN_SUBDERMAL_COLOR or USE_TRANSLUCENCY (skin): the material's
//   skin profile, record round(fMaterialBufferId x 1023) of the shader
//   constant tables (constant slot 3: 1024 records of two registers, the
//   subdermal colour with the specular power, then the translucency),
//   adds the light scattered under the skin: diffuse x subdermal colour x
//   translucency x (light + ambient), with the same occlusion. The
//   specular term stays the lights' own (the G-buffer carries no power).
//   Alpha: 0, which marks the pixel as no sky for the sun shafts' mask
//   (the target is cleared to alpha 1); ALPHA_BLEND writes the diffuse
//   alpha for its blend preset, which keeps the target's alpha.
//   ALLOW_MIRROR: the surface shows the mirror's reflection (slot 14,
//   drawn this frame by the mirror pass) times the mirror's colour
//   multiplier (register 19's w), over its own colour by the mirror's
//   blend (register 12's x; 0 when the mirror pass did not draw).
// HUD, BLOCK_SUN_SHAFTS, DETAIL_BLEND_MULTIPLY and any keyword of a
// material's own list change nothing here.
#include "gbuffer.glsli"

#define MATERIAL_COLORING 1
#if !defined(ONLY_NORMALS) && !defined(NO_LIGHTING) && (defined(USE_SKIN_SUBDERMAL_COLOR) || defined(USE_TRANSLUCENCY))
#define MATERIAL_SKIN 1
#endif
layout(std140, binding = 1) uniform PerDraw
{
    vec4 ObjectToWorld[3];
    vec4 fColoring;
#ifdef USE_ALPHA_TEST
    vec4 fAlphaTest;
#endif
#if defined(DISSOLVE) || defined(DISSOLVE_FROM_DIFFUSE) || defined(DISSOLVE_FROM_SCREEN_POSITION)
    vec4 vDissolveBorderParams;
#endif
#if !defined(ONLY_NORMALS) && !defined(NO_LIGHTING)
    float fSpecularMultiplier;
    float fAOMultiplier;
#endif
#ifdef MATERIAL_SKIN
    float fMaterialBufferId;
#endif
};
#ifdef MATERIAL_SKIN
layout(std140, binding = 3) uniform ShaderConstantTables { vec4 SkinProfiles[2048]; };
#endif
#include "mesh.glsli"
#include "material.glsli"
#include "fog.glsli"

#ifdef VERTEX_SHADER
layout(location = 0) out vec3 ViewNormal;
layout(location = 1) out vec2 TexCoord;
layout(location = 2) out vec4 VertexColour;
layout(location = 3) out vec3 WorldPosition;
#if defined(ONLY_NORMALS) && defined(USE_NORMALMAP)
layout(location = 4) out vec3 ViewTangent;
#endif
void main()
{
    vec3 world = MeshWorldPosition();
    gl_Position = vec4(world, 1.0) * VIEW_PROJECTION;
    ViewNormal = WorldToViewDirection(MeshWorldNormal());
#if defined(ONLY_NORMALS) && defined(USE_NORMALMAP)
    ViewTangent = WorldToViewDirection(MeshWorldTangent());
#endif
    TexCoord = UV0;
    VertexColour = MeshVertexColour();
    MeshInstanceOutputs();
    WorldPosition = world;
}
#else
layout(location = 0) in vec3 ViewNormal;
layout(location = 1) in vec2 TexCoord;
layout(location = 2) in vec4 VertexColour;
layout(location = 3) in vec3 WorldPosition;
layout(location = 0) out vec4 OutColour;
#if defined(ONLY_NORMALS) && defined(USE_NORMALMAP)
layout(location = 4) in vec3 ViewTangent;
layout(binding = 2) uniform sampler2D NormalMap;
#pragma texture(NormalMap, Normal, blank_d, 0)

// The surface normal bent by the normal map.
vec3 MappedNormal(vec3 n)
{
    vec3 t = ViewTangent - n * dot(ViewTangent, n);
    t = dot(t, t) > 1e-8 ? normalize(t) : vec3(1.0, 0.0, 0.0);
    vec3 b = cross(n, t);
    vec3 m = texture(NormalMap, TexCoord).xyz * 2.0 - 1.0;
    vec3 bent = t * m.x + b * m.y + n * m.z;
    return dot(bent, bent) > 1e-8 ? normalize(bent) : n;
}
#endif

#ifndef ONLY_NORMALS
#ifndef NO_LIGHTING
layout(binding = 1) uniform sampler2D Specular;
#pragma texture(Specular, Specular, black_d, 0)
layout(binding = 13) uniform sampler2D Lighting;
#pragma texture(Lighting, Lighting, black_d, 8)
#ifndef NO_AMBIENT_OCCLUSION
layout(binding = 16) uniform sampler2D AmbientOcclusion;
#pragma texture(AmbientOcclusion, AmbientOcclusion, blank_d, 8)
#endif
#endif

#ifdef ALLOW_MIRROR
layout(binding = 14) uniform sampler2D MirrorImage;
#pragma texture(MirrorImage, MirrorImage, black_d, 3)

// The mirror's camera is this one reflected in the mirror's plane, and
// its view turned upside down to keep the winding: a point of the plane
// lies in its picture at this pixel's column and mirrored row.
vec3 Reflection()
{
    vec2 uv = gl_FragCoord.xy * ViewRegister[15].xy;
    return texture(MirrorImage, vec2(uv.x, 1.0 - uv.y)).rgb * ViewRegister[19].w;
}
#endif
#endif

void main()
{
    vec4 diffuse = MaterialDiffuse(TexCoord);
    MaterialClip(TexCoord, diffuse.a);
#ifdef ONLY_NORMALS
    vec3 normal = normalize(gl_FrontFacing ? ViewNormal : -ViewNormal);
#ifdef USE_NORMALMAP
    normal = MappedNormal(normal);
#endif
    OutColour = EncodeNormal(normal);
#else
    vec3 colour = diffuse.rgb * VertexColour.rgb;
#ifndef NO_LIGHTING
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    vec4 light = texelFetch(Lighting, pixel, 0);
    float occlusion = 1.0;
#ifndef NO_AMBIENT_OCCLUSION
    // Clamped: with ambient occlusion off the slot holds the 1 x 1 "blank_d".
    ivec2 occlusionTexel = min(pixel, textureSize(AmbientOcclusion, 0) - 1);
    occlusion = mix(1.0, texelFetch(AmbientOcclusion, occlusionTexel, 0).r, clamp(fAOMultiplier, 0.0, 1.0));
#endif
    vec3 specular = texture(Specular, TexCoord).rgb * light.a * fSpecularMultiplier;
    vec3 received = (light.rgb + ViewRegister[27].rgb) * occlusion;
#ifdef MATERIAL_SKIN
    int record = clamp(int(fMaterialBufferId * 1023.0 + 0.5), 0, 1023);
    received += SkinProfiles[record * 2].rgb * SkinProfiles[record * 2 + 1].x * received;
#endif
    colour = colour * received + specular;
#endif
#ifdef ALLOW_MIRROR
    colour = mix(colour, Reflection(), clamp(ViewRegister[12].x, 0.0, 1.0));
#endif
    colour = ApplyFogAndMood(colour, ViewDepth(gl_FragCoord.z), WorldPosition.y);
#ifdef ALPHA_BLEND
    OutColour = vec4(colour, diffuse.a);
#else
    OutColour = vec4(colour, 0.0);
#endif
#endif
}
#endif
