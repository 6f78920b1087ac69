// Shows a render target (slot 0) as it is, opaque.
// ALPHA: its alpha channel as grey.
#define PASS_REGISTERS 2
#include "screen_copy.glsli"

#ifdef PIXEL_SHADER
layout(binding = 0) uniform sampler2D Target;
#pragma texture(Target, Target, black_d, 8)

void main()
{
    vec4 colour = texture(Target, TexCoord);
#ifdef ALPHA
    OutColour = vec4(colour.aaa, 1.0);
#else
    OutColour = vec4(colour.rgb, 1.0);
#endif
}
#endif
