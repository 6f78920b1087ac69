/*
 * Places a volume's sounds for a listener position and switches the engine's reverb as the
 * listener enters or leaves the polygon. AddPoint and AddSound build the trigger shape and a wider
 * range box around it. UpdateAudioVolume tests the position against both and compares the results
 * with the flags of the previous update, so sounds start and stop on crossing the range and the
 * reverb changes on crossing the polygon. SetReverb only stores a request for the next update. The
 * volume registers itself with the engine for its lifetime and owns its sounds.
 */
#include "media/AudioVolume.h"

#include "core/MessageSink.h"
#include "media/SoundEngine.h"
#include "media/SoundInstance.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// Edge values below this mark an open edge, so 0 and negative values are open and 1 is closed.
constexpr float kOpenEdge = 0.0000001f;
// Edges farther than this squared distance never carry the sound.
constexpr float kFarthestEdgeSq = 99999.0f;
} // namespace

// The range starts inverted, minimum above maximum, so no position is in range until GrowRange has
// set it.
CAudioVolume::CAudioVolume(CSoundEngine& engine, float height)
    : m_engine(&engine), m_trigger(std::make_unique<CAudioTrigger>()), m_rangeMin(FLT_MAX, FLT_MAX, FLT_MAX),
      m_rangeMax(-FLT_MAX, -FLT_MAX, -FLT_MAX)
{
    if (!std::isfinite(height))
    {
        ReportMessage("Audio volume: height %g is not a number; 0 is used", double(height));
        height = 0.0f;
    }
    m_trigger->SetHeight(height);
    engine.AddAudioVolume(this);
}

CAudioVolume::~CAudioVolume()
{
    // Withdrawn from the engine first, before the sounds and the trigger that an update uses are
    // gone.
    if (m_engine)
        m_engine->RemoveAudioVolume(this);
    RemoveAllSounds();
    m_trigger.reset();
    if (m_insidePolygon && m_engine)
        m_engine->SetReverb(std::string(), 0);
}

// Recomputed from the trigger's bounds each time, so calls replace the margin and do not add up.
void CAudioVolume::GrowRange(float by)
{
    const AABB& box = m_trigger->GetBounds();
    m_rangeMin = Vec3(box.min.x - by, box.min.y - by, box.min.z - by);
    m_rangeMax = Vec3(box.max.x + by, box.max.y + by, box.max.z + by);
}

bool CAudioVolume::AddPoint(float x, float y, float z, float edgeValue)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(edgeValue))
    {
        ReportMessage("Audio volume: point (%g, %g, %g) with edge value %g is refused (not a number)", double(x),
                      double(y), double(z), double(edgeValue));
        return false;
    }
    m_trigger->AddPoint(Vec3(x, y, z));
    GrowRange(m_range);
    // One value per call, also when the trigger kept a repeated point out.
    m_edgeValues.push_back(edgeValue);
    return true;
}

// Takes ownership: RemoveAllSounds deletes the pointer, so a sound must be added only once and not
// be deleted elsewhere. The largest rolloff range among the sounds becomes m_range; a smaller one
// leaves it alone.
void CAudioVolume::AddSound(CSoundInstance* sound)
{
    if (sound == nullptr)
        return;
    m_sounds.push_back(sound);
    const float distance = sound->properties.fRolloffRange;
    if (distance > m_range)
    {
        m_range = distance;
        GrowRange(1.2f * distance);
    }
    // Lets the next update play the sounds even if the listener is already in range and no
    // crossing occurs.
    m_soundsAdded = true;
}

bool CAudioVolume::IsInside(float x, float y, float z) const
{
    return m_trigger && m_trigger->ContainsPoint(Vec3(x, y, z), 0.0f);
}

void CAudioVolume::RemoveAllSounds()
{
    // The list is emptied before the deletes, so m_sounds holds no dangling pointer at any moment.
    std::vector<CSoundInstance*> sounds;
    sounds.swap(m_sounds);
    for (CSoundInstance* sound : sounds)
        delete sound;
}

void CAudioVolume::SetReverb(const std::string& preset, int32_t room, bool restoreOnExit)
{
    m_reverbPending = true;
    m_presetName = preset;
    m_room = room;
    m_restoreOnExit = restoreOnExit;
    m_savedPresetName.clear();
}

void CAudioVolume::SetVolume(float volume)
{
    for (CSoundInstance* sound : m_sounds)
        sound->SetVolume(volume);
}

