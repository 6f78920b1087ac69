// Sound instances: 3D placement, entity following, fades, pitch and doppler,
// cone settings, speaker levels, playback positions and markers.
#include "media/SoundInstance.h"

#include "console/definitions/SystemVars.h"
#include "media/SoundEngine.h"

#include <algorithm>
#include <cmath>

using namespace audio;

namespace
{
// FindLength's answer when no channel gives a length. SetPlaybackPosition still multiplies by it,
// so a fraction of 0.5 then asks for 49999 ms.
constexpr uint32_t kUnknownLength = 99999;
} // namespace

void CSoundInstance::Update3DPosition()
{
    if (!IsUsable())
        return;
    const VECTOR at{position.x, position.y, position.z};
    m_engine->GetEventSystem()->set3DAttributes(event, &at, nullptr, nullptr);
}

void CSoundInstance::Update3DOrientation()
{
    if (!IsUsable())
        return;
    // The rotation applied to (0, 1, 0), as the listener's up vector.
    const float w = orientation.w, x = orientation.x, y = orientation.y, z = orientation.z;
    // Holds for a unit quaternion only: identity gives (0, 1, 0), and w = z = 0.7071 gives (1, 0,
    // 0). The signs of the w terms set the direction of turn.
    const VECTOR facing{2 * x * y + 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z - 2 * w * x};
    m_engine->GetEventSystem()->set3DAttributes(event, nullptr, nullptr, &facing);
}

void CSoundInstance::SetPosition(const Vec3& at)
{
    // Kept even when the event is not usable. previousPosition stays as it was, so the next
    // UpdateDoppler counts a jump made here as movement.
    position = at;
    Update3DPosition();
}

void CSoundInstance::SetOrientation(const Quaternion& rotation)
{
    orientation = rotation;
    Update3DOrientation();
}

void CSoundInstance::SetVolume(float value)
{
    // A running fade is not cancelled; the next Tick goes on towards fadeTarget from this value.
    volume = value;
    if (IsUsable())
        m_engine->GetEventSystem()->setVolume(event, volume);
}

void CSoundInstance::SetVolumeInTime(float target, float seconds)
{
    if (seconds <= 0.0f)
    {
        // Zero or negative seconds end a running fade and leave the volume where it is, without a
        // jump to the target.
        fadeRate = 0.0f;
        return;
    }
    fadeTarget = target;
    // The rate is for a change of 1.0, not for the distance to the target: from 1.0, a target of
    // 0.5 in 2 s gives a rate of 0.5 and is reached after 1 s.
    fadeRate = 1.0f / seconds;
}

void CSoundInstance::SetPitch(float value)
{
    pitch = value;
    if (IsUsable())
        ApplyPitch();
}

void CSoundInstance::ApplyPitch()
{
    if (!IsUsable())
        return;
    // The layer adds the template's own pitch to what is set here.
    float raw = pitch;
    // These four categories never hear the doppler shift, although UpdateDoppler still computes
    // dopplerPitch for them.
    if (categoryKind != SC_AMBIENT && categoryKind != SC_WEAPON && categoryKind != SC_GUI &&
        categoryKind != SC_FOOTSTEP)
        raw += dopplerPitch;
    m_engine->GetEventSystem()->setPitch(event, raw, PITCHUNITS_RAW);
}

bool CSoundInstance::SetParam(const char* name, float value)
{
    EventParameter parameter;
    // The parameter is looked up by name on every call and its handle is not kept. A null name, or
    // one the layer cannot find, gives false before anything is set.
    return IsUsable() && name && m_engine->GetEventSystem()->getParameter(event, name, &parameter) == OK &&
           m_engine->GetEventSystem()->setValue(parameter, value) == OK;
}

