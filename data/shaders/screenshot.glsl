// Resolves the screenshot's accumulation target at slot 0 into the picture.
// ANTIALIASED: the target holds the sum of the samples (16, the renderer's
// sample count for picture files); the picture is their mean.
#define PASS_REGISTERS 2
#include "screen_copy.glsli"

#ifdef PIXEL_SHADER
#define SCREENSHOT_SAMPLES 16.0
layout(binding = 0) uniform sampler2D Accumulation;
#pragma texture(Accumulation, Accumulation, black_d, 8)

void main()
{
    vec4 colour = texture(Accumulation, TexCoord);
#ifdef ANTIALIASED
    colour /= SCREENSHOT_SAMPLES;
#endif
    OutColour = vec4(colour.rgb, 1.0);
}
#endif
