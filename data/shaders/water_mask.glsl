// The water mask: geometry over a body of water (its calm surface) drawn
// with a preset that writes no colour and marks the stencil, so the
// screen-space water surface is drawn only where water is seen.
#include "common.glsli"

layout(std140, binding = 1) uniform PerDraw { vec4 ObjectToWorld[3]; };
#include "mesh.glsli"

#ifdef VERTEX_SHADER
void main()
{
    gl_Position = vec4(MeshWorldPosition(), 1.0) * VIEW_PROJECTION;
}
#else
layout(location = 0) out vec4 OutColour;
void main()
{
    OutColour = vec4(0.0);
}
#endif