void CSoundInstance::Tick(float dt)
{
    if (!m_engine)
        return;
    // 1. Follow the entity while it is in the world.
    Vec3 at;
    Quaternion rotation;
    // While the entity has a pose it overrides whatever SetPosition or SetOrientation stored. When
    // GetPose fails, the sound stays at its last place and the fade below still runs.
    if (entity != 0 && m_engine->Entities().GetPose(entity, at, rotation))
    {
        const bool moved = !(at == position);
        if (moved)
        {
            position = at;
            Update3DPosition();
        }
        // A quaternion and its negation are the same rotation, so a mere change of sign must not
        // count as a turn.
        const Quaternion flipped{-rotation.w, -rotation.x, -rotation.y, -rotation.z};
        if (!(rotation == orientation) && !(flipped == orientation))
        {
            orientation = rotation;
            Update3DOrientation();
        }
        // A body's velocity gives where it was a step ago, for the doppler.
        Vec3 velocity;
        // Replaces what the last UpdateDoppler stored: at 10 units per second along x and a dt of
        // 0.02, the previous position lies 0.2 behind. Without a body the stored one stays.
        if (moved && m_engine->Entities().GetBodyVelocity(entity, velocity))
            previousPosition = at - velocity * dt;
    }
    // 2. The volume fade.
    if (fadeRate == 0.0f)
        return;
    if (volume == fadeTarget)
        fadeRate = 0.0f;
    else
    {
        const float step = fadeRate * dt;
        const bool down = fadeTarget < volume;
        volume = down ? volume - step : volume + step;
        // A step past the target lands exactly on it: 0.05 fading to 0 at rate 1 with a dt of 0.1
        // would reach -0.05 and becomes 0.
        if (down ? volume <= fadeTarget : volume >= fadeTarget)
        {
            volume = fadeTarget;
            fadeRate = 0.0f;
            // Only a fade that actually goes down to 0 stops the event. If the volume already
            // equals a target of 0, the fade ends above without a stop.
            if (down && fadeTarget == 0.0f)
                StopImmediately();
        }
    }
    if (event && m_engine->GetEventSystem())
        m_engine->GetEventSystem()->setVolume(event, volume);
}

void CSoundInstance::UpdateDoppler(float dt, const Vec3& listener)
{
    const float ratio = s_sound_dopplerratio.GetFloat();
    // The negated comparisons also turn away NaN, and the lower limit on dt keeps the division
    // below from blowing up. On this return dopplerPitch keeps its last value.
    if (!m_engine || (mode & uint32_t(MODE_3D)) == 0 || !(dt > 0.001f) || !(ratio > 0.0f) ||
        !(dopplerScale > 0.0f))
        return;
    // Measured between the previous places of both emitter and listener, so the movement of either
    // counts. It must be taken before previousPosition is overwritten.
    const float before = (previousPosition - m_engine->GetPreviousListenerPosition()).Length();
    previousPosition = position;
    const float now = (position - listener).Length();
    // Approach speed, positive when coming closer.
    const float speed = std::clamp((before - now) / dt, -60.0f, 60.0f);
    // The long constant is 1 / 343.2, so this comes to speed * ratio / 343.2 * 0.2 * dopplerScale.
    // With ratio and scale at 1, the clamped speed of 60 gives about 0.035.
    dopplerPitch = (1.0f - (343.2f - speed * ratio) * 0.0029137528f) * 0.2f * dopplerScale;
    ApplyPitch();
}

// ---- Cones and range

bool CSoundInstance::GetSoundProperties(CSoundInstanceProperties& out)
{
    if (!IsUsable())
        return false;
    EventSystem& events = *m_engine->GetEventSystem();
    events.getPropertyByIndex(event, EVENTPROPERTY_3D_CONEINSIDEANGLE, &out.fInsideCone, true);
    events.getPropertyByIndex(event, EVENTPROPERTY_3D_CONEOUTSIDEANGLE, &out.fOutsideCone, true);
    const bool read = events.getPropertyByIndex(event, EVENTPROPERTY_3D_CONEOUTSIDEVOLUME, &out.fConeVolume, true) == OK;
    out.nMode = int64_t(mode);
    // Taken from the field, because the layer holds the range only as a scale of the template's
    // distance.
    out.fRolloffRange = properties.fRolloffRange;
    return read;
}

