// The glow source: the composed scene (slot 12) averaged over 2 x 2 texels
// (register 2 holds the offsets to them) into the quarter-size glow area,
// keeping what lies above the threshold (register 3.x); register 3.y = 1
// keeps the whole colour.
#define PASS_REGISTERS 4
#include "post.glsli"

#ifdef PIXEL_SHADER
layout(binding = 12) uniform sampler2D Scene;
#pragma texture(Scene, Scene, black_d, 3)
void main()
{
    vec4 o = PassRegister[2];
    vec3 c = 0.25 * (texture(Scene, TexCoord + o.xy).rgb + texture(Scene, TexCoord + o.zw).rgb +
                     texture(Scene, TexCoord - o.xy).rgb + texture(Scene, TexCoord - o.zw).rgb);
    vec3 bright = max(c - vec3(PassRegister[3].x), vec3(0.0));
    OutColour = vec4(PassRegister[3].y > 0.5 ? c : bright, 1.0);
}
#endif