void CAudioVolume::Restart()
{
    for (CSoundInstance* sound : m_sounds)
        sound->Play();
}

// Finds the point nearest to p on the open edges, in x and y only. Without one it returns false
// and leaves x and y untouched; at equal distance the earlier edge wins.
bool CAudioVolume::NearestOpenEdgePoint(const Vec3& p, float& x, float& y) const
{
    const TDynArray<Vec2>& points = m_trigger->GetPoints();
    const uint32_t count = points.Count();
    float best = kFarthestEdgeSq;
    bool found = false;
    // Edge values beyond the points (a repeated point the trigger kept out)
    // have no edge; a point without a value is open.
    for (uint32_t i = 0; i < count; ++i)
    {
        if (i < m_edgeValues.size() && !(m_edgeValues[i] < kOpenEdge))
            continue;
        const Vec2 a = points[i];
        // The modulo closes the polygon: the last point's edge runs back to the first.
        const Vec2 b = points[(i + 1) % count];
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float lengthSq = dx * dx + dy * dy;
        // Position of p's projection along the edge, 0 at a and 1 at b. For a (0,0), b (10,0) and
        // p (4,3), t is 40 / 100 = 0.4, giving (4,0) at squared distance 9. An edge of no length
        // gives 0, hence a.
        const float t = lengthSq > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSq : 0.0f;
        Vec2 nearest = a;
        if (t > 1.0f)
            nearest = b;
        else if (t >= 0.0f)
            nearest = Vec2(a.x + t * dx, a.y + t * dy);
        const float ex = nearest.x - p.x, ey = nearest.y - p.y;
        const float distanceSq = ex * ex + ey * ey;
        if (distanceSq < best)
        {
            best = distanceSq;
            x = nearest.x;
            y = nearest.y;
            found = true;
        }
    }
    return found;
}

void CAudioVolume::UpdateAudioVolume(const Vec3& p)
{
    if (!m_trigger || !m_engine)
        return;
    const bool inRange = p.x >= m_rangeMin.x && p.y >= m_rangeMin.y && p.z >= m_rangeMin.z && p.x <= m_rangeMax.x &&
                         p.y <= m_rangeMax.y && p.z <= m_rangeMax.z;
    const bool inside = m_trigger->ContainsPoint(p, 0.0f);
    bool start = false, stop = false;
    if (inRange != m_insideRange)
    {
        start = inRange;
        stop = !inRange;
        m_insideRange = inRange;
    }
    if (m_soundsAdded)
    {
        m_soundsAdded = false;
        start = start || inRange;
    }
    // Comes before the SetReverb calls below, so that on entry the engine's state is saved before
    // this volume's preset replaces it.
    if (inside && m_restoreOnExit && m_savedPresetName.empty())
    {
        m_savedPresetName = m_engine->GetCurrentReverbName();
        m_savedRoom = m_engine->GetRoomOverride();
    }
    if (m_reverbPending)
    {
        if (inside && !m_presetName.empty())
            m_engine->SetReverb(m_presetName, m_room);
        // Cleared outside the polygon too: the crossing branch below applies the stored preset on
        // entry.
        m_reverbPending = false;
    }
    if (inside != m_insidePolygon)
    {
        if (!m_presetName.empty())
        {
            if (inside)
                m_engine->SetReverb(m_presetName, m_room);
            else if (m_restoreOnExit)
                m_engine->SetReverb(m_savedPresetName, m_savedRoom);
        }
        m_insidePolygon = inside;
    }
    const AABB& box = m_trigger->GetBounds();
    for (CSoundInstance* sound : m_sounds)
    {
        if (inside)
            sound->SetPosition(p);
        else if (inRange)
        {
            // With the box's z from 0 to 10, p.z 12 puts the sound at 10 and p.z -3 puts it at 0.
            if (m_trigger->ContainsPoint(p, m_range))
                sound->SetPosition(Vec3(p.x, p.y, p.z >= box.min.z ? box.max.z : box.min.z));
            else
            {
                // Without an open edge near enough the sound keeps its x and y.
                float x = sound->position.x, y = sound->position.y;
                NearestOpenEdgePoint(p, x, y);
                // With the same box, p.z 4 stays 4 and p.z 14 becomes 10.
                sound->SetPosition(Vec3(x, y, std::clamp(p.z, box.min.z, box.max.z)));
            }
        }
        // Played after positioning, so a sound starts at its new place.
        if (start)
            sound->Play();
        if (stop)
        {
            sound->Stop();
            sound->Deactivate(false);
        }
    }
}
