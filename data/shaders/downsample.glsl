// Writes the half-size depth: each pixel takes the nearest of the 2 x 2
// view-depth texels under it (the depth target at slot 15), so half-size
// translucents are hidden wherever any of the four is in front. Registers: 0
// the quad, 1 the offsets (0.5 / W, 0.5 / H, -0.5 / W, 0.5 / H) to the
// texel centres. No colour is written.
// RANDOMIZE: the same (the renderer asks for it but draws with the plain one).
#define PASS_REGISTERS 2
#include "screen.glsli"

#ifdef VERTEX_SHADER
layout(location = 0) out vec2 TexCoord;
void main()
{
    gl_Position = vec4(ScreenRectPoint(PassRegister[0], QuadCorner.xy), 0.0, 1.0);
    TexCoord = DeviceToTexture(gl_Position.xy);
}
#else
layout(location = 0) in vec2 TexCoord;
layout(binding = 15) uniform sampler2D SceneDepth;
#pragma texture(SceneDepth, SceneDepth, black_d, 8)

void main()
{
    vec4 o = PassRegister[1];
    float a = texture(SceneDepth, TexCoord + o.xy).r;
    float b = texture(SceneDepth, TexCoord + o.zw).r;
    float c = texture(SceneDepth, TexCoord - o.xy).r;
    float d = texture(SceneDepth, TexCoord - o.zw).r;
    gl_FragDepth = min(min(a, b), min(c, d));
}
#endif
