// Flare billboards and their occlusion quads ("Flare" vertices: world
// position, colour, texture u, v and a third coordinate).
// OCCLUSION (the occlusion-query quad): a flat magenta, visible only when
//   r_draw_flare_occlusion gives it a preset that writes colour.
// Billboards: the texture at slot 0 times the vertex colour (whose alpha
//   carries the flare's visibility).
// BLEND_MODE_BLEND: alpha blending; BLEND_MODE_ADD: premultiplied by alpha
//   for additive blending; BLEND_MODE_MUL: towards 1 where transparent.
// SOFT: fades where the scene (depth at slot 15) lies close behind, as
//   the primitive drawer's SOFT (SoftnessDistanceParam).
// NOISE, NOISE2 (and their _ADD forms): the "noise" texture (slot 1) at the
//   texture coordinates scaled and moved by FlareNoiseUVMulAdd (first or
//   second register: scale xy, offset zw) multiplies (adds to) the colour.
// OCCLUSION_FLARE changes nothing here: the visibility is in the colour.
#include "common.glsli"

#if defined(SOFT) || defined(NOISE) || defined(NOISE2) || defined(NOISE_ADD) || defined(NOISE2_ADD)
layout(std140, binding = 1) uniform PerDraw
{
#ifdef SOFT
    float SoftnessDistanceParam;
#endif
#if defined(NOISE) || defined(NOISE2) || defined(NOISE_ADD) || defined(NOISE2_ADD)
    vec4 FlareNoiseUVMulAdd[2];
#endif
};
#endif

#ifdef VERTEX_SHADER
layout(location = LOCATION_POSITION) in vec3 Position;
layout(location = LOCATION_COLOR) in vec4 Colour;
layout(location = LOCATION_TEXCOORD0) in vec3 UV;
layout(location = 0) out vec4 VertexColour;
layout(location = 1) out vec2 TexCoord;
void main()
{
    gl_Position = vec4(Position, 1.0) * VIEW_PROJECTION;
    VertexColour = Colour;
    TexCoord = UV.xy;
}
#else
layout(location = 0) in vec4 VertexColour;
layout(location = 1) in vec2 TexCoord;
layout(location = 0) out vec4 OutColour;
#ifndef OCCLUSION
layout(binding = 0) uniform sampler2D Billboard;
#pragma texture(Billboard, Billboard, black_d, 3)
#endif
#if defined(NOISE) || defined(NOISE2) || defined(NOISE_ADD) || defined(NOISE2_ADD)
layout(binding = 1) uniform sampler2D Noise;
#pragma texture(Noise, Noise, noise, 2)
#endif
#ifdef SOFT
layout(binding = 15) uniform sampler2D SceneDepth;
#pragma texture(SceneDepth, SceneDepth, black_d, 8)
#endif

void main()
{
#ifdef OCCLUSION
    OutColour = vec4(1.0, 0.0, 1.0, 1.0);
#else
    vec4 colour = texture(Billboard, TexCoord) * VertexColour;
#if defined(NOISE) || defined(NOISE_ADD)
    float first = texture(Noise, TexCoord * FlareNoiseUVMulAdd[0].xy + FlareNoiseUVMulAdd[0].zw).r;
#endif
#if defined(NOISE2) || defined(NOISE2_ADD)
    float second = texture(Noise, TexCoord * FlareNoiseUVMulAdd[1].xy + FlareNoiseUVMulAdd[1].zw).r;
#endif
#ifdef NOISE
    colour.rgb *= first;
#endif
#ifdef NOISE_ADD
    colour.rgb += first * colour.a;
#endif
#ifdef NOISE2
    colour.rgb *= second;
#endif
#ifdef NOISE2_ADD
    colour.rgb += second * colour.a;
#endif
#ifdef SOFT
    float gap = max(ViewDepth(texelFetch(SceneDepth, ivec2(gl_FragCoord.xy), 0).r) - ViewDepth(gl_FragCoord.z), 0.0);
    colour.a *= clamp(gap * gap * SoftnessDistanceParam, 0.0, 1.0);
#endif
#if defined(BLEND_MODE_ADD)
    colour.rgb *= colour.a;
#elif defined(BLEND_MODE_MUL)
    colour.rgb = mix(vec3(1.0), colour.rgb, colour.a);
#endif
    OutColour = colour;
#endif
}
#endif
