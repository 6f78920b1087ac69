// Deferred lights: adds each light's diffuse light (rgb) and specular term
// (alpha) into the lighting target, reading depth (slot 15) and normals
// (slot 12); lighting.glsli holds the shared terms.
//
// Local lights (POINT, SPOTLIGHT, TUBE, ANGLETUBE) are drawn as their volume
// meshes. Constant slot 1 holds, in registers: the volume matrix (rows, a
// row-vector transform to clip space), the kind's values, then the
// PROJECTOR, DYNAMIC_SHADOWS and CLIPBOX blocks in that order:
//   POINT       C (rgb, L), S (rgb, X), P, (a1, a2, 0, 0)
//   SPOTLIGHT   V, C, S, A, P, (a1, c1, a2, c2)
//   TUBE        V, C, S, P, (A, half length), (a1, a2, 0, 0)
//   ANGLETUBE   as TUBE but (a1, c1, a2, c2), then the side axis
// (C colour, L luminance term, S subtype colour, X subtype value, P the
// view-space position, A the forward axis, V the shape values.) The vertex
// stage reads a mesh vertex v as (v.x, v.y V.x + v.w V.y, v.z): the spot
// cone's apex distance and rounded cap, and the tube's two ends.
// The spot lights inside its cone; the tube lights from the nearest point of
// its segment; the angle tube like the tube, within the cone around its
// side axis.
// PROJECTOR: three forms of the view position: the point light's side,
//   forward and up coordinates (the texture at slot 11 is wrapped around
//   the light: u from the side, v from the up coordinate of the direction),
//   or the spot light's projective u, v, w.
// DYNAMIC_SHADOWS: the spot's sampling matrix (view space to shadow texture
//   coordinates and depth), (f, 1 - f), (W, H, 1 / W, 1 / H); a point light
//   with SPOTSHADOWS: (W, H, 1 / W, 1 / H), the matrix, (f, 1 - f), the cone
//   (0, c1, 0, c2) and axis A, shadowing inside the cone only; a point
//   light: (W, H, 1 / W, 1 / H), view to world rows, (f, 1 - f), the depth
//   terms (k0, k1) of the faces (depth = k0 + k1 / distance along the
//   face), and the tile sizes (tw / W and th / H in registers 4.w and 5.z
//   of the block): the six faces in a 2 x 3 layout of tiles with a band of
//   2 texels around each face. A shadowed pixel keeps 1 - f of the light.
// CLIPBOX: the box centre, (-1 / falloff, half sizes / falloff), the three
//   axes: the light fades to 0 over the falloff outside the box.
// MODULATOR: the light is multiplicative (negative colour): the output is
//   the factor 1 + light for the multiplying blend.
//
// DIRECTIONAL and AMBIENT_CUBE: one full-screen triangle with the fixed
// block of LightingConstants.h: colour, subtype colour, view direction
// (towards the sun, as the scene parameters keep it),
// projector u and v forms, shadow intensity (s, 1 - s, 1 - E, E), shadow
// size, cascade scales (0.5 / ratio) and the third range value, the cascade
// reference matrix (rows; view space to cascade 0 clip space), the cascade
// offsets, the border terms, view to world rows and the four ambient
// multipliers. The three cascades lie in the target's quadrants; a pixel
// takes the first cascade whose area (shrunk by E) holds it, and the shadow
// fades out over the last cascade's border. The ambient cube (slot 14) is
// read along the world normal, times the first multiplier; the sun's
// specular term is the colour's fourth value x the Blinn-Phong term.
#include "lighting.glsli"

