// The primitive drawer's gamma batches (the last HUD list): the vertex
// colour times the batch's texture at slot 0 (a batch without one samples
// the white default), with the inverse gamma of view register 37.x applied.
// These are drawn straight into the back buffer after tone mapping, so a
// test picture drawn here shows as the player's gamma setting makes the
// scene look.
#include "util_vertex.glsli"

#ifdef VERTEX_SHADER
void main()
{
    gl_Position = vec4(Position, 1.0) * VIEW_PROJECTION;
    VertexColour = Colour;
    VertexUV = UV;
}
#else
layout(binding = 0) uniform sampler2D Texture;
#pragma texture(Texture, Texture, blank_d, 2)

void main()
{
    vec4 colour = VertexColour * texture(Texture, VertexUV);
    OutColour = vec4(pow(max(colour.rgb, vec3(0.0)), vec3(INVERSE_GAMMA)), colour.a);
}
#endif
