// Depth of field: blends the scene (slot 12) towards a disc blur of
// DOF_SAMPLE_COUNT x 4 taps (rings at the step of register 2 and its
// half) by the weight the tone mapping left in alpha.
#define PASS_REGISTERS 3
#include "post.glsli"

#ifdef PIXEL_SHADER
layout(binding = 12) uniform sampler2D Source;
#pragma texture(Source, Source, black_d, 3)
void main()
{
    vec4 centre = texture(Source, TexCoord);
    vec3 sum = centre.rgb;
    const int taps = DOF_SAMPLE_COUNT * 4;
    for (int i = 0; i < taps; ++i)
    {
        float angle = 6.2831853 * (float(i) + 0.5) / float(taps);
        float ring = (i % 2 == 0) ? 1.0 : 0.5;
        sum += texture(Source, TexCoord + vec2(cos(angle), sin(angle)) * PassRegister[2].xy * ring).rgb;
    }
    OutColour = vec4(mix(centre.rgb, sum / float(taps + 1), clamp(centre.a, 0.0, 1.0)), 1.0);
}
#endif
