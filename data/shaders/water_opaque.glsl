// The water surface as an opaque material of the light pre-pass: the water
// mesh ("Water" vertex) placed as a patch under the camera and waved here,
// by the same waves the CPU evaluates for the particles and floating bodies.
// - Constant 0 (the world-rows slot, "ObjectToWorld") is the surface block:
//   register 0 = (texture offset 0, water level x scale0.z, integer centre
//   x), register 1 = (texture offset 1, water level x scale1.z, integer
//   centre y), register 2 = (centre fraction x, y, water level, 0).
// - World position: (x + centre x, y + centre y, water level + height),
//   height = sum over waves 0 and 1 of amplitude x sin(phase) x the vertex's
//   wave weight, phase = direction . world xy + speed x time (the view
//   block's time, register 14.w); the normal from the waves' slopes.
//   fWaterGeomWave0/1: (direction x, direction y, speed, amplitude).
// - ONLY_NORMALS (G-buffer pass): the view-space normal into target 7.
// - Otherwise (compose pass): as the "opaque" family, the diffuse ("Diffuse"
//   at the second texture coordinates, times fColoring) times (light +
//   ambient) + specular; NO_LIGHTING: the diffuse as it is. FOG and
//   MOOD_COLOR: fog.glsli.
// - WATER_SCREEN_SPACE: drawn where the level's water mask marked the
//   stencil (the depth-stencil presets of the pass do it); nothing here.
// ALLOW_MIRROR and a material's own keywords change nothing here.
#include "gbuffer.glsli"

#define MATERIAL_COLORING 1
#define MESH_WITHOUT_PER_DRAW 1
layout(std140, binding = 1) uniform PerDraw
{
    vec4 ObjectToWorld[3];
    vec4 fColoring;
    vec4 fWaterGeomWave0;
    vec4 fWaterGeomWave1;
#if !defined(ONLY_NORMALS) && !defined(NO_LIGHTING)
    float fSpecularMultiplier;
    float fAOMultiplier;
#endif
};
#include "material.glsli"
#include "fog.glsli"

#ifdef VERTEX_SHADER
layout(location = LOCATION_POSITION) in vec3 Position;
layout(location = LOCATION_TEXCOORD0) in vec2 UV0;
layout(location = LOCATION_TEXCOORD1) in vec2 UV1;
layout(location = LOCATION_TEXCOORD2) in float WaveWeight;
layout(location = LOCATION_TEXCOORD3) in float WaveValue;
layout(location = 0) out vec3 ViewNormal;
layout(location = 1) out vec2 TexCoord;
layout(location = 3) out vec3 WorldPosition;

// Adds one wave's height and slope at world xy.
void AddWave(vec4 wave, vec2 xy, float time, inout float height, inout vec2 slope)
{
    float phase = dot(wave.xy, xy) + wave.z * time;
    vec2 direction = dot(wave.xy, wave.xy) > 1e-14 ? normalize(wave.xy) : vec2(1.0, 0.0);
    height += wave.w * sin(phase);
    slope += wave.w * cos(phase) * direction;
}

void main()
{
    vec2 centre = vec2(ObjectToWorld[0].w, ObjectToWorld[1].w);
    float level = ObjectToWorld[2].z;
    vec2 xy = Position.xy + centre;
    float time = ViewRegister[14].w;
    float height = 0.0;
    vec2 slope = vec2(0.0);
    AddWave(fWaterGeomWave0, xy, time, height, slope);
    AddWave(fWaterGeomWave1, xy, time, height, slope);
    vec3 world = vec3(xy, level + Position.z + height * WaveWeight);
    gl_Position = vec4(world, 1.0) * VIEW_PROJECTION;
    ViewNormal = WorldToViewDirection(normalize(vec3(-slope * WaveWeight, 1.0)));
    TexCoord = UV1 + ObjectToWorld[1].xy;
    WorldPosition = world;
}
#else
layout(location = 0) in vec3 ViewNormal;
layout(location = 1) in vec2 TexCoord;
layout(location = 3) in vec3 WorldPosition;
layout(location = 0) out vec4 OutColour;

#if !defined(ONLY_NORMALS) && !defined(NO_LIGHTING)
layout(binding = 1) uniform sampler2D Specular;
#pragma texture(Specular, Specular, black_d, 0)
layout(binding = 13) uniform sampler2D Lighting;
#pragma texture(Lighting, Lighting, black_d, 8)
#endif

void main()
{
#ifdef ONLY_NORMALS
    OutColour = EncodeNormal(gl_FrontFacing ? ViewNormal : -ViewNormal);
#else
    vec3 colour = MaterialDiffuse(TexCoord).rgb;
#ifndef NO_LIGHTING
    vec4 light = texelFetch(Lighting, ivec2(gl_FragCoord.xy), 0);
    vec3 specular = texture(Specular, TexCoord).rgb * light.a * fSpecularMultiplier;
    colour = colour * (light.rgb + ViewRegister[27].rgb) + specular;
#endif
    colour = ApplyFogAndMood(colour, ViewDepth(gl_FragCoord.z), WorldPosition.y);
    OutColour = vec4(colour, 0.0);
#endif
}
#endif
