// Lens-flare sprites ("LensFlare" vertices: screen position, then the
// sprite's texture u, v and glow-buffer u, v, then its colour), textured by
// slot 0 and added onto the target.
// GLOW: times the blurred glow buffer (slot 1) at the glow coordinates, so
//   the glow sprites show only where bright sources shine.
// SATURATION: constant slot 1 holds (image colour, image value): the
//   colour is taken towards its grey by the value (1 keeps it).
#include "common.glsli"

#ifdef SATURATION
layout(std140, binding = 1) uniform ImageBlock { vec4 ImageRegister[1]; };
#endif

#ifdef VERTEX_SHADER
layout(location = LOCATION_POSITION) in vec3 Position;
layout(location = LOCATION_TEXCOORD0) in vec4 Coordinates;
layout(location = LOCATION_TEXCOORD1) in vec4 SpriteColour;
layout(location = 0) out vec4 TexCoords;
layout(location = 1) out vec3 Colour;
void main()
{
    gl_Position = vec4(Position.xy, 0.0, 1.0);
    TexCoords = Coordinates;
    Colour = SpriteColour.rgb;
}
#else
layout(location = 0) in vec4 TexCoords;
layout(location = 1) in vec3 Colour;
layout(location = 0) out vec4 OutColour;
layout(binding = 0) uniform sampler2D Sprite;
#pragma texture(Sprite, Sprite, black_d, 3)
#ifdef GLOW
layout(binding = 1) uniform sampler2D GlowBuffer;
#pragma texture(GlowBuffer, GlowBuffer, black_d, 3)
#endif
void main()
{
    vec4 sprite = texture(Sprite, TexCoords.xy);
    vec3 colour = sprite.rgb * sprite.a * Colour;
#ifdef GLOW
    colour *= texture(GlowBuffer, TexCoords.zw).rgb;
#endif
#ifdef SATURATION
    float grey = dot(colour, vec3(0.2126, 0.7152, 0.0722));
    colour = max(mix(vec3(grey), colour, ImageRegister[0].w), vec3(0.0));
#endif
    OutColour = vec4(colour, 1.0);
}
#endif
