// Fills the quad with the colour of register 0 of constant slot 1; the
// quad's corners are used as they are.
// SECOND_RT: the second colour target gets the same colour.
#define PASS_REGISTERS 1
#include "screen.glsli"

#ifdef VERTEX_SHADER
void main()
{
    gl_Position = vec4(QuadCorner.xy, 0.0, 1.0);
}
#else
layout(location = 0) out vec4 OutColour;
#ifdef SECOND_RT
layout(location = 1) out vec4 OutColour1;
#endif
void main()
{
    OutColour = PassRegister[0];
#ifdef SECOND_RT
    OutColour1 = PassRegister[0];
#endif
}
#endif
