// One direction of the occlusion blur: five taps of slot 0 two texels
// apart along register 1's step (weights 1, 2, 3, 2, 1 over 9).
// QUALITY_LOW: three taps (1, 2, 1 over 4). FINAL_PASS: the same.
// The target is the source's size and the step a whole texel, so every tap
// falls on a texel's centre, where filtering would only give that texel
// back: the source is read with point sampling (clamped at the edges, as
// a filtered read was), which a software rasteriser does much faster.
#define PASS_REGISTERS 2
#define POST_TEXCOORD_FROM_POSITION 1
#include "post.glsli"

#ifdef PIXEL_SHADER
layout(binding = 0) uniform sampler2D Source;
#pragma texture(Source, Source, blank_d, 8)
void main()
{
    vec2 step = PassRegister[1].xy;
#ifdef QUALITY_LOW
    vec4 sum = 2.0 * texture(Source, TexCoord) + texture(Source, TexCoord + step) + texture(Source, TexCoord - step);
    OutColour = sum / 4.0;
#else
    vec4 sum = 3.0 * texture(Source, TexCoord);
    sum += 2.0 * (texture(Source, TexCoord + step) + texture(Source, TexCoord - step));
    sum += texture(Source, TexCoord + 2.0 * step) + texture(Source, TexCoord - 2.0 * step);
    OutColour = sum / 9.0;
#endif
}
#endif
