// What the world's light queries ask a light: whether it touches a box,
// its importance, its slot of the forward light block and its colour at a
// box (the CPU lighting of particles). All read the light only (the
// importance's stored copy excepted, an atomic that keeps the last value).
#include "entities/EntityLight.h"

#include "entities/ClipBox.h"
#include "entities/Saturate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The block's field arrays: four floats each, one per slot.
constexpr uint32_t kColourOffset = 0;
// Colours take 16 bytes a slot, so four slots fill bytes 0 to 63. From here on the layout turns:
// all slots' x, then all y, then all z, 16 bytes a row, which makes a position or direction 48
// bytes.
constexpr uint32_t kPositionOffset = 64;
constexpr uint32_t kDirectionOffset = 112;
constexpr uint32_t kHalfLengthOffset = 160;
constexpr uint32_t kDistanceScaleOffset = 176;
constexpr uint32_t kDistanceOffsetOffset = 192;
constexpr uint32_t kAngleScaleOffset = 208;
constexpr uint32_t kAngleOffsetOffset = 224;
static_assert(kAngleOffsetOffset + 16 == IWorldLight::kBlockBytes, "the block ends with the angle offsets");

void PutFloat(uint8_t* block, uint32_t offset, float value) { std::memcpy(block + offset, &value, sizeof(value)); }
} // namespace

// Only the range sphere is tested, even for a spot, so a box behind its cone still passes. With
// range 5 and the nearest box point 3 and 4 away on two axes, 25 <= 25 counts as touching.
bool CEntityLight::TouchesBox(const AABB& box)
{
    if (m_type != LIGHT_POINT && m_type != LIGHT_SPOT)
        return true;
    const Vec3 p = NodeMatrix().GetRow(3);
    return (box.ClampPoint(p) - p).LengthSq() <= m_range * m_range;
}

// Half the diagonal of the light's own box plus a quarter of its brightness; flicker has no part.
// A box of side 2 with intensity 4 and white colour gives 1.732 + 1 = 2.732.
float CEntityLight::UpdateImportance(const AABB&)
{
    const AABB own = GetBoundingBox();
    const float luminance = 0.2126f * m_colour.x + 0.7152f * m_colour.y + 0.0722f * m_colour.z;
    const float importance = ((own.max - own.min) * 0.5f).Length() + 0.25f * m_intensity * luminance;
    m_importance.store(importance, std::memory_order_relaxed);
    return importance;
}

void CEntityLight::FillLightBlock(uint8_t* block, uint32_t slot)
{
    // A larger slot would land in the next field's array or past the block's end.
    if (slot >= kBlockSlots)
        return;
    const Matrix44 node = NodeMatrix();
    const Vec3 p = node.GetRow(3), y = node.GetRow(1);
    const uint32_t at = 4 * slot;
    PutFloat(block, kColourOffset + 16 * slot, m_scaledColour.x);
    PutFloat(block, kColourOffset + 16 * slot + 4, m_scaledColour.y);
    PutFloat(block, kColourOffset + 16 * slot + 8, m_scaledColour.z);
    PutFloat(block, kColourOffset + 16 * slot + 12, m_scaledSpecular);
    for (int axis = 0; axis < 3; ++axis)
    {
        // Slot 2 has at = 8, so its y position goes to 64 + 16 + 8 = 88.
        PutFloat(block, kPositionOffset + 16 * uint32_t(axis) + at, p[axis]);
        PutFloat(block, kDirectionOffset + 16 * uint32_t(axis) + at, y[axis]);
    }
    PutFloat(block, kHalfLengthOffset + at, m_tubeHalfLength);
    PutFloat(block, kDistanceScaleOffset + at, m_distanceScale);
    PutFloat(block, kDistanceOffsetOffset + at, m_distanceOffset);
    PutFloat(block, kAngleScaleOffset + at, m_angleScale);
    PutFloat(block, kAngleOffsetOffset + at, m_angleOffset);
}

// A return of 1 marks out as a factor around 1, a return of 0 as a colour to be taken as it is.
// The box counts only by its centre.
int32_t CEntityLight::GetContributionAt(const AABB& box, Vec4& out)
{
    if (m_affectsParticles == 0 || m_type > LIGHT_ANGLE_TUBE)
    {
        // The renderer's directional and ambient kinds light no particle.
        out = Vec4(0.0f, 0.0f, 0.0f, 0.0f);
        return 0;
    }
    const Matrix44 node = NodeMatrix();
    const Vec3 c = box.GetCenter();
    const Vec3 p = node.GetRow(3), x = node.GetRow(0), y = node.GetRow(1);
    Vec3 toLight = p - c;
    if (m_type == LIGHT_TUBE || m_type == LIGHT_ANGLE_TUBE)
    {
        // The nearest point of the tube stands in for the light. With a half length of 2 and a
        // centre 5 along the axis, s is 2, the tube's end.
        const float s = std::clamp(Dot(y, c - p), -m_tubeHalfLength, m_tubeHalfLength);
        toLight = p + s * y - c;
    }
    const float t = toLight.Length();
    float w = Saturate((m_range - t) / (m_range - m_innerRange));
    if (m_type == LIGHT_SPOT || m_type == LIGHT_ANGLE_TUBE)
    {
        // At the light itself there is no direction: the cone lets it through.
        float cone = 1.0f;
        if (t > 0.0f)
        {
            const Vec3 axis = m_type == LIGHT_SPOT ? y : x;
            const float cosFalloff = std::cos(m_falloff);
            // toLight points at the light, so the dot product is minus the cosine of the angle off
            // the axis. With cosines 0.5 for the falloff and 1 for the hotspot, an angle of cosine
            // 0.75 gives (-0.75 + 0.5) / (0.5 - 1) = 0.5.
            cone = Saturate((Dot(toLight / t, axis) + cosFalloff) / (cosFalloff - std::cos(m_hotspot)));
        }
        w *= cone;
    }
    if (m_clipBoxEnabled != 0)
    {
        const Matrix44 clip = ClipBoxWorldMatrix(node, m_clipOffset, m_clipAngles);
        const Vec3 d = c - clip.GetRow(3);
        const Vec3 local(Dot(d, clip.GetRow(0)), Dot(d, clip.GetRow(1)), Dot(d, clip.GetRow(2)));
        // The fade lies inside the box and reaches 0 at its faces: half size 3, falloff 0.5 and a
        // local 2.75 give 0.25 * 2 = 0.5. Tiny falloffs get the steepest slope, 100, which avoids
        // a division by 0.
        const float k = m_clipFalloff > 0.01f ? 1.0f / m_clipFalloff : 100.0f;
        for (int axis = 0; axis < 3; ++axis)
            w *= Saturate((m_clipSize[axis] - std::fabs(local[axis])) * k);
    }
    const float i = m_intensity + m_flicker;
    const Vec3 colour = Vec3(m_colour.x, m_colour.y, m_colour.z) * (i * w);
    if (!(i >= 0.0f) && m_negativeMode == 1)
    {
        // An intensity of -0.25 on a full red at weight 1 gives 0.75; the floor at 0 keeps strong
        // negative lights from turning the factor's sign.
        out = Vec4(std::max(colour.x + 1.0f, 0.0f), std::max(colour.y + 1.0f, 0.0f), std::max(colour.z + 1.0f, 0.0f),
                   0.0f);
        return 1;
    }
    out = Vec4(colour.x, colour.y, colour.z, 0.0f);
    return 0;
}
