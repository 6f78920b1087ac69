// Composes a half-size offscreen run (slot 13) over the scene: register 0
// places the run's rectangle, register 1 its texture rectangle, register
// 2.x the run's nearest depth, at which the quad is drawn so the depth test
// hides it behind nearer geometry. The offscreen colour is premultiplied
// (alpha the coverage), as its blend preset expects.
#define PASS_REGISTERS 3
#include "screen.glsli"

#ifdef VERTEX_SHADER
layout(location = 0) out vec2 TexCoord;
void main()
{
    gl_Position = vec4(ScreenRectPoint(PassRegister[0], QuadCorner.xy), PassRegister[2].x, 1.0);
    TexCoord = ScreenRectPoint(PassRegister[1], QuadCorner.xy);
}
#else
layout(location = 0) in vec2 TexCoord;
layout(location = 0) out vec4 OutColour;
layout(binding = 13) uniform sampler2D Offscreen;
#pragma texture(Offscreen, Offscreen, black_d, 3)
void main()
{
    OutColour = texture(Offscreen, TexCoord);
}
#endif
