// Glyph quads: "Util" vertices in screen units, moved sideways by the stereo
// shift (FontStereoShift, times the view's stereo sign), coloured by the
// vertex and masked by the glyph page at slot 0.
// OUTLINE: a dark outline one texel wide around each glyph: the largest
// coverage of the eight neighbours, FontUVOffset being (1 / page width, 0,
// 0, 1 / page height).
#include "util_vertex.glsli"

layout(std140, binding = 1) uniform PerDraw
{
    float FontStereoShift;
#ifdef OUTLINE
    vec4 FontUVOffset;
#endif
};

#ifdef VERTEX_SHADER
void main()
{
    gl_Position = vec4(Position.x + FontStereoShift * STEREO_SIGN, Position.yz, 1.0) * VIEW_PROJECTION;
    VertexColour = Colour;
    VertexUV = UV;
}
#else
layout(binding = 0) uniform sampler2D Page;
#pragma texture(Page, Page, blank_d, 3)

void main()
{
    vec4 glyph = texture(Page, VertexUV);
#ifdef OUTLINE
    vec2 du = FontUVOffset.xy;
    vec2 dv = FontUVOffset.zw;
    float around = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            around = max(around, texture(Page, VertexUV + float(x) * du + float(y) * dv).a);
    OutColour = vec4(VertexColour.rgb * glyph.rgb * glyph.a, VertexColour.a * max(glyph.a, around));
#else
    OutColour = VertexColour * glyph;
#endif
}
#endif