bool CSoundInstance::SetRolloffRange(float range)
{
    // Stored before the check, as UpdateOcclusion reads it whether or not the layer could take it.
    properties.fRolloffRange = range;
    if (!IsUsable())
        return true;
    // The instance's value is a scale of the template's distance.
    EventSystem& events = *m_engine->GetEventSystem();
    float templateRange = 0.0f;
    // The last argument false reads the template's value, true the instance's. A template distance
    // of zero must be refused, since it divides the range below.
    if (events.getPropertyByIndex(event, EVENTPROPERTY_3D_MAXDISTANCE, &templateRange, false) != OK ||
        !(templateRange > 0.0f))
        return false;
    // A template distance of 40 and a range of 60 write 1.5.
    return events.setPropertyByIndex(event, EVENTPROPERTY_3D_MAXDISTANCE, range / templateRange, true) == OK;
}

bool CSoundInstance::SetSoundProperties(const CSoundInstanceProperties& in)
{
    // A sound that is not 3D takes nothing, not even into the stored properties.
    if ((mode & uint32_t(MODE_3D)) == 0)
        return false;
    CSoundInstanceProperties given = in;
    // 1.
    if (given.fOutsideCone > 0.0f && given.fOutsideCone < given.fInsideCone)
        given.fOutsideCone = given.fInsideCone;
    // A negative angle counts as not given and becomes the full circle.
    if (given.fInsideCone < 0.0f)
        given.fInsideCone = 360.0f;
    if (given.fOutsideCone < 0.0f)
        given.fOutsideCone = 360.0f;
    if (properties.fInsideCone < 0.0f)
        properties.fInsideCone = 360.0f;
    if (properties.fOutsideCone < 0.0f)
        properties.fOutsideCone = 360.0f;
    // 2.
    const float range = given.fRolloffRange > 0.0f ? given.fRolloffRange : properties.fRolloffRange;
    bool written = SetRolloffRange(range);
    // 3. The layer refuses an outside angle below the inside one: the
    // outside goes first, and when refused the inside goes before it.
    const bool usable = IsUsable();
    EventSystem* events = usable ? m_engine->GetEventSystem() : nullptr;
    if (usable)
    {
        // From 90/120 to 30/60 (inside/outside), outside 60 is refused while inside is 90, so
        // inside 30 goes first and outside 60 is tried again. From 30/60 to 90/120 the first try
        // passes.
        if (events->setPropertyByIndex(event, EVENTPROPERTY_3D_CONEOUTSIDEANGLE, given.fOutsideCone, true) != OK)
        {
            events->setPropertyByIndex(event, EVENTPROPERTY_3D_CONEINSIDEANGLE, given.fInsideCone, true);
            written =
                events->setPropertyByIndex(event, EVENTPROPERTY_3D_CONEOUTSIDEANGLE, given.fOutsideCone, true) == OK;
        }
        else
            written =
                events->setPropertyByIndex(event, EVENTPROPERTY_3D_CONEINSIDEANGLE, given.fInsideCone, true) == OK;
    }
    // Stored whatever the layer answered, so the fields hold the angles asked for.
    properties.fInsideCone = given.fInsideCone;
    properties.fOutsideCone = given.fOutsideCone;
    // 4.
    if (given.fConeVolume < 0.0f)
        given.fConeVolume = 1.0f;
    if (usable)
        written = events->setPropertyByIndex(event, EVENTPROPERTY_3D_CONEOUTSIDEVOLUME, given.fConeVolume, true) == OK;
    properties.fConeVolume = given.fConeVolume;
    return written;
}

void CSoundInstance::ApplyCutsceneSpeakerLevels(float level, float musicLevel)
{
    ChannelGroup group;
    Channel channel;
    if (!IsUsable() || m_engine->GetEventSystem()->getChannelGroup(event, &group) != OK ||
        !m_engine->FindFirstChannel(group, channel))
        return;
    // Voice and effects in channels 1-2, the music in 3-4.
    const float left[8] = {level, 0, musicLevel, 0, 0, 0, 0, 0};
    // The index is the sound's own channel: the first and third feed the left speaker, the second
    // and fourth the right. Only the first channel found in the group is set.
    const float right[8] = {0, level, 0, musicLevel, 0, 0, 0, 0};
    m_engine->GetSystem()->setSpeakerLevels(channel, SPEAKER_FRONT_LEFT, left, 8);
    m_engine->GetSystem()->setSpeakerLevels(channel, SPEAKER_FRONT_RIGHT, right, 8);
}

