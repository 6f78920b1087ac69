// The primitive drawer's HUD batches (the last HUD bucket): the vertex
// colour with the inverse gamma of view register 37.x applied, since these
// are drawn straight into the back buffer after tone mapping.
#include "util_vertex.glsli"

#ifdef VERTEX_SHADER
void main()
{
    gl_Position = vec4(Position, 1.0) * VIEW_PROJECTION;
    VertexColour = Colour;
    VertexUV = UV;
}
#else
void main()
{
    OutColour = vec4(pow(max(VertexColour.rgb, vec3(0.0)), vec3(INVERSE_GAMMA)), VertexColour.a);
}
#endif