// Each permutation's block is exactly as long as the renderer's upload.
#if defined(DIRECTIONAL) || defined(AMBIENT_CUBE)
#define FULL_SCREEN_LIGHT 1
#define LIGHT_REGISTERS 19
#else
// The register after the kind's values.
#if defined(POINT)
#define OPTIONAL_BLOCK 8
#elif defined(SPOTLIGHT) || defined(TUBE)
#define OPTIONAL_BLOCK 10
#else
#define OPTIONAL_BLOCK 11
#endif
#ifdef PROJECTOR
#define SHADOW_BLOCK (OPTIONAL_BLOCK + 3)
#else
#define SHADOW_BLOCK OPTIONAL_BLOCK
#endif
#if !defined(DYNAMIC_SHADOWS)
#define CLIP_BLOCK SHADOW_BLOCK
#elif defined(SPOTLIGHT)
#define CLIP_BLOCK (SHADOW_BLOCK + 6)
#elif defined(SPOTSHADOWS)
#define CLIP_BLOCK (SHADOW_BLOCK + 8)
#else
#define CLIP_BLOCK (SHADOW_BLOCK + 7)
#endif

#ifdef CLIPBOX
#define LIGHT_REGISTERS (CLIP_BLOCK + 5)
#else
#define LIGHT_REGISTERS CLIP_BLOCK
#endif
#endif
layout(std140, binding = 1) uniform LightBlock { vec4 LightRegister[LIGHT_REGISTERS]; };

#ifdef VERTEX_SHADER
layout(location = LOCATION_POSITION) in vec4 VolumePosition;
void main()
{
#ifdef FULL_SCREEN_LIGHT
    gl_Position = vec4(VolumePosition.xy, 0.0, 1.0);
#else
    mat4 volume = mat4(LightRegister[0], LightRegister[1], LightRegister[2], LightRegister[3]);
#ifdef POINT
    vec2 shape = vec2(1.0, 0.0);
#else
    vec2 shape = LightRegister[4].xy;
#endif
    vec4 v = VolumePosition;
    gl_Position = volume * vec4(v.x, v.y * shape.x + v.w * shape.y, v.z, 1.0);
#endif
}
#else
layout(location = 0) out vec4 OutColour;
#ifdef PROJECTOR
layout(binding = 11) uniform sampler2D Projector;
#pragma texture(Projector, Projector, blank_d, 2)
#endif
#ifdef AMBIENT_CUBE
layout(binding = 14) uniform samplerCube AmbientCube;
#pragma texture(AmbientCube, AmbientCube, black_cube, 3)
#endif

#ifdef FULL_SCREEN_LIGHT
#if defined(DYNAMIC_SHADOWS)
float SunShadow(vec3 position)
{
    vec4 c0 = mat4(LightRegister[8], LightRegister[9], LightRegister[10], LightRegister[11]) * vec4(position, 1.0);
    vec2 texel = LightRegister[6].zw;
    float inside = 0.5 * LightRegister[5].w;
    for (int i = 0; i < 3; ++i)
    {
        float scale = LightRegister[7][i];
        vec2 offset = i == 0 ? LightRegister[12].xy : i == 1 ? LightRegister[12].zw : LightRegister[13].xy;
        vec2 uv = c0.xy * scale + offset;   // 0..1 over cascade i, y up
        vec2 away = abs(uv - 0.5);
        if (max(away.x, away.y) >= inside)
            continue;
        vec2 quadrant = vec2(float(i % 2), float(i / 2)) * 0.5;
        float lit = ShadowLit(vec2(uv.x, 1.0 - uv.y) * 0.5 + quadrant, c0.z, texel);
        if (i == 2)
            lit = mix(lit, 1.0, clamp(max(away.x, away.y) * LightRegister[14].x + LightRegister[14].y, 0.0, 1.0));
        return lit * LightRegister[5].x + LightRegister[5].y;
    }
    return 1.0;
}
#endif

