// Halves a colour target: each pixel is the mean of the 2 x 2 source texels
// under it. Registers: 0 the quad, 1 its texture rectangle, 2 the offsets
// (0.5 / W, 0.5 / H, -0.5 / W, 0.5 / H) from the pixel's centre, which lies
// on the corner the four texels share, to their centres. Source at slot 0.
#define PASS_REGISTERS 3
#include "screen_copy.glsli"

#ifdef PIXEL_SHADER
layout(binding = 0) uniform sampler2D Source;
#pragma texture(Source, Source, black_d, 8)

void main()
{
    vec4 o = PassRegister[2];
    OutColour = 0.25 * (texture(Source, TexCoord + o.xy) + texture(Source, TexCoord + o.zw) +
                        texture(Source, TexCoord - o.xy) + texture(Source, TexCoord - o.zw));
}
#endif
