// The water surface: its waves, water areas, the particles that ride the
// waves and the surface patch's placement.
#include "render/draw/WaterGenerator.h"

#include "core/CrtRandom.h"
#include "core/Matrix44.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <functional>
#include <string>

using namespace water_generator;

namespace
{
// Waves 0 and 2 run along x, 1 and 3 along y. ReadWaves falls back to the entry of the same index
// when a material lacks the parameter.
constexpr SWaterWave kDefaultWaves[kWaveCount] = {
    {1.0f, 0.0f, 1.13f, 0.1f},
    {0.0f, 1.0f, 1.27f, 0.05f},
    {1.0f, 0.0f, 1.13f, 0.1f},
    {0.0f, 1.0f, 1.27f, 0.05f},
};
static_assert(std::size(kDefaultWaves) == kWaveCount);

// Entries with keys in order: the index after the last entry whose key is
// not greater than key.
template <class T, class Key>
uint32_t UpperBound(const TDynArray<T>& entries, Key key, Key (*keyOf)(const T&))
{
    // For keys 1, 3, 3, 5 and key 3 this answers 3, so an insertion there goes after its equals.
    uint32_t low = 0, high = entries.Count();
    while (low < high)
    {
        const uint32_t mid = (low + high) / 2;
        // std::less orders unrelated pointers too, which the plain operator does not promise; the
        // area keys are such pointers.
        if (std::less<Key>()(key, keyOf(entries[mid])))
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

// The index of the first entry whose key is not less than key: 1 for keys 1, 3, 3, 5 and key 3. It
// may be Count() or an entry with a greater key, so callers check both before using it.
template <class T, class Key>
uint32_t LowerBound(const TDynArray<T>& entries, Key key, Key (*keyOf)(const T&))
{
    uint32_t low = 0, high = entries.Count();
    while (low < high)
    {
        const uint32_t mid = (low + high) / 2;
        if (std::less<Key>()(keyOf(entries[mid]), key))
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

const void* AreaKey(const CWaterGenerator::SArea& area)
{
    return area.volume;
}

int32_t ParticleKey(const CWaterGenerator::SParticle& particle)
{
    return particle.id;
}
} // namespace

CWaterGenerator::CWaterGenerator() : m_material("water_ss")
{
    // The defaults make the surface usable before any material has been read.
    std::copy(std::begin(kDefaultWaves), std::end(kDefaultWaves), m_waves);
}

void CWaterGenerator::SetWaterParams(bool enabled, float level, const String& material, const Vec3& scale0,
                                     const Vec3& scale1)
{
    m_enabled = enabled;
    m_level = level;
    m_scale0 = scale0;
    m_scale1 = scale1;
    // While disabled, or without a level, the path stays empty, which makes ReloadGeometry drop
    // the geometry it holds.
    m_meshPath = String();
    if (enabled && m_source != nullptr)
    {
        const String levelPath = m_source->GetLevelPath();
        if (!levelPath.IsEmpty())
            m_meshPath = levelPath.GetDirectory() + "/water/water";
    }
    // Must follow the new mesh path and come before ReadGeometryWaves, which reads from the
    // geometry held by then.
    const bool changed = ReloadGeometry();
    if (changed || !(material == m_material))
    {
        m_material = material;
        ReadGeometryWaves();
    }
}

void CWaterGenerator::SetWaterParticleParams(bool enabled, float delayMin, float delayMax)
{
    m_particlesOn = enabled;
    m_delayMin = delayMin;
    m_delayMax = delayMax;
}

void CWaterGenerator::AddWaterCustomParticle(int32_t id, const Vec3& position, float time)
{
    SParticle particle;
    particle.position = position;
    Vec3 normal;
    // Replaces the z that was passed in, so the first Tick compares against a real surface height.
    EvaluateSurface(particle.position, normal, time);
    particle.id = id;
    particle.state = 1;
    m_custom.Insert(UpperBound(m_custom, id, &ParticleKey), particle);
}

bool CWaterGenerator::RemoveWaterCustomParticle(int32_t id)
{
    // With several entries of one id this finds the one added first, as new ones are inserted
    // behind their equals.
    const uint32_t at = LowerBound(m_custom, id, &ParticleKey);
    if (at >= m_custom.Count() || m_custom[at].id != id)
        return false;
    m_custom.RemoveAt(at);
    return true;
}

void CWaterGenerator::ReadWaves(const void* material, ParamFinder find, const char* customParams)
{
    // Switched off first, so without customParams only waves 0 and 1 remain.
    m_wave2 = false;
    m_wave3 = false;
    auto read = [&](uint32_t i) {
        char name[32];
        std::snprintf(name, sizeof(name), "fWaterGeomWave%u", i);
        Vec4 value;
        m_waves[i] = find != nullptr && find(material, name, value) ? SWaterWave{value.x, value.y, value.z, value.w}
                                                                     : kDefaultWaves[i];
    };
    read(0);
    read(1);
    if (customParams == nullptr)
        return;
    const std::string custom = customParams;
    // A plain substring search, so the names may stand anywhere in the text. A wave that is not
    // named keeps its old numbers, but IsWaveOn hides them.
    m_wave2 = custom.find("USE_WATER_GEOM_WAVE_2") != std::string::npos;
    m_wave3 = custom.find("USE_WATER_GEOM_WAVE_3") != std::string::npos;
    if (m_wave2)
        read(2);
    if (m_wave3)
        read(3);
    m_functionModification = custom.find("USE_WATER_GEOM_WAVE_FUNCTION_MODIFICATION") != std::string::npos;
    for (uint32_t i = 0; i < kWaveCount; ++i)
    {
        char name[48];
        std::snprintf(name, sizeof(name), "fWaterGeomWave%uFunctionParam", i);
        Vec4 value(0.0f, 0.0f, 0.0f, 0.0f);
        // Zeroed again whatever a failed find left in value. With zero parameters WaveHeight comes
        // down to the plain sine.
        if (!m_functionModification || find == nullptr || !find(material, name, value))
            value = Vec4(0.0f, 0.0f, 0.0f, 0.0f);
        m_functionParams[i] = value;
    }
}

// Answers the height for an amplitude of 1 and its slope along the wave; EvaluateSurface scales
// both.
float CWaterGenerator::WaveHeight(uint32_t wave, float phase, float& slope) const
{
    if (!m_functionModification)
    {
        slope = std::cos(phase);
        return std::sin(phase);
    }
    const Vec4& p = m_functionParams[wave];
    // a runs from 0 to 1 and pulls frequency and amplitude away from 1. With p.x = 0 and p.y = p.z
    // = 0.5, a is 0.5 and both become 0.75. The slope is taken with both held at their values for
    // this phase.
    const float a = (std::sin(p.x * phase) + 1.0f) * 0.5f;
    const float frequency = 1.0f + p.y * (a - 1.0f);
    const float amplitude = 1.0f + p.z * (a - 1.0f);
    slope = std::cos(frequency * phase) * amplitude;
    return std::sin(frequency * phase) * amplitude;
}

void CWaterGenerator::EvaluateSurface(Vec3& point, Vec3& normal, float time) const
{
    float height = 0.0f;
    Vec3 n(0.0f, 0.0f, 1.0f);
    for (uint32_t k = 0; k < kWaveCount; ++k)
    {
        if (!IsWaveOn(k))
            continue;
        const SWaterWave& w = m_waves[k];
        // The direction is not normalised here, so its length sets how dense the crests are: (2,
        // 0) has twice as many as (1, 0). Default wave 0 at x = 0 and time 1 has phase 1.13 and
        // adds about 0.09.
        const float phase = w.dirX * point.x + w.dirY * point.y + w.speed * time;
        float slope;
        height += w.amplitude * WaveHeight(k, phase, slope);
        const float length = std::sqrt(w.dirX * w.dirX + w.dirY * w.dirY);
        // The normal tilts along the unit direction. A wave of zero length takes the x axis
        // instead of dividing by zero.
        const float dx = length > 1e-7f ? w.dirX / length : 1.0f;
        const float dy = length > 1e-7f ? w.dirY / length : 0.0f;
        n.x -= w.amplitude * slope * dx;
        n.y -= w.amplitude * slope * dy;
    }
    point.z = m_level + height;
    const float length = n.Length();
    normal = length > 1e-7f ? n / length : n;
}

void CWaterGenerator::RegisterWaterArea(const void* volume, const Vec3& position, const Quaternion& rotation,
                                        const Vec3& halfExtents)
{
    // Each row is one of the box's axes. Summing the absolute parts of the scaled axes gives the
    // half size of the enclosing box: half extents (2, 1, 1) turned 90 degrees about z become (1,
    // 2, 1).
    const Matrix44 axes = QuaternionToMatrix(rotation);
    Vec3 extent(0.0f, 0.0f, 0.0f);
    for (int row = 0; row < 3; ++row)
        for (int axis = 0; axis < 3; ++axis)
            extent[axis] += std::fabs(axes.m[row][axis]) * halfExtents[row];
    const SArea area{volume, AABB(position - extent, position + extent)};
    // The volume pointer serves only as a key. Registering it twice makes two entries, and each
    // UnregisterWaterArea removes one.
    m_areas.Insert(UpperBound(m_areas, volume, &AreaKey), area);
}

bool CWaterGenerator::UnregisterWaterArea(const void* volume)
{
    const uint32_t at = LowerBound(m_areas, volume, &AreaKey);
    if (at >= m_areas.Count() || m_areas[at].volume != volume)
        return false;
    m_areas.RemoveAt(at);
    return true;
}

float CWaterGenerator::RandomDelay(CCrtRandom& random) const
{
    return m_delayMin + float(random.Next()) / 32767.0f * (m_delayMax - m_delayMin);
}

// A water particle goes from 0 (to be placed) to 1 (waiting for the surface to rise), 2 (waiting
// for it to fall) and 3 (waiting for its timer), then back to 0. Custom particles only swap
// between 1 and 2, and run even when the water particles are off.
void CWaterGenerator::Tick(bool mapStateActive, bool waterParticles, float time, float frameTime,
                           CCrtRandom& random, IWaterScripts& scripts)
{
    if (!m_enabled || !mapStateActive)
        return;
    Vec3 normal;
    if (m_particlesOn && waterParticles)
    {
        for (SParticle& particle : m_water)
        {
            switch (particle.state)
            {
            case 0:
            {
                // Two statements, so that the draws happen in a fixed order, x before y.
                const float rx = float(random.Next()) / 32767.0f;
                const float ry = float(random.Next()) / 32767.0f;
                // With a centre of 100 and rx = 0.25, x becomes 100 + 12 - 24 = 88.
                particle.position = Vec3(m_centre.x + rx * kParticleSpread - kParticleSpread * 0.5f,
                                         m_centre.y + ry * kParticleSpread - kParticleSpread * 0.5f, m_level);
                bool inWater = false;
                // Only x and y count, and a point on an edge is outside. Without areas no particle
                // is ever placed.
                for (const SArea& area : m_areas)
                    inWater = inWater || (particle.position.x > area.box.min.x && particle.position.x < area.box.max.x &&
                                          particle.position.y > area.box.min.y && particle.position.y < area.box.max.y);
                if (inWater)
                {
                    EvaluateSurface(particle.position, normal, time);
                    particle.state = 1;
                }
                else
                {
                    // A miss also waits out a delay, rather than trying again on the next tick.
                    particle.state = 3;
                    particle.timer = RandomDelay(random);
                }
                break;
            }
            case 1:
            case 2:
            {
                // Evaluated on a copy, because particle.position.z still holds the height from the
                // last tick to compare with.
                Vec3 surface = particle.position;
                EvaluateSurface(surface, normal, time);
                // A rise followed by a fall means a crest has passed. For heights 0.10, 0.08,
                // 0.09, 0.07 the state turns 2 at 0.09 and the splash comes at 0.07, placed at the
                // older height 0.09. Equal heights change nothing.
                if (particle.state == 1 && surface.z > particle.position.z)
                    particle.state = 2;
                else if (particle.state == 2 && surface.z < particle.position.z)
                {
                    scripts.SpawnWaveParticle(particle.position.x, particle.position.y, particle.position.z);
                    particle.state = 3;
                    particle.timer = RandomDelay(random);
                }
                particle.position.z = surface.z;
                break;
            }
            default:
                particle.timer -= frameTime;
                // The new place is drawn on the next tick, when state 0 is handled.
                if (particle.timer < 0.0f)
                    particle.state = 0;
                break;
            }
        }
    }
    // Goes by index and asks for the count each time, because a script call below may change the
    // array.
    for (uint32_t i = 0; i < m_custom.Count(); ++i)
    {
        SParticle& particle = m_custom[i];
        Vec3 surface = particle.position;
        EvaluateSurface(surface, normal, time);
        if (particle.state == 1 && surface.z > particle.position.z)
            particle.state = 2;
        else if (particle.state == 2 && surface.z < particle.position.z)
        {
            const float dx = particle.position.x - m_centre.x;
            const float dy = particle.position.y - m_centre.y;
            // The id is copied and the state and height are written before the script call, since
            // the reference may no longer be valid after it.
            const int32_t id = particle.id;
            particle.state = 1;
            particle.position.z = surface.z;
            // A crest out of range still restarts the cycle, just without the script call.
            if (std::sqrt(dx * dx + dy * dy) <= kCustomParticleRange)
                scripts.ActivateById(id);   // may add or remove custom particles
            // Skips the write below, which would use the reference after the call.
            continue;
        }
        particle.position.z = surface.z;
    }
}

void CWaterGenerator::UpdatePatchCentre(const Vec3& cameraPosition, const Vec3& cameraBack)
{
    float fx = -cameraBack.x, fy = -cameraBack.y;
    const float length = std::sqrt(fx * fx + fy * fy);
    // A camera looking straight up or down has no horizontal direction, so the patch is centred on
    // the camera itself.
    if (length < 0.001f)
        fx = fy = 0.0f;
    else
    {
        fx /= length;
        fy /= length;
    }
    m_centre = Vec3(cameraPosition.x + fx * kPatchLead, cameraPosition.y + fy * kPatchLead, m_level);
    // Converting a float that does not fit an int32_t is undefined, so such values and NaN give 0.
    // Truncation goes towards zero: -3.7 gives -3, leaving a fraction of -0.7.
    auto truncated = [](float v) {
        return std::isfinite(v) && std::fabs(v) < 2.0e9f ? int32_t(v) : 0;
    };
    m_integerCentre[0] = truncated(m_centre.x);
    m_integerCentre[1] = truncated(m_centre.y);
}

void CWaterGenerator::SurfaceConstants(float out[12]) const
{
    const float ix = float(m_integerCentre[0]);
    const float iy = float(m_integerCentre[1]);
    // A centre x of 100.75 splits into 100 and 0.75; with a scale of 0.005 the first texture
    // offset is 0.5.
    const float values[12] = {ix * m_scale0.x, iy * m_scale0.y, m_level * m_scale0.z, ix,
                              ix * m_scale1.x, iy * m_scale1.y, m_level * m_scale1.z, iy,
                              m_centre.x - ix, m_centre.y - iy, m_level,             0.0f};
    std::memcpy(out, values, sizeof(values));
}

float CWaterGenerator::AmplitudeSum() const
{
    // A plain sine never exceeds 1, so the sum bounds the height of unmodified waves. The two
    // default waves give 0.15.
    float sum = 0.0f;
    for (uint32_t k = 0; k < kWaveCount; ++k)
        if (IsWaveOn(k))
            sum += m_waves[k].amplitude;
    return sum;
}
