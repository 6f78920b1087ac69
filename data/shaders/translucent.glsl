// Translucent surfaces, lit forward in the translucent pass.
// Colour = diffuse x vertex colour x (ambient (register 27) + sun (colour
// register 28, direction towards the sun register 30, turned into view
// space) x N.L); with
// AMBIENT_CUBE the ambient cube at slot 14 adds its colour along the world
// normal scaled by the view block's ambient cube scale (register 31.x);
// with FW_LOCAL_LIGHTS up to five point lights from FWLocalLightParams
// (three registers each: view-space position and 1 / range, colour, and a
// spare register; a range of 0 ends the list) add colour x attenuation x
// N.L. NO_LIGHTING: the diffuse colour alone. FOG and MOOD_COLOR as the
// opaque materials; BLEND_MODE_ADD premultiplies by alpha for additive
// blending; the other keywords change nothing.
#include "gbuffer.glsli"

#define MATERIAL_COLORING 1
layout(std140, binding = 1) uniform PerDraw
{
    vec4 ObjectToWorld[3];
    vec4 fColoring;
    vec4 fAlphaMultiplier;
#ifdef USE_ALPHA_TEST
    vec4 fAlphaTest;
#endif
#if defined(DISSOLVE) || defined(DISSOLVE_FROM_DIFFUSE) || defined(DISSOLVE_FROM_SCREEN_POSITION)
    vec4 vDissolveBorderParams;
#endif
#ifdef FW_LOCAL_LIGHTS
    vec4 FWLocalLightParams[15];
#endif
};
#include "mesh.glsli"
#include "material.glsli"
#include "fog.glsli"

#ifdef VERTEX_SHADER
layout(location = 0) out vec3 ViewNormal;
layout(location = 1) out vec2 TexCoord;
layout(location = 2) out vec4 VertexColour;
layout(location = 3) out vec3 WorldNormal;
layout(location = 4) out float WorldY;
void main()
{
    vec3 world = MeshWorldPosition();
    gl_Position = vec4(world, 1.0) * VIEW_PROJECTION;
    WorldNormal = MeshWorldNormal();
    ViewNormal = WorldToViewDirection(WorldNormal);
    TexCoord = UV0;
    VertexColour = MeshVertexColour();
    MeshInstanceOutputs();
    WorldY = world.y;
}
#else
layout(location = 0) in vec3 ViewNormal;
layout(location = 1) in vec2 TexCoord;
layout(location = 2) in vec4 VertexColour;
layout(location = 3) in vec3 WorldNormal;
layout(location = 4) in float WorldY;
layout(location = 0) out vec4 OutColour;
#ifdef AMBIENT_CUBE
layout(binding = 14) uniform samplerCube AmbientCube;
#pragma texture(AmbientCube, AmbientCube, black_cube, 3)
#endif

void main()
{
    vec4 diffuse = MaterialDiffuse(TexCoord) * VertexColour;
    MaterialClip(TexCoord, diffuse.a);
    vec3 colour = diffuse.rgb;
#ifndef NO_LIGHTING
    vec3 n = normalize(gl_FrontFacing ? ViewNormal : -ViewNormal);
    vec3 sun = WorldToViewDirection(ViewRegister[30].xyz);
    vec3 light = ViewRegister[27].rgb +
                 ViewRegister[28].rgb * max(dot(n, dot(sun, sun) > 1e-8 ? normalize(sun) : vec3(0.0)), 0.0);
#ifdef AMBIENT_CUBE
    light += texture(AmbientCube, normalize(WorldNormal)).rgb * ViewRegister[31].x;
#endif
#ifdef FW_LOCAL_LIGHTS
    vec3 position = ViewPositionAt(gl_FragCoord.xy, ViewDepth(gl_FragCoord.z));
    for (int i = 0; i < 5; ++i)
    {
        vec4 p = FWLocalLightParams[i * 3];
        if (p.w <= 0.0)
            break;
        vec3 l = p.xyz - position;
        float d = length(l);
        light += FWLocalLightParams[i * 3 + 1].rgb * clamp(1.0 - d * p.w, 0.0, 1.0) *
                 max(dot(n, l / max(d, 1e-4)), 0.0);
    }
#endif
    colour *= light;
#endif
    colour = ApplyFogAndMood(colour, ViewDepth(gl_FragCoord.z), WorldY);
    float alpha = diffuse.a * fAlphaMultiplier.x;
#ifdef BLEND_MODE_ADD
    colour *= alpha;
#endif
    OutColour = vec4(colour, alpha);
}
#endif
