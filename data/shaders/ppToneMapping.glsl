// Tone mapping: the last full-screen pass of the scene, writing 8-bit
// colour with the gamma of the view block (register 37.x, the inverse
// gamma). The block (PostProcessConstants.h): registers 1-6 the texture
// rectangles of the scene, glow, the centred screen (-0.5..0.5), noise,
// the sun shafts' half-size area and the scene blur; 7 the pixel offsets,
// 8 glow tint and sharpen factor, 9 vignette ramp and half texel, 10 noise,
// 11 (0.5^G, grading strength, flag, blur strength), 12 the depth-of-field
// ramps, 13 image values (not read: they are zero outside screenshots).
// POST_PROCESS_OFF: the scene colour (slot 12) with only the gamma.
// Otherwise, in this order:
//   BLUR           mix towards the blurred scene (slot 8) by the strength
//   GLOW           + glow (slot 13) x tint
//   SUN_SHAFTS     + the shafts (slot 11)
//   SHARPEN        + (colour - mean of the 4 neighbours) x (factor - 1)
//   VIGNETTE       x (1 - clamp(r x ramp.x + ramp.y)), r the distance
//                  from the centre
//   NOISE          + (noise (slot 14) - 0.5) x the first noise value
//   COLOR_GRADING  mix towards the look-up of the colour by the strength:
//                  the texture at slot 10 is a 256 x 16 strip of 16
//                  squares of 16 x 16, red across a square, green down it,
//                  blue choosing the square (linear between squares)
//   DOF            alpha = the depth-of-field weight (slot 15's view
//                  depth d): max(clamp(1 + d nd - nd ns), clamp(fd fs -
//                  fd d)) (a zero ramp is off), which the depth-of-field pass blends by.
#define PASS_REGISTERS 14
#define POST_OWN_VERTEX_STAGE 1
#include "post.glsli"

#ifdef VERTEX_SHADER
layout(location = 1) out vec2 GlowCoord;
layout(location = 2) out vec2 Centred;
layout(location = 3) out vec2 NoiseCoord;
layout(location = 4) out vec2 ShaftCoord;
layout(location = 5) out vec2 BlurCoord;
void main()
{
    vec2 c = QuadCorner.xy;
    gl_Position = vec4(ScreenRectPoint(PassRegister[0], c), 0.0, 1.0);
    TexCoord = TexRectPoint(PassRegister[1], c);
    GlowCoord = TexRectPoint(PassRegister[2], c);
    Centred = TexRectPoint(PassRegister[3], c);
    NoiseCoord = TexRectPoint(PassRegister[4], c);
    ShaftCoord = TexRectPoint(PassRegister[5], c);
    BlurCoord = TexRectPoint(PassRegister[6], c);
}
#else
layout(location = 1) in vec2 GlowCoord;
layout(location = 2) in vec2 Centred;
layout(location = 3) in vec2 NoiseCoord;
layout(location = 4) in vec2 ShaftCoord;
layout(location = 5) in vec2 BlurCoord;
layout(binding = 12) uniform sampler2D Scene;
#pragma texture(Scene, Scene, black_d, 3)
#ifdef GLOW
layout(binding = 13) uniform sampler2D Glow;
#pragma texture(Glow, Glow, black_d, 3)
#endif
#ifdef SUN_SHAFTS
layout(binding = 11) uniform sampler2D Shafts;
#pragma texture(Shafts, Shafts, black_d, 3)
#endif
#ifdef BLUR
layout(binding = 8) uniform sampler2D Blurred;
#pragma texture(Blurred, Blurred, black_d, 3)
#endif
#ifdef NOISE
layout(binding = 14) uniform sampler2D Noise;
#pragma texture(Noise, Noise, noise, 2)
#endif
#ifdef COLOR_GRADING
layout(binding = 10) uniform sampler2D Grading;
#pragma texture(Grading, Grading, blank_d, 3)

vec3 GradingLookUp(vec3 c)
{
    c = clamp(c, 0.0, 1.0);
    float square = c.b * 15.0;
    float first = floor(square);
    float second = min(first + 1.0, 15.0);
    vec2 inside = (c.rg * 15.0 + 0.5) / vec2(256.0, 16.0);
    vec3 a = texture(Grading, inside + vec2(first * 16.0 / 256.0, 0.0)).rgb;
    vec3 b = texture(Grading, inside + vec2(second * 16.0 / 256.0, 0.0)).rgb;
    return mix(a, b, square - first);
}
#endif
#ifdef DOF
layout(binding = 15) uniform sampler2D SceneDepth;
#pragma texture(SceneDepth, SceneDepth, black_d, 8)
#endif

// The quad puts every pixel on the centre of the scene texel under it (the
// scene target and this pass's have one size and origin), where the
// filtered look-up returns that texel alone: a fetch gives the same colour
// without the filter, most of this pass's cost on a software rasteriser.
vec3 SceneTexel()
{
    return texelFetch(Scene, ivec2(gl_FragCoord.xy), 0).rgb;
}

// A neighbour, clamped to the edge as the clamping sampler would be.
vec3 SceneTexel(ivec2 offset)
{
    ivec2 texel = clamp(ivec2(gl_FragCoord.xy) + offset, ivec2(0), textureSize(Scene, 0) - 1);
    return texelFetch(Scene, texel, 0).rgb;
}

void main()
{
    vec3 colour = SceneTexel();
    float alpha = 1.0;
#ifndef POST_PROCESS_OFF
#ifdef BLUR
    colour = mix(colour, texture(Blurred, BlurCoord).rgb, clamp(PassRegister[11].w, 0.0, 1.0));
#endif
#ifdef GLOW
    colour += texture(Glow, GlowCoord).rgb * PassRegister[8].rgb;
#endif
#ifdef SUN_SHAFTS
    colour += texture(Shafts, ShaftCoord).rgb;
#endif
#ifdef SHARPEN
    // Register 9.zw is half a scene texel: the neighbours are one texel away.
    vec3 around = 0.25 * (SceneTexel(ivec2(1, 0)) + SceneTexel(ivec2(-1, 0)) + SceneTexel(ivec2(0, 1)) +
                          SceneTexel(ivec2(0, -1)));
    colour += (colour - around) * (PassRegister[8].w - 1.0);
#endif
#ifdef VIGNETTE
    colour *= 1.0 - clamp(length(Centred) * PassRegister[9].x + PassRegister[9].y, 0.0, 1.0);
#endif
#ifdef NOISE
    colour += (texture(Noise, NoiseCoord).r - 0.5) * PassRegister[10].x;
#endif
#ifdef COLOR_GRADING
    colour = mix(colour, GradingLookUp(colour), clamp(PassRegister[11].y, 0.0, 1.0));
#endif
#ifdef DOF
    float d = ViewDepth(texelFetch(SceneDepth, ivec2(gl_FragCoord.xy), 0).r);
    vec4 ramps = PassRegister[12];
    float near = ramps.x != 0.0 ? clamp(1.0 + d * ramps.x - ramps.y, 0.0, 1.0) : 0.0;
    alpha = max(near, clamp(ramps.w - d * ramps.z, 0.0, 1.0));
#endif
#endif
    OutColour = vec4(pow(clamp(colour, 0.0, 1.0), vec3(INVERSE_GAMMA)), alpha);
}
#endif
