// Outline dilation: the outline mask (slot 0; red, green and blue mark the
// outline groups 1, 2 and 3) grown by the largest of four diagonal taps
// (register 2), less the mask itself, leaves a ring around each outlined
// object, coloured by its group's colour (registers 3 to 5).
#define PASS_REGISTERS 6
#include "post_copy.glsli"

#ifdef PIXEL_SHADER
layout(binding = 0) uniform sampler2D Mask;
#pragma texture(Mask, Mask, black_d, 3)
void main()
{
    vec4 o = PassRegister[2];
    vec3 inside = texture(Mask, TexCoord).rgb;
    vec3 grown = max(max(texture(Mask, TexCoord + o.xy).rgb, texture(Mask, TexCoord - o.xy).rgb),
                     max(texture(Mask, TexCoord + o.zy).rgb, texture(Mask, TexCoord - o.zy).rgb));
    grown = max(grown, inside);
    vec3 ring = clamp(grown - inside, 0.0, 1.0);
    OutColour = ring.r * PassRegister[3] + ring.g * PassRegister[4] + ring.b * PassRegister[5];
}
#endif
