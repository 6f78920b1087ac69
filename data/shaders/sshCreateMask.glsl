// The sun shafts' mask at half size: the sun texture (slot 1) placed on the
// rectangle of register 0 (its corners in texture units of the viewport),
// where the composed scene (slot 0) shows sky. The compose pass leaves the
// target's alpha at its clear value 1 where no opaque material drew and
// the materials write 0 (shaft blockers too), so the scene's alpha is the
// sky mask.
// SUN_BILLBOARD: the same.
#define PASS_REGISTERS 1
#include "screen_triangle.glsli"

#ifdef PIXEL_SHADER
layout(binding = 0) uniform sampler2D Scene;
#pragma texture(Scene, Scene, black_d, 3)
layout(binding = 1) uniform sampler2D Sun;
#pragma texture(Sun, Sun, black_d, 3)
void main()
{
    vec4 rect = PassRegister[0];
    vec2 sunUV = (TexCoord - rect.xy) / max(rect.zw - rect.xy, vec2(1e-6));
    vec4 sun = vec4(0.0);
    if (all(greaterThanEqual(sunUV, vec2(0.0))) && all(lessThanEqual(sunUV, vec2(1.0))))
        sun = texture(Sun, sunUV);
    float sky = texture(Scene, TexCoord).a;
    OutColour = vec4(sun.rgb * sun.a * sky, 1.0);
}
#endif
