// Shadow casters: depth only, into a cascade, a spot map or a cube face.
// Constant slot 0 holds the shadow block instead of the view block:
// registers 0-3 the light's view-projection (columns), 4 the light
// position (cascades: the direction towards the sun) and the time, 6 the
// biases (depth, slope, view), 7 the camera position.
// The view bias moves each vertex away from the light (BIAS_LIGHT_DIR: along
// the sun's direction); the depth bias is added to the depth and the slope
// bias scaled by the depth's screen-space slope.
// USE_ALPHA_TEST and the dissolve keywords clip as the material does; the
// geometry keywords of a material's list change nothing here.
#define COMMON_NO_VIEW_BLOCK 1
#include "common.glsli"

layout(std140, binding = 0) uniform ShadowBlock { vec4 ShadowRegister[8]; };
layout(std140, binding = 1) uniform PerDraw
{
    vec4 ObjectToWorld[3];
#ifdef USE_ALPHA_TEST
    vec4 fAlphaTest;
#endif
#if defined(DISSOLVE) || defined(DISSOLVE_FROM_DIFFUSE) || defined(DISSOLVE_FROM_SCREEN_POSITION)
    vec4 vDissolveBorderParams;
#endif
};
#include "mesh.glsli"
#include "material.glsli"

#ifdef VERTEX_SHADER
layout(location = 0) out vec2 TexCoord;
void main()
{
    vec3 world = MeshWorldPosition();
#ifdef BIAS_LIGHT_DIR
    vec3 away = -ShadowRegister[4].xyz;
#else
    vec3 away = world - ShadowRegister[4].xyz;
#endif
    if (dot(away, away) > 1e-12)
        world += normalize(away) * ShadowRegister[6].z;
    mat4 projection = mat4(ShadowRegister[0], ShadowRegister[1], ShadowRegister[2], ShadowRegister[3]);
    gl_Position = vec4(world, 1.0) * projection;
    TexCoord = UV0;
}
#else
layout(location = 0) in vec2 TexCoord;
void main()
{
#if defined(USE_ALPHA_TEST) || defined(MATERIAL_DISSOLVES)
    float alpha = texture(Diffuse, TexCoord).a;
    MaterialClip(TexCoord, alpha);
#endif
    float z = gl_FragCoord.z;
    float slope = max(abs(dFdx(z)), abs(dFdy(z)));
    gl_FragDepth = clamp(z + ShadowRegister[6].x + ShadowRegister[6].y * slope, 0.0, 1.0);
}
#endif
