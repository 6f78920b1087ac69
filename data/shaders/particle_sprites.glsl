// Particle sprites, trails and ribbons ("Particle" vertices: world position,
// colour, texture coordinate and intensity, and a packed binormal).
// The colour is the diffuse texture (slot 0) times the vertex colour, the
// colour scaled by the intensity. Keywords:
// BLEND_MODE_ADD        for additive and premultiplied blending: colour x
//                       alpha.
// SOFT                  fades where the scene (depth at slot 15) lies close
//                       behind: alpha x clamp(gap / softness distance),
//                       ParticleSoftRefraction.x the distance.
// PARTICLE_SPECULAR     a highlight from the normal map (slot 1) turned into
//                       the sprite's plane (binormal and ParticleNormalWS):
//                       ParticleSpecularColorExp's colour x (n . h)^power
//                       towards a light straight from the camera.
// OFFSCREEN             drawn into the reduced-resolution pass: the output
//                       alpha carries the coverage for the composition.
// FOG                   the view's distance and height fog.
// FOGVOLUME             towards ParticleFogVolumeParams' colour by its
//                       transmittance.
// PARTICLE_LIGHTING     the colour x ParticleLightingColor; with
//                       PARTICLE_DIFFUSE, plus the light cube
//                       (ParticleDiffuseLightCube, six directions) along the
//                       normal.
// REFRACTION            the scene copy (slot 11) shifted by the normal map x
//                       ParticleSoftRefraction.zw, tinted by the colour;
//                       REFRACTION_NO_DIFFUSE without the texture's colour.
#include "common.glsli"
#include "fog.glsli"

#if defined(SOFT) || defined(REFRACTION) || defined(REFRACTION_NO_DIFFUSE) || defined(PARTICLE_SPECULAR) || \
    defined(PARTICLE_LIGHTING) || defined(FOGVOLUME)
layout(std140, binding = 1) uniform PerDraw
{
#if defined(PARTICLE_SPECULAR) || defined(PARTICLE_DIFFUSE)
    vec4 ParticleNormalWS;
#endif
#if defined(SOFT) || defined(REFRACTION) || defined(REFRACTION_NO_DIFFUSE)
    vec4 ParticleSoftRefraction;
#endif
#ifdef PARTICLE_SPECULAR
    vec4 ParticleSpecularColorExp;
#endif
#ifdef PARTICLE_LIGHTING
    vec4 ParticleLightingColor;
#ifdef PARTICLE_DIFFUSE
    vec4 ParticleDiffuseLightCube[6];
#endif
#endif
#ifdef FOGVOLUME
    vec4 ParticleFogVolumeParams;
#endif
};
#endif

#ifdef VERTEX_SHADER
layout(location = LOCATION_POSITION) in vec3 Position;
layout(location = LOCATION_COLOR) in vec4 Colour;
layout(location = LOCATION_TEXCOORD0) in vec3 UVIntensity;
layout(location = LOCATION_BINORMAL) in vec4 Binormal;
layout(location = 0) out vec4 VertexColour;
layout(location = 1) out vec2 VertexUV;
layout(location = 2) out vec3 VertexBinormal;
layout(location = 3) out vec2 VertexDepthHeight;
void main()
{
    gl_Position = vec4(Position, 1.0) * VIEW_PROJECTION;
    VertexColour = vec4(Colour.rgb * UVIntensity.z, Colour.a);
    VertexUV = UVIntensity.xy;
    VertexBinormal = Binormal.xyz * (255.0 / 127.0) - 1.0;
    VertexDepthHeight = vec2(gl_Position.w, Position.z);
}
#else
layout(location = 0) in vec4 VertexColour;
layout(location = 1) in vec2 VertexUV;
layout(location = 2) in vec3 VertexBinormal;
layout(location = 3) in vec2 VertexDepthHeight;
layout(location = 0) out vec4 OutColour;
layout(binding = 0) uniform sampler2D Diffuse;
#pragma texture(Diffuse, Diffuse, blank_d, 0)
#if defined(PARTICLE_SPECULAR) || defined(REFRACTION) || defined(REFRACTION_NO_DIFFUSE)
layout(binding = 1) uniform sampler2D NormalMap;
#pragma texture(NormalMap, NormalMap, blank_d, 0)
#endif
#if defined(REFRACTION) || defined(REFRACTION_NO_DIFFUSE)
layout(binding = 11) uniform sampler2D Scene;
#pragma texture(Scene, Scene, black_d, 3)
#endif
#ifdef SOFT
layout(binding = 15) uniform sampler2D SceneDepth;
#pragma texture(SceneDepth, SceneDepth, black_d, 8)
#endif

void main()
{
    vec4 texel = texture(Diffuse, VertexUV);
    vec4 colour = texel * VertexColour;
#if defined(PARTICLE_SPECULAR) || defined(REFRACTION) || defined(REFRACTION_NO_DIFFUSE)
    vec3 bump = texture(NormalMap, VertexUV).xyz * 2.0 - 1.0;
#endif
#ifdef PARTICLE_LIGHTING
    vec3 light = ParticleLightingColor.rgb;
#ifdef PARTICLE_DIFFUSE
    vec3 n = normalize(ParticleNormalWS.xyz);
    vec3 positive = max(n, vec3(0.0));
    vec3 negative = max(-n, vec3(0.0));
    light += positive.x * ParticleDiffuseLightCube[0].rgb + negative.x * ParticleDiffuseLightCube[1].rgb +
             positive.y * ParticleDiffuseLightCube[2].rgb + negative.y * ParticleDiffuseLightCube[3].rgb +
             positive.z * ParticleDiffuseLightCube[4].rgb + negative.z * ParticleDiffuseLightCube[5].rgb;
#endif
    colour.rgb *= light;
#endif
#ifdef PARTICLE_SPECULAR
    vec3 t = normalize(VertexBinormal);
    vec3 b = normalize(cross(ParticleNormalWS.xyz, t));
    vec3 surface = normalize(bump.x * b + bump.y * t + bump.z * ParticleNormalWS.xyz);
    float highlight = pow(max(dot(surface, ParticleNormalWS.xyz), 0.0), max(ParticleSpecularColorExp.w, 1.0));
    colour.rgb += ParticleSpecularColorExp.rgb * highlight * colour.a;
#endif
#if defined(REFRACTION) || defined(REFRACTION_NO_DIFFUSE)
    vec2 screen = gl_FragCoord.xy / vec2(textureSize(Scene, 0));
    vec2 shift = bump.xy * ParticleSoftRefraction.zw * colour.a;
    vec3 behind = texture(Scene, screen + shift).rgb;
#ifdef REFRACTION_NO_DIFFUSE
    colour = vec4(behind, 1.0);
#else
    colour = vec4(behind * mix(vec3(1.0), VertexColour.rgb, texel.a), 1.0);
#endif
#endif
#ifdef SOFT
    float gap = max(ViewDepth(texelFetch(SceneDepth, ivec2(gl_FragCoord.xy), 0).r) - ViewDepth(gl_FragCoord.z), 0.0);
    colour.a *= clamp(gap / max(ParticleSoftRefraction.x, 0.0001), 0.0, 1.0);
#endif
    colour.rgb = ApplyFogAndMood(colour.rgb, VertexDepthHeight.x, VertexDepthHeight.y);
#ifdef FOGVOLUME
    colour.rgb = mix(ParticleFogVolumeParams.rgb, colour.rgb, ParticleFogVolumeParams.a);
#endif
#ifdef BLEND_MODE_ADD
    colour.rgb *= colour.a;
#endif
    OutColour = colour;
}
#endif
