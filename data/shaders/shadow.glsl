// Shadow casters: depth only, into a cascade, a spot map or a cube face.
// Constant slot 0 holds the shadow block instead of the view block:
// registers 0-3 the light's view-projection (columns), 4 the light
// position (cascades: the direction the sunlight travels, away from the
// sun) and the time, 6 the biases (depth, slope, view), 7 the camera
// position.
// The view bias moves each vertex away from the light, in world units
// (BIAS_LIGHT_DIR, the sun's cascades: along the direction register 4
// holds). The depth and slope biases push the written depth away from the
// light, in units that do not depend on how deep or how wide the map is:
// - the depth bias in hundredths of the map's depth unit (a cascade spans
//   2000 world units of depth, so its default 0.001 is 2 cm of light-space
//   depth, where 0.001 of the whole range would be 2 m and swallow every
//   contact shadow);
// - the slope bias times the depth's change across a thousand texels of
//   the map, so its default 0.002 is two texels' worth of a surface's
//   depth change: enough that a lit surface does not shadow itself under
//   the 3 x 3 filter, also where the light grazes it.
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

// Hundredths of a depth unit, for the depth bias; a thousand texels, for
// the slope bias.
#define DEPTH_BIAS_UNIT 0.01
#define SLOPE_BIAS_TEXELS 1000.0

#ifdef VERTEX_SHADER
layout(location = 0) out vec2 TexCoord;
void main()
{
    vec3 world = MeshWorldPosition();
#ifdef BIAS_LIGHT_DIR
    vec3 away = ShadowRegister[4].xyz;
#else
    vec3 away = world - ShadowRegister[4].xyz;
#endif
    if (dot(away, away) > 1e-12)
        world += normalize(away) * ShadowRegister[6].z;
    mat4 projection = mat4(ShadowRegister[0], ShadowRegister[1], ShadowRegister[2], ShadowRegister[3]);
    gl_Position = vec4(world, 1.0) * projection;
    TexCoord = UV0;
    MeshInstanceOutputs();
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
    float slope = max(abs(dFdx(z)), abs(dFdy(z))) * SLOPE_BIAS_TEXELS;
    gl_FragDepth = clamp(z + ShadowRegister[6].x * DEPTH_BIAS_UNIT + ShadowRegister[6].y * slope, 0.0, 1.0);
}
#endif
