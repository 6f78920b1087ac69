// The Animatix composite: the Animatix target (slot 0), holding a tree's
// layer drawn over opaque black with its colour weighted by its alpha and
// in alpha what shows through, laid over the scene premultiplied on two
// triangles or a mesh's parts ("PosHDRColUV2" vertices, or the mesh's with
// USE_MESHVERTEX).
// PPAnimatixUV maps the vertices' texture coordinates into the target: uv
// x .xy + .zw. PPAnimatixParams, as the renderer places the layer's panel:
// [0].x distortion frequency (waves over the panel's height), [0].y its
// phase, [0].z its amplitude (target units); [1].xy turn the height down
// the panel (0 at its top, 1 at its bottom) into -1..1 across the distorted
// band; [1].zw chromatic aberration (target units); [2].w the panel's
// height in target units; [3] desaturation colour and strength. Keywords,
// in the renderer's bit order:
// CHROMATIC_ABERRATION red and blue read shifted by [1].zw either way.
// DISTORTION     rows inside the band shifted sideways by amplitude x
//                sin(2 pi frequency x height + phase).
// DESATURATION   the colour goes towards its grey as the strength falls
//                from 1 to 0, then is tinted by the desaturation colour.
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
    vec4 wave = PPAnimatixParams[0];
    float down = (uv.y - PPAnimatixUV.w) / max(PPAnimatixParams[2].w, 1e-6);
    if (abs(down * PPAnimatixParams[1].x + PPAnimatixParams[1].y) <= 1.0)
        uv.x += wave.z * sin(6.2831853 * wave.x * down + wave.y);
#endif
    vec4 colour = texture(Target, uv);
#ifdef CHROMATIC_ABERRATION
    colour.r = texture(Target, uv + PPAnimatixParams[1].zw).r;
    colour.b = texture(Target, uv - PPAnimatixParams[1].zw).b;
#endif
#ifdef DESATURATION
    vec4 s = PPAnimatixParams[3];
    float grey = dot(colour.rgb, vec3(0.2126, 0.7152, 0.0722));
    colour.rgb = mix(vec3(grey), colour.rgb, s.a) * s.rgb;
#endif
    OutColour = vec4(colour.rgb, 1.0 - colour.a);
}
#endif
