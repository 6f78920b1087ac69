// The sun shafts at half size into the lighting target: 32 taps of the
// blurred mask (slot 0) from the pixel towards the sun (register 0.xy, in
// the mask's texture units), each weighted by decay^i (register 0.z), times
// the colour and fade of register 1. Register 2.xy scales the viewport's
// 0..1 to the mask's texture units.
#define PASS_REGISTERS 3
#include "screen_triangle.glsli"

#ifdef PIXEL_SHADER
layout(binding = 0) uniform sampler2D Mask;
#pragma texture(Mask, Mask, black_d, 3)
void main()
{
    vec2 uv = TexCoord * PassRegister[2].xy;
    vec2 step = (PassRegister[0].xy - uv) / 32.0;
    float decay = clamp(PassRegister[0].z, 0.0, 1.0);
    float weight = 1.0;
    vec3 sum = vec3(0.0);
    float total = 0.0;
    for (int i = 0; i < 32; ++i)
    {
        sum += texture(Mask, uv + step * float(i)).rgb * weight;
        total += weight;
        weight *= decay;
    }
    OutColour = vec4(sum / max(total, 1e-4) * PassRegister[1].rgb * PassRegister[1].a, 1.0);
}
#endif
