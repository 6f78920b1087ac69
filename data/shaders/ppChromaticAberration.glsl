// Chromatic aberration: red and blue of the source (slot 12) read shifted
// outwards and inwards from the screen centre by register 2's amount.
#define PASS_REGISTERS 3
#include "post.glsli"

#ifdef PIXEL_SHADER
layout(binding = 12) uniform sampler2D Source;
#pragma texture(Source, Source, black_d, 3)
void main()
{
    vec2 shift = (TexCoord - 0.5) * 2.0 * PassRegister[2].xy;
    vec4 c = texture(Source, TexCoord);
    OutColour = vec4(texture(Source, TexCoord + shift).r, c.g, texture(Source, TexCoord - shift).b, c.a);
}
#endif
