// Screen-space ambient occlusion at half size. The view depth (slot 15,
// from ppSSAODepthDownsample) and the normals (slot 12) give each pixel's
// view position P = -d (uv x R3.xy + R3.zw, 1) and normal N. Twelve taps on
// a spiral of the screen radius of register 4.xy each add
//   max(N.v / |v| - bias, 0) x clamp(1 - |v| / range)
// for v from P to the tap's position, with bias = -register 5.x (the
// constant bias) and range the view-space width of the radius at P's depth;
// the result is 1 - the mean, times (1 + register 5.y) clamped: 1 open, 0
// fully occluded.
#define PASS_REGISTERS 6
#include "post.glsli"
#include "gbuffer.glsli"

#ifdef PIXEL_SHADER
layout(binding = 15) uniform sampler2D HalfDepth;
#pragma texture(HalfDepth, HalfDepth, black_d, 8)
layout(binding = 12) uniform sampler2D Normals;
#pragma texture(Normals, Normals, black_d, 8)

vec3 PositionAt(vec2 uv)
{
    float d = texture(HalfDepth, uv).r;
    return -d * vec3(uv * PassRegister[3].xy + PassRegister[3].zw, 1.0);
}

void main()
{
    vec3 p = PositionAt(TexCoord);
    ivec2 normalSize = textureSize(Normals, 0);
    vec3 n = DecodeNormal(texelFetch(Normals, clamp(ivec2(TexCoord * vec2(normalSize)), ivec2(0), normalSize - 1), 0));
    vec2 radius = PassRegister[4].xy;
    float range = max(radius.x * 2.0 * abs(PassRegister[3].z) * -p.z * 2.0, 1e-3);
    float bias = -PassRegister[5].x;
    float occlusion = 0.0;
    const int taps = 12;
    for (int i = 0; i < taps; ++i)
    {
        float t = (float(i) + 0.5) / float(taps);
        float angle = float(i) * 2.39996;
        vec2 uv = TexCoord + vec2(cos(angle), sin(angle)) * radius * t;
        vec3 v = PositionAt(uv) - p;
        float length2 = dot(v, v);
        if (length2 < 1e-8)
            continue;
        float distance = sqrt(length2);
        occlusion += max(dot(n, v) / distance - bias, 0.0) * clamp(1.0 - distance / range, 0.0, 1.0);
    }
    float open = clamp(1.0 - occlusion / float(taps) * (1.0 + PassRegister[5].y), 0.0, 1.0);
    OutColour = vec4(open);
}
#endif
