// One direction of the separable glow blur: seven taps of the source (slot
// 12), the centre and three on each side at the offsets of registers 3 and
// 4 (in texture units), weights 0.2, 0.18, 0.13 and 0.09 from the centre
// out (they sum to 1, so a flat image stays flat). Coordinates are clamped
// to the blurred area (register 2: its right and bottom edge).
#define PASS_REGISTERS 5
#include "post.glsli"

#ifdef PIXEL_SHADER
layout(binding = 12) uniform sampler2D Source;
#pragma texture(Source, Source, black_d, 3)

vec4 Tap(vec2 uv)
{
    return texture(Source, clamp(uv, vec2(0.0), PassRegister[2].xy));
}

void main()
{
    vec2 far = PassRegister[3].xy, middle = PassRegister[3].zw, near = PassRegister[4].xy;
    vec4 sum = 0.2 * Tap(TexCoord);
    sum += 0.18 * (Tap(TexCoord + near) + Tap(TexCoord - near));
    sum += 0.13 * (Tap(TexCoord + middle) + Tap(TexCoord - middle));
    sum += 0.09 * (Tap(TexCoord + far) + Tap(TexCoord - far));
    OutColour = sum;
}
#endif
