// Draws a movie picture from its planes: Y at slot 0, U at 1 and V at 2
// (each one byte a texel, U and V at half size), converted from the
// encoder's limited-range BT.601 to RGB. Register 0 places the quad,
// register 1 is its texture rectangle and register 2 the colour it is
// tinted by (white, grey when dimmed; its alpha is the fade).
// ALPHA_PLANE: slot 3 holds a fourth plane that multiplies the alpha.
#define PASS_REGISTERS 3
#include "screen.glsli"

#ifdef VERTEX_SHADER
layout(location = 0) out vec2 TexCoord;
void main()
{
    gl_Position = vec4(ScreenRectPoint(PassRegister[0], QuadCorner.xy), 0.0, 1.0);
    TexCoord = ScreenRectPoint(PassRegister[1], QuadCorner.xy);
}
#else
layout(location = 0) in vec2 TexCoord;
layout(location = 0) out vec4 OutColour;
layout(binding = 0) uniform sampler2D PlaneY;
#pragma texture(PlaneY, PlaneY, black_d, 3)
layout(binding = 1) uniform sampler2D PlaneU;
#pragma texture(PlaneU, PlaneU, black_d, 3)
layout(binding = 2) uniform sampler2D PlaneV;
#pragma texture(PlaneV, PlaneV, black_d, 3)
#ifdef ALPHA_PLANE
layout(binding = 3) uniform sampler2D PlaneA;
#pragma texture(PlaneA, PlaneA, black_d, 3)
#endif

void main()
{
    float y = 1.164383 * (texture(PlaneY, TexCoord).r - 16.0 / 255.0);
    float u = texture(PlaneU, TexCoord).r - 128.0 / 255.0;
    float v = texture(PlaneV, TexCoord).r - 128.0 / 255.0;
    vec3 rgb = vec3(y + 1.596027 * v, y - 0.391762 * u - 0.812968 * v, y + 2.017232 * u);
    float alpha = PassRegister[2].a;
#ifdef ALPHA_PLANE
    alpha *= texture(PlaneA, TexCoord).r;
#endif
    OutColour = vec4(clamp(rgb, 0.0, 1.0) * PassRegister[2].rgb, alpha);
}
#endif
