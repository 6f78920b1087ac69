#include "platform/audio/EventSystemRun.h"

#include <algorithm>
#include <cmath>

namespace audio
{
namespace
{
    // One raw pitch unit is one octave; beyond four either way a voice would
    // read its sample too fast or too slow to be of use.
    constexpr float kMaxPitch = 4.0f;

    float Curve(const CurvePoint* points, uint32_t count, float x)
    {
        if (x <= points[0].x)
            return points[0].y;
        for (uint32_t i = 1; i < count; ++i)
            if (x <= points[i].x)
            {
                float span = points[i].x - points[i - 1].x;
                float t = span > 0.0f ? (x - points[i - 1].x) / span : 1.0f;
                return points[i - 1].y + (points[i].y - points[i - 1].y) * t;
            }
        return points[count - 1].y;
    }

    float Length(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }
}

RESULT EventSystemLocal::update()
{
    return Run("EventSystem::update", [&]() -> RESULT {
        if (!m_initialized)
            return ERR_UNINITIALIZED;
        double seconds = 0.0;
        if (m_opened)
            seconds = m_output->TakeElapsed();
        else
        {
            double now = m_steadyClock.Now();
            seconds = std::max(0.0, now - m_noSoundLast);
            m_noSoundLast = now;
        }
        m_clock += seconds;
        ++m_updates;
        PublishLoads();
        // A device thread moved the events on as it mixed; otherwise the
        // time that passed moves them here (and mixes it for a capture).
        if (m_mixing != OutputMixing::DeviceThread)
            RunBlocks(FramesFor(seconds));
        EndFinished();
        return OK;
    });
}

uint32_t EventSystemLocal::FramesFor(double seconds)
{
    // Clock time comes as sums of seconds: a hair below a whole frame is it.
    double total = m_frameCarry + seconds * m_sampleRate;
    double whole = std::floor(total + 1e-6);
    whole = std::clamp(whole, 0.0, 4294967295.0);
    m_frameCarry = total - whole;
    return uint32_t(whole);
}

void EventSystemLocal::EndFinished()
{
    // Backwards, so that an event ending (removed by swapping in the last)
    // does not hide one not yet seen.
    for (size_t i = m_playing.size(); i-- > 0;)
    {
        uint32_t index = m_playing[i];
        EventSlot& slot = *SlotAt(index);
        if (slot.finished)
            EndPlayback(slot, index);
    }
}

bool EventSystemLocal::CategoryPaused(uint32_t category) const
{
    for (uint32_t c = category; c != kNoIndex; c = m_categories[c].parent)
        if (m_categories[c].paused)
            return true;
    return false;
}

float EventSystemLocal::CategoryGain(uint32_t category) const
{
    float gain = 1.0f;
    for (uint32_t c = category; c != kNoIndex; c = m_categories[c].parent)
        gain *= m_categories[c].volume;
    return gain;
}

bool EventSystemLocal::IsPausedEffectively(const EventSlot& slot) const
{
    return slot.paused || CategoryPaused(m_projects[slot.project].project->templates[slot.templ].category);
}

float EventSystemLocal::ParameterCurve(const EventSlot& slot, bool pitchCurve) const
{
    const SoundProjectData& data = m_projects[slot.project].project->data;
    const EventRecord& record = data.events[slot.templ];
    float result = pitchCurve ? 0.0f : 1.0f;
    for (uint32_t p = 0; p < record.parameterCount; ++p)
    {
        const ParameterRecord& parameter = data.parameters[record.firstParameter + p];
        uint32_t count = pitchCurve ? parameter.pitchPointCount : parameter.volumePointCount;
        if (count == 0)
            continue;
        const CurvePoint* points =
            data.curvePoints.data() + parameter.firstPoint + (pitchCurve ? parameter.volumePointCount : 0);
        float value = Curve(points, count, slot.parameters[p]);
        if (pitchCurve)
            result += value;
        else
            result *= std::max(0.0f, value);
    }
    return result;
}

float EventSystemLocal::TotalPitch(const EventSlot& slot) const
{
    float pitch = slot.properties[EVENTPROPERTY_PITCH_SLOT] + slot.pitch + ParameterCurve(slot, true);
    return std::clamp(pitch, -kMaxPitch, kMaxPitch);
}

EventSystemLocal::VoiceLevel EventSystemLocal::EvaluateLevel(const EventSlot& slot) const
{
    VoiceLevel level;
    uint32_t state = slot.state.load(std::memory_order_relaxed);
    // A one-shot that reached its end in a mixed block keeps its level until
    // the update ends it (the mixer reads silence past the end); a stop's
    // fade-out ends at 0 by itself.
    if (!(state & EVENT_STATE_PLAYING) || IsPausedEffectively(slot))
        return level;
    const float* properties = slot.properties;
    const ProjectRuntime& project = *m_projects[slot.project].project;
    float gain = slot.volume * properties[EVENTPROPERTY_VOLUME_SLOT] * ParameterCurve(slot, false) *
                 CategoryGain(project.templates[slot.templ].category);

    float fadeIn = properties[EVENTPROPERTY_FADEIN_SLOT] * 0.001f;
    if (fadeIn > 0.0f && slot.fadeInElapsed < fadeIn)
        gain *= float(slot.fadeInElapsed) / fadeIn;
    float fadeOut = properties[EVENTPROPERTY_FADEOUT_SLOT] * 0.001f;
    if (slot.stopping && fadeOut > 0.0f)
        gain *= std::clamp(float(slot.fadeOutLeft) / fadeOut, 0.0f, 1.0f);

    if (int32_t(properties[EVENTPROPERTY_MODE_SLOT]) == MODE_3D)
    {
        const float* templ = project.data.events[slot.templ].properties;
        float scale = properties[EVENTPROPERTY_3D_MAXDISTANCE_SLOT];
        float maximum = templ[EVENTPROPERTY_3D_MAXDISTANCE_SLOT] * scale;
        float minimum = std::min(properties[EVENTPROPERTY_3D_MINDISTANCE_SLOT] * scale, maximum);
        float dx = m_listenerPosition.x - slot.position.x;
        float dy = m_listenerPosition.y - slot.position.y;
        float dz = m_listenerPosition.z - slot.position.z;
        float distance = Length(dx, dy, dz);
        level.positional = true;
        level.offset = VECTOR{-dx, -dy, -dz};
        if (distance >= maximum)
            return level;
        if (distance > minimum)
        {
            if (int32_t(properties[EVENTPROPERTY_3D_ROLLOFF_SLOT]) == ROLLOFF_LINEAR || minimum <= 0.0f)
                gain *= (maximum - distance) / (maximum - minimum);
            else
                // Inverse distance, lowered so that it reaches 0 at the
                // maximum distance instead of jumping there.
                gain *= (minimum / distance - minimum / maximum) / (1.0f - minimum / maximum);
        }

        // The cone: full inside the inside angle, the outside volume beyond
        // the outside angle, linear between (whole-cone angles).
        float inside = properties[EVENTPROPERTY_3D_CONEINSIDEANGLE_SLOT];
        float outside = properties[EVENTPROPERTY_3D_CONEOUTSIDEANGLE_SLOT];
        float facing = Length(slot.orientation.x, slot.orientation.y, slot.orientation.z);
        if (inside < 360.0f && facing > 1e-6f && distance > 1e-6f)
        {
            float cosine = (slot.orientation.x * dx + slot.orientation.y * dy + slot.orientation.z * dz) /
                           (facing * distance);
            float angle = 2.0f * std::acos(std::clamp(cosine, -1.0f, 1.0f)) * (180.0f / 3.14159265f);
            float outsideVolume = properties[EVENTPROPERTY_3D_CONEOUTSIDEVOLUME_SLOT];
            if (angle >= outside)
                gain *= outsideVolume;
            else if (angle > inside)
                gain *= 1.0f + (outsideVolume - 1.0f) * (angle - inside) / (outside - inside);
        }
    }
    gain = std::max(0.0f, gain);
    level.direct = gain * (1.0f - slot.occlusionDirect) * MillibelGain(slot.reverb.Direct);
    // The event's send to the one reverb (instance 0): its Room, unless its
    // flags name only other instances.
    uint32_t instances = slot.reverb.Flags & 0xF0u;
    int32_t room = instances == 0 || (instances & REVERB_CHANNELFLAGS_INSTANCE0) ? slot.reverb.Room : 0;
    level.send = gain * (1.0f - slot.occlusionReverb) * MillibelGain(room);
    return level;
}

} // namespace audio