vec4 FullScreenLight(SSurface s)
{
    vec4 light = vec4(0.0);
#ifdef DIRECTIONAL
    vec3 l = LightRegister[2].xyz;
    l = dot(l, l) > 1e-12 ? normalize(l) : vec3(0.0, 0.0, 1.0);
    vec4 colour = LightRegister[0];
#ifdef PROJECTOR
    vec4 p = vec4(s.position, 1.0);
    colour.rgb *= texture(Projector, vec2(dot(LightRegister[3], p), dot(LightRegister[4], p))).rgb;
#endif
    light.rgb = ShadeDiffuse(colour, LightRegister[1], s.normal, l);
    light.a = ShadeSpecular(colour.a, s.normal, l, s.position);
#if defined(DYNAMIC_SHADOWS)
    light *= SunShadow(s.position);
#endif
#endif
#ifdef AMBIENT_CUBE
    vec3 n = s.normal;
    vec3 world = vec3(dot(LightRegister[15].xyz, n), dot(LightRegister[16].xyz, n), dot(LightRegister[17].xyz, n));
    light.rgb += texture(AmbientCube, world).rgb * LightRegister[18].x;
#endif
    return light;
}
#else
#if defined(DYNAMIC_SHADOWS) && defined(POINT) && !defined(SPOTSHADOWS)
// The six faces look along +z, -z, +x, -x, +y, -y with up +y, -y, +y, -y,
// +z, -z, in tiles (column, row) (0, 0), (1, 0), (0, 1), (1, 1), (0, 2),
// (1, 2).
float CubeShadow(vec3 toSurface)
{
    const int b = SHADOW_BLOCK;
    vec3 d = toSurface.x * LightRegister[b + 1].xyz + toSurface.y * LightRegister[b + 2].xyz +
             toSurface.z * LightRegister[b + 3].xyz;
    vec3 a = abs(d);
    int face;
    vec3 forward, up;
    if (a.z >= a.x && a.z >= a.y)
    {
        face = d.z >= 0.0 ? 0 : 1;
        forward = vec3(0.0, 0.0, sign(d.z));
        up = vec3(0.0, sign(d.z), 0.0);
    }
    else if (a.x >= a.y)
    {
        face = d.x >= 0.0 ? 2 : 3;
        forward = vec3(sign(d.x), 0.0, 0.0);
        up = vec3(0.0, sign(d.x), 0.0);
    }
    else
    {
        face = d.y >= 0.0 ? 4 : 5;
        forward = vec3(0.0, sign(d.y), 0.0);
        up = vec3(0.0, 0.0, sign(d.y));
    }
    // The face camera's axes: z = -forward, x = up x z, y = z x x.
    vec3 z = -forward;
    vec3 x = cross(up, z);
    vec3 y = cross(z, x);
    float along = dot(d, forward);
    if (along <= 1e-4)
        return 1.0;
    vec2 ndc = vec2(dot(d, x), dot(d, y)) / along;   // -1..1 across the 90 degrees
    vec4 terms = LightRegister[b + 5];
    vec4 tiles = LightRegister[b + 6];
    vec2 tile = vec2(tiles.z, LightRegister[b + 5].w);
    vec2 centre = (vec2(float(face % 2), float(face / 2)) + 0.5) * tile;
    vec2 uv = centre + vec2(ndc.x, -ndc.y) * tiles.xy;
    float depth = terms.x + terms.y / along;
    return ShadowLit(uv, depth, LightRegister[b].zw);
}
#endif

