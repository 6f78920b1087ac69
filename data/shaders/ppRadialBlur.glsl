// Radial blur: 8 taps of the source (slot 12) towards the centre along the
// per-vertex offset of register 2 (its corners interpolated over the quad:
// 2 strength (uv - centre)), mixed with the source by register 3.x.
#define PASS_REGISTERS 4
#define POST_OWN_VERTEX_STAGE 1
#include "post.glsli"

#ifdef VERTEX_SHADER
layout(location = 1) out vec2 Offset;
void main()
{
    gl_Position = vec4(ScreenRectPoint(PassRegister[0], QuadCorner.xy), 0.0, 1.0);
    TexCoord = TexRectPoint(PassRegister[1], QuadCorner.xy);
    Offset = TexRectPoint(PassRegister[2], QuadCorner.xy);
}
#else
layout(location = 1) in vec2 Offset;
layout(binding = 12) uniform sampler2D Source;
#pragma texture(Source, Source, black_d, 3)
void main()
{
    vec4 c = texture(Source, TexCoord);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 8; ++i)
        sum += texture(Source, TexCoord - Offset * (float(i) / 8.0) * 0.5);
    OutColour = mix(c, sum / 8.0, clamp(PassRegister[3].x, 0.0, 1.0));
}
#endif
