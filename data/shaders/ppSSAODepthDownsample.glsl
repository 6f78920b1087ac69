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
    // The 2 x 2 depths under the pixel surround the corner at twice its
    // position: one gather reads them (beyond an odd size's last row or
    // column the clamping sampler repeats the edge, as the clamped texel
    // reads did).
    vec2 size = vec2(textureSize(SceneDepth, 0));
    vec4 d = textureGather(SceneDepth, (floor(gl_FragCoord.xy) * 2.0 + 1.0) / size);
    float z = min(min(d.x, d.y), min(d.z, d.w));
    OutColour = vec4(-1.0 / (z * PassRegister[2].z + PassRegister[2].w));
}
#endif
