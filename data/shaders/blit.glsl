// Copies the texture at slot 0. Register 0 places the quad, register 1 gives
// its texture rectangle.
// GRAYSCALE: the luminance (Rec. 601 weights) in red, green and blue. It is
// drawn with one rectangle only (the held frame over the whole target), so
// it reads the texture where it draws.
// CLAMP_UV: register 2 is the clamp rectangle (left, top, right, bottom in
// texture units); coordinates are clamped to it so a stretched copy of part
// of a texture never samples beyond that part.
#ifdef CLAMP_UV
#define PASS_REGISTERS 3
#elif defined(GRAYSCALE)
#define PASS_REGISTERS 1
#else
#define PASS_REGISTERS 2
#endif
#include "screen.glsli"

#ifdef VERTEX_SHADER
layout(location = 0) out vec2 TexCoord;
void main()
{
    gl_Position = vec4(ScreenRectPoint(PassRegister[0], QuadCorner.xy), 0.0, 1.0);
#ifdef GRAYSCALE
    TexCoord = DeviceToTexture(gl_Position.xy);
#else
    TexCoord = ScreenRectPoint(PassRegister[1], QuadCorner.xy);
#endif
}
#else
layout(location = 0) in vec2 TexCoord;
layout(location = 0) out vec4 OutColour;
layout(binding = 0) uniform sampler2D Source;
#pragma texture(Source, Source, black_d, 3)

void main()
{
    vec2 uv = TexCoord;
#ifdef CLAMP_UV
    uv = clamp(uv, PassRegister[2].xy, PassRegister[2].zw);
#endif
    vec4 colour = texture(Source, uv);
#ifdef GRAYSCALE
    colour.rgb = vec3(dot(colour.rgb, vec3(0.299, 0.587, 0.114)));
#endif
    OutColour = colour;
}
#endif
