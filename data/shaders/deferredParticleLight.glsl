// Particle lights, four "ParticleLight" vertices a light (a screen quad
// around it): position in clip space, then the light's view-space position
// and 1 / radius, then its colour. Each pixel inside adds colour x
// clamp(1 - distance / radius) x max(n.l, 0), the G-buffer read as the
// deferred lights read it, and a specular term scaled by the specular
// multiplier (register 1.z). Registers 0 and 1.xy (the screen mapping)
// are not needed with the window position.
#include "lighting.glsli"

layout(std140, binding = 1) uniform ParticleLightBlock { vec4 ParticleRegister[3]; };

#ifdef VERTEX_SHADER
layout(location = LOCATION_POSITION) in vec4 Position;
layout(location = LOCATION_TEXCOORD0) in vec4 Light;
layout(location = LOCATION_TEXCOORD1) in vec3 LightColour;
layout(location = 0) flat out vec4 LightPosition;
layout(location = 1) flat out vec3 Colour;
void main()
{
    gl_Position = Position;
    LightPosition = Light;
    Colour = LightColour;
}
#else
layout(location = 0) flat in vec4 LightPosition;
layout(location = 1) flat in vec3 Colour;
layout(location = 0) out vec4 OutColour;
void main()
{
    SSurface s = ReadSurface();
    vec3 toLight = LightPosition.xyz - s.position;
    float distance = length(toLight);
    vec3 l = distance > 1e-5 ? toLight / distance : s.normal;
    float attenuation = clamp(1.0 - distance * LightPosition.w, 0.0, 1.0);
    float luminance = dot(Colour, vec3(0.2126, 0.7152, 0.0722)) * ParticleRegister[1].z;
    OutColour = vec4(Colour * max(dot(s.normal, l), 0.0), ShadeSpecular(luminance, s.normal, l, s.position)) *
                attenuation;
}
#endif