vec4 LocalLight(SSurface s)
{
#if defined(POINT)
    vec4 colour = LightRegister[4], subtype = LightRegister[5];
    vec3 lightPosition = LightRegister[6].xyz;
    vec2 falloff = LightRegister[7].xy;
    vec3 toLight = lightPosition - s.position;
#elif defined(SPOTLIGHT)
    vec4 colour = LightRegister[5], subtype = LightRegister[6];
    vec3 axis = LightRegister[7].xyz;
    vec3 lightPosition = LightRegister[8].xyz;
    vec4 terms = LightRegister[9];
    vec2 falloff = terms.xz;
    vec3 toLight = lightPosition - s.position;
#else
    vec4 colour = LightRegister[5], subtype = LightRegister[6];
    vec3 lightPosition = LightRegister[7].xyz;
    vec4 segment = LightRegister[8];
    vec4 terms = LightRegister[9];
    vec2 falloff = terms.xz;
#ifdef TUBE
    falloff = terms.xy;
#endif
    float t = clamp(dot(s.position - lightPosition, segment.xyz), -segment.w, segment.w);
    vec3 toLight = lightPosition + segment.xyz * t - s.position;
#endif
    float distance = length(toLight);
    vec3 l = distance > 1e-5 ? toLight / distance : s.normal;
    float attenuation = Attenuation(distance, falloff.x, falloff.y);
#if defined(SPOTLIGHT)
    attenuation *= Cone(dot(-l, axis), terms.y, terms.w);
#elif defined(ANGLETUBE)
    attenuation *= Cone(abs(dot(-l, LightRegister[10].xyz)), terms.y, terms.w);
#endif
#ifdef PROJECTOR
    vec4 p = vec4(s.position, 1.0);
    vec3 q = vec3(dot(LightRegister[OPTIONAL_BLOCK], p), dot(LightRegister[OPTIONAL_BLOCK + 1], p),
                  dot(LightRegister[OPTIONAL_BLOCK + 2], p));
#ifdef SPOTLIGHT
    vec3 projected = q.z > 1e-4 ? texture(Projector, q.xy / q.z).rgb : vec3(0.0);
#else
    vec3 direction = dot(q, q) > 1e-10 ? normalize(q) : vec3(0.0, 1.0, 0.0);
    vec3 projected = texture(Projector, vec2(0.5 + 0.5 * direction.x, 0.5 - 0.5 * direction.z)).rgb;
#endif
    colour.rgb *= projected;
    subtype.rgb *= projected;
#endif
    vec4 light = vec4(ShadeDiffuse(colour, subtype, s.normal, l), ShadeSpecular(colour.a, s.normal, l, s.position));
    light *= attenuation;
#if defined(DYNAMIC_SHADOWS)
    const int b = SHADOW_BLOCK;
#if defined(SPOTLIGHT)
    float lit = ProjectedShadow(LightRegister[b], LightRegister[b + 1], LightRegister[b + 2], LightRegister[b + 3],
                                s.position, LightRegister[b + 5].zw);
    vec2 fade = LightRegister[b + 4].xy;
#elif defined(SPOTSHADOWS)
    float lit = ProjectedShadow(LightRegister[b + 1], LightRegister[b + 2], LightRegister[b + 3],
                                LightRegister[b + 4], s.position, LightRegister[b].zw);
    lit = mix(1.0, lit, Cone(dot(-l, LightRegister[b + 7].xyz), LightRegister[b + 6].y, LightRegister[b + 6].w));
    vec2 fade = LightRegister[b + 5].xy;
#else
    float lit = CubeShadow(-toLight);
    vec2 fade = LightRegister[b + 4].xy;
#endif
    light *= lit * fade.x + fade.y;
#endif
#ifdef CLIPBOX
    const int c = CLIP_BLOCK;
    vec3 offset = s.position - LightRegister[c].xyz;
    vec3 across = abs(vec3(dot(offset, LightRegister[c + 2].xyz), dot(offset, LightRegister[c + 3].xyz),
                           dot(offset, LightRegister[c + 4].xyz)));
    vec3 inside = across * LightRegister[c + 1].x + LightRegister[c + 1].yzw;
    light *= clamp(min(inside.x, min(inside.y, inside.z)), 0.0, 1.0);
#endif
    return light;
}
#endif

void main()
{
    SSurface s = ReadSurface();
#ifdef FULL_SCREEN_LIGHT
    vec4 light = FullScreenLight(s);
#else
    vec4 light = LocalLight(s);
#endif
#ifdef MODULATOR
    OutColour = vec4(max(vec3(1.0) + light.rgb, vec3(0.0)), 1.0);
#else
    OutColour = light;
#endif
}
#endif
