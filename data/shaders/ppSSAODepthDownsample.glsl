// The half-size view depth for the ambient occlusion: each pixel keeps the
// nearest view depth of the 2 x 2 scene depths under it (slot 15), turned
// into a distance by register 2's terms (-I[2][3], -I[3][3]).
#define PASS_REGISTERS 3
#include "post.glsli"

#ifdef PIXEL_SHADER
layout(binding = 15) uniform sampler2D SceneDepth;
#pragma texture(SceneDepth, SceneDepth, black_d, 8)
void main()
{
    ivec2 size = textureSize(SceneDepth, 0);
    ivec2 p = ivec2(gl_FragCoord.xy) * 2;
    float z = 1.0;
    for (int i = 0; i < 4; ++i)
        z = min(z, texelFetch(SceneDepth, clamp(p + ivec2(i % 2, i / 2), ivec2(0), size - 1), 0).r);
    OutColour = vec4(-1.0 / (z * PassRegister[2].z + PassRegister[2].w));
}
#endif