// ---- Positions and markers

uint32_t CSoundInstance::FindLength(ChannelGroup group)
{
    System& system = *m_engine->GetSystem();
    uint32_t found = kUnknownLength;
    m_engine->WalkChannels(group, [&](Channel channel) {
        Sound sound;
        uint32_t at = 0, length = 0;
        // The position is read only to see that the channel answers; its value is not used.
        if (system.getPosition(channel, &at, TIMEUNIT_MS) != OK || system.getCurrentSound(channel, &sound) != OK ||
            system.getLength(sound, &length, TIMEUNIT_MS) != OK)
            return false;
        found = length;
        return true;
    });
    return found;
}

bool CSoundInstance::SetPlaybackPosition(float fraction)
{
    ChannelGroup group;
    if (!IsUsable() || m_engine->GetEventSystem()->getChannelGroup(event, &group) != OK)
        return false;
    const uint32_t length = FindLength(group);
    // With a length of 8000 ms, 0.25 gives 2000 ms. Negative fractions become 0, because
    // converting a negative float to unsigned is undefined; fractions above 1 are not limited
    // here.
    return m_engine->SetChannelPosition(group, uint32_t(float(length) * std::max(fraction, 0.0f)));
}

bool CSoundInstance::SetPlaybackPositionInSeconds(float seconds)
{
    ChannelGroup group;
    if (!IsUsable() || m_engine->GetEventSystem()->getChannelGroup(event, &group) != OK)
        return false;
    return m_engine->SetChannelPosition(group, uint32_t(std::max(seconds, 0.0f) * 1000.0f));
}

float CSoundInstance::GetPlaybackPosition()
{
    ChannelGroup group;
    uint32_t at = 0;
    if (!IsUsable() || m_engine->GetEventSystem()->getChannelGroup(event, &group) != OK ||
        !m_engine->GetChannelPosition(group, at))
        return 0.0f;
    const uint32_t length = FindLength(group);
    // The ratio of two millisecond values. When the length is unknown the divisor is
    // kUnknownLength, so the result is then no true fraction.
    return length == 0 ? 0.0f : float(at) / float(length);
}

float CSoundInstance::GetMarker(int index)
{
    ChannelGroup group;
    Channel channel;
    Sound sound;
    SyncPoint point;
    uint32_t offset = 0, length = 0;
    if (!IsUsable() || m_engine->GetEventSystem()->getChannelGroup(event, &group) != OK ||
        !m_engine->FindFirstChannel(group, channel))
        return -1.0f;
    System& system = *m_engine->GetSystem();
    // Each call needs the handle the one before it filled in, so the order is fixed. The zero
    // length test guards the division below.
    if (system.getCurrentSound(channel, &sound) != OK || system.getSyncPoint(sound, index, &point) != OK ||
        system.getSyncPointInfo(sound, point, nullptr, &offset, TIMEUNIT_MS) != OK ||
        system.getLength(sound, &length, TIMEUNIT_MS) != OK || length == 0)
        return -1.0f;
    // A marker at 1500 ms in a sound of 6000 ms gives 0.25; -1 is kept for failure, as 0 is a
    // valid marker at the start.
    return float(offset) / float(length);
}

bool CSoundInstance::IsOneShot()
{
    int oneShot = 0;
    // Reads the template's property; an event that is not usable or a failed read counts as not
    // one-shot.
    return IsUsable() &&
           m_engine->GetEventSystem()->getPropertyByIndex(event, EVENTPROPERTY_ONESHOT, &oneShot, false) == OK &&
           oneShot == 1;
}

bool CSoundInstance::FreeEventData(bool wait)
{
    EventGroup group;
    // The layer frees an event's data through its parent group, so the group has to be found
    // first.
    return IsUsable() && m_engine->GetEventSystem()->getParentGroup(event, &group) == OK &&
           m_engine->GetEventSystem()->freeEventData(group, event, wait) == OK;
}
