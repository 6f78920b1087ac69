// Temporal filter of the ambient occlusion: each pixel's position is
// rebuilt from its view depth (slot 3; clip z = R1.x (-1 / d) + R1.y),
// carried into the previous frame's clip space by the reprojection matrix
// (registers 3-6, its columns) and the previous result (slot 0) read there
// is mixed with the new one (slot 1) by the history weight (register 2.x);
// a position that leaves the screen takes the new value.
#define PASS_REGISTERS 7
#define POST_TEXCOORD_FROM_POSITION 1
#include "post.glsli"

#ifdef PIXEL_SHADER
layout(binding = 0) uniform sampler2D Previous;
#pragma texture(Previous, Previous, blank_d, 3)
layout(binding = 1) uniform sampler2D Current;
#pragma texture(Current, Current, blank_d, 8)
layout(binding = 3) uniform sampler2D DepthNow;
#pragma texture(DepthNow, DepthNow, black_d, 8)
void main()
{
    float now = texture(Current, TexCoord).r;
    float d = texture(DepthNow, TexCoord).r;
    float z = PassRegister[1].x * (-1.0 / max(d, 1e-6)) + PassRegister[1].y;
    vec4 clip = vec4(TexCoord.x * 2.0 - 1.0, 1.0 - TexCoord.y * 2.0, z, 1.0);
    vec4 previous = vec4(dot(PassRegister[3], clip), dot(PassRegister[4], clip), dot(PassRegister[5], clip),
                         dot(PassRegister[6], clip));
    float result = now;
    if (previous.w > 1e-6)
    {
        vec2 uv = DeviceToTexture(previous.xy / previous.w);
        if (all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0))))
            result = mix(now, texture(Previous, uv).r, clamp(PassRegister[2].x, 0.0, 1.0));
    }
    OutColour = vec4(result);
}
#endif
