// Lightning bolts ("Lightning" vertices: world position, packed weights,
// two texture coordinates and the layer's colour). The one texture (slot
// 0) is white with the shape in alpha. The weights: red scales the first
// sample; blue, when below one, scales the second (a beam cross-fading from
// one tile to the next); a blue of one means no second sample (background
// and arms, whose second coordinates are unused). The layer colour's alpha
// scales the shape.
// BLEND_MODE_ADD: additive blending, the colour premultiplied by alpha.
// SOFT: fades where the scene (depth at slot 15) lies close behind, as the
//   flares' SOFT (SoftnessDistanceParam).
#include "common.glsli"

#ifdef SOFT
layout(std140, binding = 1) uniform PerDraw
{
    float SoftnessDistanceParam;
};
#endif

#ifdef VERTEX_SHADER
layout(location = LOCATION_POSITION) in vec3 Position;
layout(location = LOCATION_COLOR) in vec4 Weights;
layout(location = LOCATION_TEXCOORD0) in vec4 UV;
layout(location = LOCATION_TEXCOORD1) in vec4 LayerColour;
layout(location = 0) out vec4 VertexWeights;
layout(location = 1) out vec4 TexCoords;
layout(location = 2) out vec4 Colour;
void main()
{
    gl_Position = vec4(Position, 1.0) * VIEW_PROJECTION;
    VertexWeights = Weights;
    TexCoords = UV;
    Colour = LayerColour;
}
#else
layout(location = 0) in vec4 VertexWeights;
layout(location = 1) in vec4 TexCoords;
layout(location = 2) in vec4 Colour;
layout(location = 0) out vec4 OutColour;
layout(binding = 0) uniform sampler2D Bolt;
#pragma texture(Bolt, Bolt, black_d, 3)
#ifdef SOFT
layout(binding = 15) uniform sampler2D SceneDepth;
#pragma texture(SceneDepth, SceneDepth, black_d, 8)
#endif

void main()
{
    float second = VertexWeights.b < 0.999 ? VertexWeights.b : 0.0;
    float shape = texture(Bolt, TexCoords.xy).a * VertexWeights.r;
    if (second > 0.0)
        shape += texture(Bolt, TexCoords.zw).a * second;
    vec4 colour = vec4(Colour.rgb, clamp(shape * Colour.a, 0.0, 1.0));
#ifdef SOFT
    float gap = max(ViewDepth(texelFetch(SceneDepth, ivec2(gl_FragCoord.xy), 0).r) - ViewDepth(gl_FragCoord.z), 0.0);
    colour.a *= clamp(gap * gap * SoftnessDistanceParam, 0.0, 1.0);
#endif
#ifdef BLEND_MODE_ADD
    colour.rgb *= colour.a;
#endif
    OutColour = colour;
}
#endif
