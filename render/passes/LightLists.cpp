// Light draw records: permutation, volume matrices, inside tests, key.
#include "render/passes/LightLists.h"

#include "core/Vec3.h"

#include <algorithm>
#include <cmath>

namespace
{
void Store(float out[4], const Vec3& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = 0.0f;
}

// The volume's world transform: rows x, y, z scaled axes, row 3 the position.
Matrix44 VolumeWorld(const Vec3& x, const Vec3& y, const Vec3& z, const Vec3& position)
{
    return Matrix44(x.x, x.y, x.z, 0.0f, y.x, y.y, y.z, 0.0f, z.x, z.y, z.z, 0.0f, position.x, position.y, position.z,
                    1.0f);
}

// Distance from the origin (the eye in view space) to the segment a..b.
float DistanceToSegment(const Vec3& a, const Vec3& b)
{
    const Vec3 d = b - a;
    const float lengthSq = d.LengthSq();
    // Parameter of the point nearest the origin, clamped to the segment's ends. For a = (1, -2, 0)
    // and b = (1, 2, 0) it is 8 / 16 = 0.5, the point (1, 0, 0), distance 1. A segment of no
    // length uses a itself.
    const float t = lengthSq > 0.0f ? std::clamp(-Dot(a, d) / lengthSq, 0.0f, 1.0f) : 0.0f;
    return (a + d * t).Length();
}
} // namespace

bool IsMultiplicativeLight(const SRenderLight& light)
{
    return light.intensity < 0.0f && light.negativeLightMode == 1;
}

uint32_t LightFlags(const SRenderLight& light, bool shadowFiltering)
{
    uint32_t flags = 0;
    if (light.shadows)
        flags |= LIGHT_FLAG_SHADOWS;
    if (light.projector != 0)
        flags |= LIGHT_FLAG_PROJECTOR;
    if (light.clipBox)
        flags |= LIGHT_FLAG_CLIP_BOX;
    if (light.shadowsUseSpot)
        flags |= LIGHT_FLAG_SPOT_SHADOWS;
    if ((light.shadows || light.shadowsUseSpot) && shadowFiltering)
        flags |= LIGHT_FLAG_SHADOW_FILTERING;
    if (IsMultiplicativeLight(light))
        flags |= LIGHT_FLAG_MODULATOR;
    return flags;
}

uint32_t LightPermutationIndex(const SRenderLight& light, bool shadowFiltering)
{
    // The six flags stay below 64, so a subtype of 0 to 3 fits under the kind's step of 256: flags
    // 3, subtype 2, kind 1 give 3 + 128 + 256 = 387.
    return LightFlags(light, shadowFiltering) + uint32_t(light.subtype) * 64u + uint32_t(light.kind) * 256u;
}

uint32_t LightMeshSlot(int32_t kind)
{
    return kind == 3 ? 2u : uint32_t(kind);
}

// Moves the light into view space, then lets its kind choose the shape values, the inside tests
// and the volume's world matrix. The record keeps a pointer to light, so light must outlive it.
void BuildLightDraw(const SRenderLight& light, const SLightListView& view, uint16_t shader, SLightDraw& out)
{
    const Vec3 position(light.position[0], light.position[1], light.position[2]);
    const Vec3 side = LightAxis(light, 0);
    const Vec3 forward = LightAxis(light, 1);
    const Vec3 up = LightAxis(light, 2);
    const Vec3 p = view.camera.TransformPoint(position);
    const Vec3 f = view.camera.TransformVector(forward);
    Store(out.position, p);
    Store(out.forward, f);
    Store(out.side, light.kind == 3 ? view.camera.TransformVector(side) : Vec3());
    for (float& value : out.shape)
        value = 0.0f;

    const float range = light.range;
    bool inside[2] = {};
    Matrix44 world;
    if (light.kind == 0)
    {
        out.shape[0] = 1.0f;
        const float radius = view.meshScale[0] * range + 0.1f;
        // The eye is the view-space origin, so the length of p is its distance to the light. The
        // near corner widens the test because the near plane can cut the volume before the eye
        // enters it.
        for (int v = 0; v < 2; ++v)
            inside[v] = p.Length() < radius + view.nearCorner[v];
        world = VolumeWorld(Vec3(range, 0, 0), Vec3(0, range, 0), Vec3(0, 0, range), position);
    }
    else if (light.kind == 1)
    {
        const float cosOuter = std::cos(light.outerAngle);
        // Splits the range at the cap's rim: with range 10 and a cosine of 0.8, the rim lies 8
        // along the axis and the cap bulges 2 more.
        out.shape[0] = cosOuter * range;
        out.shape[1] = range - cosOuter * range;
        for (int v = 0; v < 2; ++v)
        {
            const float n = view.nearCorner[v];
            const float back = n != 0.0f ? cosOuter / n : 0.0f;
            const Vec3 apex = p - f * back;
            const float length = apex.Length();
            const Vec3 toEye = length > 0.0f ? -apex / length : Vec3();
            // The clamp keeps a dot product rounded just past 1 from making acos return NaN. An
            // eye exactly at the apex has a zero direction and so counts as 90 degrees off the
            // axis.
            const float angle = std::acos(std::clamp(Dot(toEye, f), -1.0f, 1.0f));
            inside[v] = length < view.meshScale[1] * range + 0.1f + back + n &&
                        angle < light.outerAngle * view.meshScale[1];
        }
        const float radius = std::sin(light.outerAngle) * range;
        // Only the radius is scaled here; forward keeps its length, as the extents along the axis
        // travel in shape.
        world = VolumeWorld(side * radius, forward, up * radius, position);
    }
    else
    {
        out.shape[0] = range;
        out.shape[1] = light.halfLength;
        // Kinds 2 and 3 share this branch: a capsule around the segment reaching halfLength to
        // both sides of the position.
        const float distance = DistanceToSegment(p - f * light.halfLength, p + f * light.halfLength);
        for (int v = 0; v < 2; ++v)
            inside[v] = distance < view.meshScale[2] * range + 0.1f + view.nearCorner[v];
        world = VolumeWorld(side * range, forward, up * range, position);
    }
    // Overrides both views' tests before the key is packed; other values keep the computed
    // results.
    if (view.forceInside == 1 || view.forceInside == 2)
        inside[0] = inside[1] = view.forceInside == 2;
    // Row vectors: the world transform applies first, then the view's projection.
    for (int v = 0; v < 2; ++v)
        out.volume[v] = world * view.viewProjection[v];
    // The shader sits highest, so it dominates the order, then mesh, then the inside flags. Shader
    // 5, slot 1, inside in view 0 only gives 0x05010100.
    out.key = uint64_t(inside[1] ? 1 : 0) | uint64_t(inside[0] ? 1 : 0) << 8 |
              uint64_t(LightMeshSlot(light.kind)) << 16 | uint64_t(shader) << 24;
    out.light = &light;
}
