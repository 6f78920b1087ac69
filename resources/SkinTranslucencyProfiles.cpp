/*
 * Keeps a fixed table of skin profiles and mirrors it into one constant buffer. A profile filled
 * from material values is matched against the table, or added to it, under the lock and comes back
 * as a shader position. Adding a record marks the table dirty, and the next upload packs all
 * records into one command and clears the mark. A use count of zero is what makes a record free,
 * so lookups and packing test the count before reading the profile.
 */
#include "resources/SkinTranslucencyProfiles.h"

#include "resources/RenderServices.h"

#include <cmath>

namespace
{
constexpr float kPositionStep = 0.0009775171f;   // 1 / 1023
constexpr float kTolerance = 0.001f;
constexpr float kPowerLimit = 200.0f;

bool Matches(const SSkinProfile& a, const SSkinProfile& b)
{
    // The negated test makes a NaN colour fail, so such a profile matches no record, not even one
    // holding the same values.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a.subdermal[i] - b.subdermal[i]) <= kTolerance))
            return false;
    return std::fabs(a.power - b.power) < kTolerance && std::fabs(a.translucency - b.translucency) < kTolerance;
}
}

CSkinTranslucencyProfiles::CSkinTranslucencyProfiles()
{
    Clear();
}

void CSkinTranslucencyProfiles::Clear()
{
    CMutexLock lock(m_lock);
    // Zero counts free every record, though the old profile values stay in place. The default
    // profile added below therefore lands in record 0 and sets the dirty flag again.
    std::memset(m_useCounts, 0, sizeof(m_useCounts));
    m_dirty = false;
    FindOrAddLocked(SSkinProfile{});
}

float CSkinTranslucencyProfiles::FindOrAdd(const SSkinProfile& profile)
{
    CMutexLock lock(m_lock);
    return FindOrAddLocked(profile);
}

float CSkinTranslucencyProfiles::FindOrAddLocked(const SSkinProfile& profile)
{
    for (uint32_t i = 0; i < kRecordCount; ++i)
        if (m_useCounts[i] != 0 && Matches(m_profiles[i], profile))
        {
            ++m_useCounts[i];
            return static_cast<float>(i) * kPositionStep;
        }
    // A free record is taken only after the whole table failed to match. Record 3, for example,
    // returns 3 / 1023, about 0.00293.
    for (uint32_t i = 0; i < kRecordCount; ++i)
        if (m_useCounts[i] == 0)
        {
            m_profiles[i] = profile;
            m_useCounts[i] = 1;
            m_dirty = true;
            return static_cast<float>(i) * kPositionStep;
        }
    ++m_useCounts[0];
    return 0.0f;
}

SSkinProfile CSkinTranslucencyProfiles::GetRecord(uint32_t record) const
{
    CMutexLock lock(m_lock);
    if (record >= kRecordCount || m_useCounts[record] == 0)
    {
        SSkinProfile empty;
        // A default-constructed profile has power 0.57, so it needs zeroing here.
        empty.power = 0.0f;
        return empty;
    }
    return m_profiles[record];
}

bool CSkinTranslucencyProfiles::TakeUpload(bool force, std::vector<uint8_t>& payload)
{
    CMutexLock lock(m_lock);
    if (!m_dirty && !force)
        return false;
    payload.assign(kUploadBytes, 0);
    uint8_t* out = payload.data();
    // The fields sit at unaligned offsets 2 and 6, hence the byte copies.
    std::memcpy(out, &m_bufferHandle, 2);
    uint32_t size = kBufferBytes;
    std::memcpy(out + 2, &size, 4);
    for (uint32_t i = 0; i < kRecordCount; ++i)
    {
        if (m_useCounts[i] == 0)
            continue;
        const SSkinProfile& p = m_profiles[i];
        // The default power 0.57 becomes 2^5.985, about 63.3; powers above roughly 0.728 reach the
        // limit. These 20 bytes leave the record's last 12 zero.
        float record[5] = {p.subdermal[0], p.subdermal[1], p.subdermal[2],
                           std::fmin(std::exp2(p.power * 10.5f), kPowerLimit), p.translucency};
        std::memcpy(out + 6 + i * kRecordBytes, record, sizeof(record));
    }
    m_dirty = false;
    ++m_uploads;
    return true;
}

void CSkinTranslucencyProfiles::CreateGPU(IRenderServices& renderer)
{
    m_bufferHandle = renderer.CreateConstantBuffer(kBufferBytes);
    CMutexLock lock(m_lock);
    m_dirty = true;
}

void CSkinTranslucencyProfiles::ReleaseGPU(IRenderServices& renderer)
{
    if (m_bufferHandle != 0)
        renderer.ReleaseConstantBuffer(m_bufferHandle);
    m_bufferHandle = 0;
}

void CSkinTranslucencyProfiles::Upload(bool force, IRenderServices& renderer)
{
    // Leaving before TakeUpload matters, because that call would clear the dirty flag with nothing
    // sent.
    if (m_bufferHandle == 0)
        return;
    std::vector<uint8_t> payload;
    if (TakeUpload(force, payload))
        renderer.SendCommand(RENDER_COMMAND_CONSTANT_DATA, payload.data(), static_cast<uint32_t>(payload.size()));
}

void CSkinTranslucencyProfiles::FillFromMaterial(SSkinProfile& profile, const std::map<String, Vec4>& params,
                                                 const String& keywords)
{
    auto find = [&](const char* name) -> const Vec4* {
        auto it = params.find(String(name));
        return it == params.end() ? nullptr : &it->second;
    };
    // Keywords are found as substrings. A missing parameter leaves the caller's value, and power
    // is read whatever the keywords say.
    const char* text = keywords.GetText();
    if (std::strstr(text, "USE_TRANSLUCENCY"))
        if (const Vec4* v = find("fAlphaTest"))
            profile.translucency = v->z;
    if (std::strstr(text, "USE_SKIN_SUBDERMAL_COLOR"))
        if (const Vec4* v = find("vSkinSubdermalColor"))
        {
            profile.subdermal[0] = v->x;
            profile.subdermal[1] = v->y;
            profile.subdermal[2] = v->z;
        }
    if (const Vec4* v = find("fSpecularPowerMultiplier"))
        profile.power = v->x;
}
