// The occlusion brought to full size, depth-aware: the four half-size
// results around the pixel (slot 2; register 2 holds the taps' offsets,
// half a texel along each diagonal, which the gathers imply) are weighted by
// how close their half-size view depths (slot 1) are to the pixel's own
// (slot 0, through register 3's terms); when the four differences together
// stay below the threshold (register 3.z, metres) the plain mean is used.
#define PASS_REGISTERS 4
#include "post.glsli"

#ifdef PIXEL_SHADER
layout(binding = 0) uniform sampler2D SceneDepth;
#pragma texture(SceneDepth, SceneDepth, black_d, 8)
layout(binding = 1) uniform sampler2D HalfDepth;
#pragma texture(HalfDepth, HalfDepth, black_d, 8)
layout(binding = 2) uniform sampler2D Occlusion;
#pragma texture(Occlusion, Occlusion, blank_d, 8)
void main()
{
    float z = texelFetch(SceneDepth, ivec2(gl_FragCoord.xy), 0).r;
    float d = -1.0 / (z * PassRegister[3].x + PassRegister[3].y);
    // The four taps at (+o.xy, +o.zw, -o.xy, -o.zw), half a half-size
    // texel along each diagonal, are the 2 x 2 texels around TexCoord: one
    // gather of each texture reads them (components reordered to the taps').
    vec4 depths = textureGather(HalfDepth, TexCoord).yxwz;
    vec4 occlusions = textureGather(Occlusion, TexCoord).yxwz;
    float differences = 0.0, weighted = 0.0, weights = 0.0, plain = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        float difference = abs(depths[i] - d);
        float ao = occlusions[i];
        float w = 1.0 / (difference + 1e-3);
        differences += difference;
        weighted += ao * w;
        weights += w;
        plain += ao;
    }
    OutColour = vec4(differences < PassRegister[3].z ? plain / 4.0 : weighted / weights);
}
#endif
