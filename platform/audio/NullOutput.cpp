/*
 * Plays nothing and reports the time that its clock has counted. Open checks the id and the
 * refused modes before it changes any member, so a failed call leaves the earlier state, and it
 * starts the count that TakeElapsed goes on from.
 */
#include "platform/audio/NullOutput.h"

#include <algorithm>

namespace audio
{

NullOutput::NullOutput(IClock& clock, std::vector<OutputDevice> devices)
    : m_clock(&clock), m_devices(std::move(devices))
{
}

// m_ownClock is declared before m_clock, so it exists when its pointer is taken.
NullOutput::NullOutput() : m_ownClock(std::make_unique<SteadyClock>()), m_clock(m_ownClock.get())
{
    OutputDevice device;
    device.name = "Null output";
    m_devices.push_back(device);
}

bool NullOutput::GetDriver(int id, OutputDevice& device)
{
    if (id < 0 || id >= int(m_devices.size()))
        return false;
    device = m_devices[size_t(id)];
    return true;
}

RESULT NullOutput::Open(int id, SPEAKERMODE mode, int, uint32_t, IMixSource*)
{
    if (id < 0 || id >= int(m_devices.size()))
        return ERR_INVALID_PARAM;
    const std::vector<SPEAKERMODE>& refused = m_devices[size_t(id)].refusedModes;
    if (std::find(refused.begin(), refused.end(), mode) != refused.end())
        return ERR_OUTPUT_CREATEBUFFER;
    m_open = true;
    m_device = id;
    m_mode = mode;
    m_last = m_clock->Now();
    return OK;
}

std::string NullOutput::DeviceName() const
{
    return m_open ? m_devices[size_t(m_device)].name : std::string();
}

double NullOutput::TakeElapsed()
{
    double now = m_clock->Now();
    double elapsed = now - m_last;
    m_last = now;
    // A clock that went back counts as no time.
    return elapsed > 0.0 ? elapsed : 0.0;
}

} // namespace audio
