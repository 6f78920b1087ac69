// The vertex declarations the renderer builds its input layouts against
// ("decl\DECL_NAME=Mesh" ...): a vertex stage only, declaring each element
// of the declaration at its semantic's fixed location.
#include "common.glsli"

#ifdef VERTEX_SHADER
#if defined(DECL_NAME_Mesh)
layout(location = LOCATION_POSITION) in vec3 Position;
layout(location = LOCATION_TANGENT) in vec4 Tangent;
layout(location = LOCATION_COLOR) in vec4 Colour;
layout(location = LOCATION_NORMAL) in vec4 Normal;
layout(location = LOCATION_TEXCOORD0) in vec2 UV0;
layout(location = LOCATION_TEXCOORD1) in vec2 UV1;
#ifdef SKINNED
layout(location = LOCATION_BLENDWEIGHT) in vec4 BlendWeights;
layout(location = LOCATION_BLENDINDICES) in uvec4 BlendIndices;
#endif
#ifdef INSTANCING
layout(location = LOCATION_TEXCOORD2) in vec4 InstanceRow0;
layout(location = LOCATION_TEXCOORD3) in vec4 InstanceRow1;
layout(location = LOCATION_TEXCOORD4) in vec4 InstanceRow2;
layout(location = LOCATION_TEXCOORD5) in vec4 InstanceRow3;
#endif
#define DECL_POSITION vec4(Position.xyz, 1.0)
#elif defined(DECL_NAME_Water)
layout(location = LOCATION_POSITION) in vec3 Position;
layout(location = LOCATION_TEXCOORD0) in vec2 UV0;
layout(location = LOCATION_TEXCOORD1) in vec2 UV1;
layout(location = LOCATION_TEXCOORD2) in float Value2;
layout(location = LOCATION_TEXCOORD3) in float Value3;
#define DECL_POSITION vec4(Position, 1.0)
#elif defined(DECL_NAME_Util) || defined(DECL_NAME_Flare)
layout(location = LOCATION_POSITION) in vec3 Position;
layout(location = LOCATION_COLOR) in vec4 Colour;
#ifdef DECL_NAME_Util
layout(location = LOCATION_TEXCOORD0) in vec2 UV0;
#else
layout(location = LOCATION_TEXCOORD0) in vec3 UV0;
#endif
#define DECL_POSITION vec4(Position, 1.0)
#elif defined(DECL_NAME_PosHDRColUV2)
layout(location = LOCATION_POSITION) in vec4 Position;
layout(location = LOCATION_COLOR) in vec4 Colour;
layout(location = LOCATION_TEXCOORD0) in vec2 UV0;
layout(location = LOCATION_TEXCOORD1) in vec2 UV1;
#define DECL_POSITION Position
#elif defined(DECL_NAME_ParticleLight)
layout(location = LOCATION_POSITION) in vec4 Position;
layout(location = LOCATION_TEXCOORD0) in vec4 Value0;
layout(location = LOCATION_TEXCOORD1) in vec3 Value1;
#define DECL_POSITION Position
#elif defined(DECL_NAME_SimplePos4)
layout(location = LOCATION_POSITION) in vec4 Position;
#define DECL_POSITION Position
#elif defined(DECL_NAME_Particle)
layout(location = LOCATION_POSITION) in vec3 Position;
layout(location = LOCATION_COLOR) in vec4 Colour;
layout(location = LOCATION_TEXCOORD0) in vec3 UV0;
layout(location = LOCATION_BINORMAL) in vec4 Binormal;
#define DECL_POSITION vec4(Position, 1.0)
#elif defined(DECL_NAME_LensFlare)
layout(location = LOCATION_POSITION) in vec3 Position;
layout(location = LOCATION_TEXCOORD0) in vec4 Value0;
layout(location = LOCATION_TEXCOORD1) in vec4 Value1;
#define DECL_POSITION vec4(Position, 1.0)
#elif defined(DECL_NAME_Lightning)
layout(location = LOCATION_POSITION) in vec3 Position;
layout(location = LOCATION_COLOR) in vec4 Colour;
layout(location = LOCATION_TEXCOORD0) in vec4 Value0;
layout(location = LOCATION_TEXCOORD1) in vec4 Value1;
#define DECL_POSITION vec4(Position, 1.0)
#else
#error "unknown DECL_NAME"
#endif

void main()
{
    gl_Position = DECL_POSITION * VIEW_PROJECTION;
}
#else
void main()
{
}
#endif
