// Animatix sprites, texts and video planes ("PosHDRColUV2" vertices: pixel
// position with its depth and the stereo shift in w, colour, texture and
// mask coordinates), placed by ObjectToWorld and the view's projection.
// Slot 0 is the picture, slot 1 the mask (in atlas batches the atlas),
// slot 2 the refraction picture, slot 3 the normal map, slot 4 the light
// cube. Keywords, in the renderer's bit order:
// HDR               drawn in the world: the colour goes from gamma to
//                   linear (power 2.2).
// TEXTURE_BLEND     the alpha (the outline's too) is multiplied by the
//                   mask's alpha at the mask coordinates.
// RENDER_TO_TEXTURE drawn into the Animatix target for the composite:
//                   nothing here; the blend state weights the colour by its
//                   alpha and keeps what shows through in the target's
//                   alpha.
// TEXTURE_NO_RGB    the picture is alpha only: the colour is the vertex's.
// REFRACTION        the refraction picture's red and green, centred on 0.5,
//                   shift the scene copy (slot 11) read under the sprite by
//                   AnimatixRefractionParams.xy; .z of the sprite's colour
//                   is kept, the rest is the scene.
// FOG               nothing here (the 2D trees carry no fog of their own).
// SPECULAR          adds a highlight: the light cube (slot 4) read along
//                   the normal map's normal turned to world space by
//                   AnimatixTangentToWorld, raised to the power and scaled
//                   by the intensity of AnimatixSpecularParams.
// ALPHA_TEST        pixels whose alpha is below AnimatixRefractionParams.w
//                   are dropped.
// OUTLINE           a one-texel dark rim where the alpha falls off, read at
//                   the neighbours AnimatixOutlineUVOffset gives.
#include "common.glsli"

layout(std140, binding = 1) uniform PerDraw
{
    vec4 ObjectToWorld[3];
    vec4 AnimatixRefractionParams;
    vec4 AnimatixSpecularParams;
    vec4 AnimatixTangentToWorld[3];
    vec4 AnimatixOutlineUVOffset;
};

#ifdef VERTEX_SHADER
layout(location = LOCATION_POSITION) in vec4 Position;
layout(location = LOCATION_COLOR) in vec4 Colour;
layout(location = LOCATION_TEXCOORD0) in vec2 UV;
layout(location = LOCATION_TEXCOORD1) in vec2 MaskUV;
layout(location = 0) out vec4 VertexColour;
layout(location = 1) out vec4 VertexUV;
void main()
{
    vec4 position = vec4(Position.xyz, 1.0);
    position = vec4(dot(ObjectToWorld[0], position), dot(ObjectToWorld[1], position),
                    dot(ObjectToWorld[2], position), 1.0);
    position.x += Position.w;
    gl_Position = position * VIEW_PROJECTION;
    VertexColour = Colour;
    VertexUV = vec4(UV, MaskUV);
}
#else
layout(location = 0) in vec4 VertexColour;
layout(location = 1) in vec4 VertexUV;
layout(location = 0) out vec4 OutColour;
layout(binding = 0) uniform sampler2D Picture;
#pragma texture(Picture, Picture, blank_d, 3)
#ifdef TEXTURE_BLEND
layout(binding = 1) uniform sampler2D Mask;
#pragma texture(Mask, Mask, blank_d, 3)
#endif
#ifdef REFRACTION
layout(binding = 2) uniform sampler2D RefractionMap;
#pragma texture(RefractionMap, RefractionMap, black_d, 3)
layout(binding = 11) uniform sampler2D SceneCopy;
#pragma texture(SceneCopy, SceneCopy, black_d, 3)
#endif
#ifdef SPECULAR
layout(binding = 3) uniform sampler2D NormalMap;
#pragma texture(NormalMap, NormalMap, black_d, 3)
layout(binding = 4) uniform samplerCube LightCube;
#pragma texture(LightCube, LightCube, black_cube, 3)
#endif

void main()
{
    vec4 picture = texture(Picture, VertexUV.xy);
#ifdef TEXTURE_NO_RGB
    vec4 colour = vec4(VertexColour.rgb, VertexColour.a * picture.a);
#else
    vec4 colour = VertexColour * picture;
#endif
#ifdef OUTLINE
    vec2 step = vec2(AnimatixOutlineUVOffset.x, AnimatixOutlineUVOffset.w);
    float around = max(max(texture(Picture, VertexUV.xy + vec2(step.x, 0.0)).a,
                           texture(Picture, VertexUV.xy - vec2(step.x, 0.0)).a),
                       max(texture(Picture, VertexUV.xy + vec2(0.0, step.y)).a,
                           texture(Picture, VertexUV.xy - vec2(0.0, step.y)).a));
    float rim = clamp(around - picture.a, 0.0, 1.0);
    colour.rgb *= 1.0 - rim;
    colour.a = max(colour.a, rim * VertexColour.a);
#endif
#ifdef TEXTURE_BLEND
    colour.a *= texture(Mask, VertexUV.zw).a;
#endif
#ifdef ALPHA_TEST
    if (colour.a < AnimatixRefractionParams.w)
        discard;
#endif
#ifdef SPECULAR
    vec3 n = texture(NormalMap, VertexUV.xy).xyz * 2.0 - 1.0;
    vec3 world = vec3(dot(AnimatixTangentToWorld[0].xyz, n), dot(AnimatixTangentToWorld[1].xyz, n),
                      dot(AnimatixTangentToWorld[2].xyz, n));
    vec3 light = texture(LightCube, world).rgb;
    colour.rgb += AnimatixSpecularParams.x * pow(max(light, vec3(0.0)), vec3(AnimatixSpecularParams.y));
#endif
#ifdef REFRACTION
    vec2 shift = (texture(RefractionMap, VertexUV.xy).rg - 0.5) * AnimatixRefractionParams.xy;
    vec2 at = gl_FragCoord.xy / vec2(textureSize(SceneCopy, 0)) + shift;
    colour.rgb = mix(texture(SceneCopy, at).rgb, colour.rgb, AnimatixRefractionParams.z);
#endif
#ifdef HDR
    colour.rgb = pow(max(colour.rgb, vec3(0.0)), vec3(2.2));
#endif
    OutColour = colour;
}
#endif
