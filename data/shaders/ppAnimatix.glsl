// The Animatix composite: the Animatix target (slot 0), holding a tree
// drawn premultiplied, laid over the scene on two triangles or a mesh's
// parts ("PosHDRColUV2" vertices, or the mesh's with USE_MESHVERTEX).
// PPAnimatixUV maps the vertices' texture coordinates (pixels) into the
// target: uv x .xy + .zw. PPAnimatixParams: [0].xy chromatic aberration,
// [1] distortion (amplitude, frequency, phase, position), [2].x its height,
// [3] desaturation colour and strength. Keywords, in the renderer's bit
// order:
// CHROMATIC_ABERRATION red and blue read shifted by [0].xy either way.
// DISTORTION     rows shifted sideways by amplitude x sin(frequency x v +
//                phase) inside the band of the height around the position.
// DESATURATION   the colour, tinted by the desaturation colour, goes
//                towards its grey as the strength falls from 1 to 0.
// USE_MESHVERTEX the mesh's vertex (position, texture coordinates 0).
// HUD            nothing here (the states differ).
// FOG            nothing here.
#include "common.glsli"

layout(std140, binding = 1) uniform PerDraw
{
    vec4 ObjectToWorld[3];
    vec4 PPAnimatixUV;
    vec4 PPAnimatixParams[4];
};

#ifdef VERTEX_SHADER
#ifdef USE_MESHVERTEX
layout(location = LOCATION_POSITION) in vec3 Position;
layout(location = LOCATION_TEXCOORD0) in vec2 UV;
#else
layout(location = LOCATION_POSITION) in vec4 Position;
layout(location = LOCATION_TEXCOORD0) in vec2 UV;
#endif
layout(location = 0) out vec2 TargetUV;
void main()
{
    vec4 position = vec4(Position.xyz, 1.0);
    position = vec4(dot(ObjectToWorld[0], position), dot(ObjectToWorld[1], position),
                    dot(ObjectToWorld[2], position), 1.0);
    gl_Position = position * VIEW_PROJECTION;
    TargetUV = UV * PPAnimatixUV.xy + PPAnimatixUV.zw;
}
#else
layout(location = 0) in vec2 TargetUV;
layout(location = 0) out vec4 OutColour;
layout(binding = 0) uniform sampler2D Target;
#pragma texture(Target, Target, black_d, 3)

void main()
{
    vec2 uv = TargetUV;
#ifdef DISTORTION
    vec4 d = PPAnimatixParams[1];
    float band = PPAnimatixParams[2].x;
    if (abs(uv.y - d.w) <= band * 0.5)
        uv.x += d.x * sin(d.y * uv.y + d.z);
#endif
    vec4 colour = texture(Target, uv);
#ifdef CHROMATIC_ABERRATION
    colour.r = texture(Target, uv + PPAnimatixParams[0].xy).r;
    colour.b = texture(Target, uv - PPAnimatixParams[0].xy).b;
#endif
#ifdef DESATURATION
    vec4 s = PPAnimatixParams[3];
    float grey = dot(colour.rgb, vec3(0.2126, 0.7152, 0.0722));
    colour.rgb = mix(vec3(grey), colour.rgb, s.a) * s.rgb;
#endif
    OutColour = colour;
}
#endif
