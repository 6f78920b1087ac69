/*
 * Plays rain from a fixed pool of drops held in two parallel arrays: how far each has fallen, and
 * the particle record the emitter points at. Start sizes both and sets up the emitter, then each
 * Tick moves the falling drops and places the others anew in their own slots.
 */
#include "program/RainStandIn.h"

#include "core/CrtRandom.h"
#include "render/draw/RainMap.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr float kRainAbove = 25.0f;
constexpr uint32_t kDropColour = 0x60C8D8E8;
constexpr float kDropSize = 0.015f;
} // namespace

void CRainStandIn::Start(CRainMap& rain, const AABB& box)
{
    // Asked as a negated test so that a box with a NaN bound counts as empty too; a flat box still
    // passes.
    if (!(box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z))
    {
        Stop();
        return;
    }
    m_centre = Vec3((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, box.max.z);
    // Half the shorter side: a box of 40 by 10 gives 5.
    m_radius = std::min(box.max.x - box.min.x, box.max.y - box.min.y) * 0.5f;
    // Motion-stretched sprites, fogged, fading out between 150 and 200 units.
    m_emitter = CSettingsEmitter();
    m_emitter.box = AABB(box.min, Vec3(box.max.x, box.max.y, box.max.z + kRainAbove));
    m_emitter.world.SetTranslation(m_centre);
    m_emitter.maxDistance = 200.0f;
    m_emitter.maxDistanceFadeInverse = 0.02f;
    m_emitter.align = 2;
    m_emitter.deformB = 8.0f;
    m_emitter.deformV1 = 100.0f;
    m_emitter.useFog = true;
    rain.SetUsed(true);
    rain.SetEnabled(true);
    rain.SetScriptBox(m_emitter.box);
    // Room for three records past the last: the renderer may read them.
    m_bytes.assign(size_t(kDrops + 3) * ParticleStride(0), 0);
    // Points into m_bytes, so the vector must not be resized while the emitter holds this.
    m_emitter.particles = m_bytes.data();
    m_drops.assign(kDrops, SDrop());
    m_on = true;
}

void CRainStandIn::Stop()
{
    m_on = false;
    m_emitter.count = 0;
    m_emitter.particles = nullptr;
    m_bytes.clear();
    m_drops.clear();
}

void CRainStandIn::Tick(float dt, const CRainMap& rain, CCrtRandom& random)
{
    if (!m_on)
        return;
    const float step = std::max(dt, 0.0f) * kFallSpeed;
    for (uint32_t i = 0; i < kDrops; ++i)
    {
        SDrop& drop = m_drops[i];
        SParticle& particle = Record(i);
        drop.fallen += step;
        if (drop.limit >= 0.0f && drop.fallen < drop.limit)
        {
            particle.position = particle.position + particle.velocity * dt;
            particle.age = drop.fallen / drop.limit;
            continue;
        }
        Vec3 offset, direction;
        float limit = 0.0f;
        if (!rain.GetRandomDrop(offset, direction, limit, m_centre, 0.0f, m_radius, false, 0.0f, random))
        {
            // The slot stays in the count with a zero colour, and the next Tick tries it again.
            drop.limit = -1.0f;
            particle.color = 0;
            continue;
        }
        std::memset(static_cast<void*>(&particle), 0, ParticleStride(0));   // the record, not its trail
        // The drop starts its fall limit up the rain and falls down it.
        drop.limit = limit;
        // A random start keeps the drops from landing together. With a limit of 24 and a draw of a
        // quarter, the drop has fallen 6, starts 18 up the rain and lands 1.5 seconds later.
        drop.fallen = float(random.Next()) / 32767.0f * limit;
        particle.position = m_centre + offset + direction * (limit - drop.fallen);
        particle.velocity = direction * -kFallSpeed;
        particle.size = kDropSize;
        particle.color = kDropColour;
        particle.intensity = 1.0f;
        particle.invLifeTime = kFallSpeed / limit;
        particle.age = drop.fallen / limit;
    }
    m_emitter.count = kDrops;
}
