// Outline compose: the dilated outline (slot 0) softened over 2 x 2 texels
// (register 2 holds the offsets), added onto the target.
#define PASS_REGISTERS 3
#include "post_copy.glsli"

#ifdef PIXEL_SHADER
layout(binding = 0) uniform sampler2D Outline;
#pragma texture(Outline, Outline, black_d, 3)
void main()
{
    vec4 o = PassRegister[2];
    OutColour = 0.25 * (texture(Outline, TexCoord + o.xy) + texture(Outline, TexCoord + o.zw) +
                        texture(Outline, TexCoord - o.xy) + texture(Outline, TexCoord - o.zw));
}
#endif
