// Outlined objects drawn into the outline mask (target 25): the object's
// outline group colour. The group comes from the per-draw value
// fMaterialBufferId (1, 2 or 3) as the channel red, green or blue; where the
// scene depth (slot 15) lies in front of the surface by more than
// OutlineOccludedSeparation, the value is scaled by
// OutlineOccludedMultiplier (view registers 37.z and 37.y).
#include "gbuffer.glsli"

layout(std140, binding = 1) uniform PerDraw
{
    vec4 ObjectToWorld[3];
    float fMaterialBufferId;
};
#include "mesh.glsli"

#ifdef VERTEX_SHADER
void main()
{
    gl_Position = vec4(MeshWorldPosition(), 1.0) * VIEW_PROJECTION;
}
#else
layout(location = 0) out vec4 OutColour;
layout(binding = 15) uniform sampler2D SceneDepth;
#pragma texture(SceneDepth, SceneDepth, black_d, 8)
void main()
{
    int group = clamp(int(fMaterialBufferId + 0.5), 1, 3);
    vec3 colour = vec3(group == 1 ? 1.0 : 0.0, group == 2 ? 1.0 : 0.0, group == 3 ? 1.0 : 0.0);
    float scene = ViewDepth(texelFetch(SceneDepth, ivec2(gl_FragCoord.xy), 0).r);
    if (ViewDepth(gl_FragCoord.z) - scene > ViewRegister[37].z)
        colour *= ViewRegister[37].y;
    OutColour = vec4(colour, 1.0);
}
#endif
