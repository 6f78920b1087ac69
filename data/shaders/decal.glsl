// Decals, static ("Util" vertices placed by ObjectToWorld) and SKINNED (the
// skinned mesh's vertices, mesh.glsli). Texture coordinates: a static
// decal's vertices carry none (they are the cut triangles of what was hit,
// in its local space), DecalProjection's first two registers take such a
// point to (u, v); a skinned decal's vertices carry their own. With
// UV_SCROLL (the only form whose records carry the scroll vector) they are
// times DecalUVScaleScroll.xy and moved by its zw (the decal's animated
// offset). DecalEmissiveAlphaEnv
// is (emissive strength, alpha (times the decal's fade), environment
// strength, unused); DecalTBN's three registers take a tangent-space
// normal to world space (column forms, like ObjectToWorld). SKINNED decals
// fade with their part of the mesh: DecalDissolveAlpha is the part's
// remaining opacity - 1 (0 while it is whole).
// ONLY_NORMALS (G-buffer pass): the normal map (slot 1) turned to view
//   space replaces the surface's normal where the first texture's alpha x
//   alpha reaches 1/2 (USE_ALPHA_TEST always applies here).
// Otherwise (compose pass): first texture (slot 0) x (lighting (slot 13) +
//   ambient) + second (slot 1, specular) x the specular term + third
//   (slot 2) x emissive strength, blended by the first texture's alpha x
//   alpha; USE_ALPHA_TEST discards below 1/2. The environment (slot 4) is
//   read along the reflected view direction times the environment
//   strength, unless DecalAllowMirror.x marks the decal as on a mirror.
// USE_DISPLACEMENT_MAP: the normal map's alpha is a height; the texture
//   coordinates move by (height - 1/2) x 0.03 along the tangent-space view
//   direction.
#include "gbuffer.glsli"

layout(std140, binding = 1) uniform PerDraw
{
    vec4 ObjectToWorld[3];
#ifndef SKINNED
    vec4 DecalProjection[3];
#endif
    vec4 DecalTBN[3];
    vec4 DecalUVScaleScroll;
    vec4 DecalEmissiveAlphaEnv;
#ifndef ONLY_NORMALS
    vec4 DecalAllowMirror;
#endif
#ifdef SKINNED
    float DecalDissolveAlpha;
#endif
};
#ifdef SKINNED
#include "mesh.glsli"
#endif

#ifdef VERTEX_SHADER
#ifndef SKINNED
layout(location = LOCATION_POSITION) in vec3 Position;
#endif
layout(location = 0) out vec2 TexCoord;
layout(location = 1) out vec3 WorldPosition;
void main()
{
#ifdef SKINNED
    vec3 world = MeshWorldPosition();
#else
    vec4 p = vec4(Position, 1.0);
    vec3 world = vec3(dot(ObjectToWorld[0], p), dot(ObjectToWorld[1], p), dot(ObjectToWorld[2], p));
#endif
    gl_Position = vec4(world, 1.0) * VIEW_PROJECTION;
#ifdef SKINNED
    vec2 uv = UV0;
#else
    vec2 uv = vec2(dot(DecalProjection[0], p), dot(DecalProjection[1], p));
#endif
#ifdef UV_SCROLL
    uv = uv * DecalUVScaleScroll.xy + DecalUVScaleScroll.zw;
#endif
    TexCoord = uv;
    WorldPosition = world;
}
#else
layout(location = 0) in vec2 TexCoord;
layout(location = 1) in vec3 WorldPosition;
layout(location = 0) out vec4 OutColour;
layout(binding = 0) uniform sampler2D First;
#pragma texture(First, First, blank_d, 0)
#ifdef ONLY_NORMALS
layout(binding = 1) uniform sampler2D NormalMap;
#pragma texture(NormalMap, NormalMap, blank_d, 0)
#else
layout(binding = 1) uniform sampler2D Second;
#pragma texture(Second, Second, black_d, 0)
layout(binding = 2) uniform sampler2D Third;
#pragma texture(Third, Third, black_d, 0)
layout(binding = 3) uniform sampler2D NormalMap;
#pragma texture(NormalMap, NormalMap, blank_d, 0)
layout(binding = 4) uniform samplerCube Environment;
#pragma texture(Environment, Environment, black_cube, 3)
layout(binding = 13) uniform sampler2D Lighting;
#pragma texture(Lighting, Lighting, black_d, 8)
#endif

vec3 TangentAxis(int i)
{
    return vec3(DecalTBN[0][i], DecalTBN[1][i], DecalTBN[2][i]);
}

vec2 DecalCoordinates()
{
    vec2 uv = TexCoord;
#ifdef USE_DISPLACEMENT_MAP
    vec3 toEye = ViewRegister[14].xyz - WorldPosition;
    toEye = dot(toEye, toEye) > 1e-10 ? normalize(toEye) : vec3(0.0, 0.0, 1.0);
    vec3 tangentEye = vec3(dot(toEye, TangentAxis(0)), dot(toEye, TangentAxis(1)), dot(toEye, TangentAxis(2)));
    uv += (texture(NormalMap, uv).a - 0.5) * 0.03 * tangentEye.xy;
#endif
    return uv;
}

vec3 WorldNormal(vec2 uv)
{
    vec3 t = texture(NormalMap, uv).xyz * 2.0 - 1.0;
    vec3 n = vec3(dot(DecalTBN[0].xyz, t), dot(DecalTBN[1].xyz, t), dot(DecalTBN[2].xyz, t));
    return dot(n, n) > 1e-10 ? normalize(n) : TangentAxis(2);
}

void main()
{
    vec2 uv = DecalCoordinates();
    vec4 first = texture(First, uv);
    float alpha = first.a * DecalEmissiveAlphaEnv.y;
#ifdef SKINNED
    alpha *= 1.0 + DecalDissolveAlpha;
#endif
#ifdef ONLY_NORMALS
    if (alpha < 0.5)
        discard;
    OutColour = EncodeNormal(WorldToViewDirection(WorldNormal(uv)));
#else
#ifdef USE_ALPHA_TEST
    if (alpha < 0.5)
        discard;
#endif
    vec4 light = texelFetch(Lighting, ivec2(gl_FragCoord.xy), 0);
    vec3 colour = first.rgb * (light.rgb + ViewRegister[27].rgb) + texture(Second, uv).rgb * light.a +
                  texture(Third, uv).rgb * DecalEmissiveAlphaEnv.x;
    if (DecalAllowMirror.x < 0.5)
    {
        vec3 fromEye = WorldPosition - ViewRegister[14].xyz;
        vec3 reflected = reflect(fromEye, WorldNormal(uv));
        if (dot(reflected, reflected) > 1e-10)
            colour += texture(Environment, reflected).rgb * DecalEmissiveAlphaEnv.z;
    }
    OutColour = vec4(colour, clamp(alpha, 0.0, 1.0));
#endif
}
#endif
