// A textured sprite (busy indicator, restart image): constant slot 1 holds
// the corner vector C and a 4x4 matrix M (registers 1-4, its rows). The
// quad spans C.xy to -C.xy around its centre (C.xy is its lower left
// corner), is transformed as a row vector by M and moved by C.zw; it shows
// the whole texture of slot 0 upright.
#define PASS_REGISTERS 5
#include "screen.glsli"

#ifdef VERTEX_SHADER
layout(location = 0) out vec2 TexCoord;
void main()
{
    vec2 local = -QuadCorner.xy * PassRegister[0].xy;
    vec4 placed = local.x * PassRegister[1] + local.y * PassRegister[2] + PassRegister[4];
    gl_Position = vec4(placed.xy + PassRegister[0].zw, 0.0, 1.0);
    TexCoord = vec2(QuadCorner.x * 0.5 + 0.5, 0.5 - QuadCorner.y * 0.5);
}
#else
layout(location = 0) in vec2 TexCoord;
layout(location = 0) out vec4 OutColour;
layout(binding = 0) uniform sampler2D Sprite;
#pragma texture(Sprite, Sprite, black_d, 2)

void main()
{
    OutColour = texture(Sprite, TexCoord);
}
#endif
