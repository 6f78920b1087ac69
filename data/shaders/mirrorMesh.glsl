// The meshes as the mirror shows them, drawn from the mirror's camera (the
// main camera reflected in the mirror's plane) into the mirror's target:
// diffuse x vertex colour x (ambient (register 27) + sun (colour register
// 28, direction towards the sun register 30, world space) x N.L), a
// forward light that needs no G-buffer of the reflected view. The sky's
// buckets set register 12's y: the diffuse colour alone.
// Whatever lies behind the mirror's plane (register 13: normal and
// distance, positive on the side the mirror faces) is left out, or the
// wall the mirror hangs on would cover the reflection.
// USE_ALPHA_TEST: the material's alpha test; the other keywords change
// nothing here (a dissolving instance's row 3 is no colour, mesh.glsli).
#include "common.glsli"

#define MATERIAL_COLORING 1
#define MATERIAL_WITHOUT_DISSOLVE 1
layout(std140, binding = 1) uniform PerDraw
{
    vec4 ObjectToWorld[3];
    vec4 fColoring;
#ifdef USE_ALPHA_TEST
    vec4 fAlphaTest;
#endif
};
#include "mesh.glsli"
#include "material.glsli"

#ifdef VERTEX_SHADER
layout(location = 0) out vec3 WorldNormal;
layout(location = 1) out vec2 TexCoord;
layout(location = 2) out vec4 VertexColour;
layout(location = 3) out float PlaneDistance;
void main()
{
    vec3 world = MeshWorldPosition();
    gl_Position = vec4(world, 1.0) * VIEW_PROJECTION;
    WorldNormal = MeshWorldNormal();
    TexCoord = UV0;
    VertexColour = MeshVertexColour();
    MeshInstanceOutputs();
    PlaneDistance = dot(ViewRegister[13].xyz, world) + ViewRegister[13].w;
}
#else
layout(location = 0) in vec3 WorldNormal;
layout(location = 1) in vec2 TexCoord;
layout(location = 2) in vec4 VertexColour;
layout(location = 3) in float PlaneDistance;
layout(location = 0) out vec4 OutColour;
void main()
{
    if (PlaneDistance < 0.0)
        discard;
    vec4 diffuse = MaterialDiffuse(TexCoord);
    MaterialClip(TexCoord, diffuse.a);
    vec3 colour = diffuse.rgb * VertexColour.rgb;
    if (ViewRegister[12].y == 0.0)
    {
        vec3 n = dot(WorldNormal, WorldNormal) > 1e-8 ? normalize(WorldNormal) : vec3(0.0, 0.0, 1.0);
        n = gl_FrontFacing ? n : -n;
        vec3 sun = ViewRegister[30].xyz;
        sun = dot(sun, sun) > 1e-8 ? normalize(sun) : vec3(0.0);
        colour *= ViewRegister[27].rgb + ViewRegister[28].rgb * max(dot(n, sun), 0.0);
    }
    OutColour = vec4(colour, 1.0);
}
#endif
