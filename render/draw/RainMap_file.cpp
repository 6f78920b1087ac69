// The rain map's ".rainmap" files and the tools' build.
#include "render/draw/RainMap.h"

#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "render/draw/ParticleData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace rain_map;

namespace
{
String RainMapPath(const String& areaPath)
{
    return String::Format("%s.rainmap", areaPath.GetText());
}

// Builds the value from single bytes, low byte first, so p needs no alignment and the host's byte
// order does not matter. The caller must have checked that four bytes are there.
uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

float ReadF32(const uint8_t* p)
{
    const uint32_t bits = ReadU32(p);
    float value;
    // The bits are copied rather than reached through a cast pointer, which would break the
    // aliasing rules.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void PutU32(TDynArray<uint8_t>& out, uint32_t value)
{
    // Low byte first, as ReadU32 expects: 3 is written as 03 00 00 00.
    for (int i = 0; i < 4; ++i)
        out.PushBack(uint8_t(value >> (8 * i)));
}

void PutF32(TDynArray<uint8_t>& out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    PutU32(out, bits);
}
} // namespace

// Checks everything before it writes a member, so a rejected file leaves the map as it was and
// reason says why. The bounds and angles to compare with must already be current.
bool CRainMap::ReadFile(const uint8_t* bytes, size_t size, const char*& reason)
{
    reason = nullptr;
    // The fixed offsets below read up to byte 44, so this check has to come first.
    if (size < kHeaderSize)
    {
        reason = "its header is cut short";
        return false;
    }
    const uint32_t version = ReadU32(bytes);
    const uint32_t w = ReadU32(bytes + 4);
    const uint32_t h = ReadU32(bytes + 8);
    float bounds[6];
    for (int i = 0; i < 6; ++i)
        bounds[i] = ReadF32(bytes + 12 + 4 * i);
    const float pitch = ReadF32(bytes + 36);
    const float yaw = ReadF32(bytes + 40);
    // The cell count in 64 bits: two 32-bit sizes must not wrap under the
    // limit.
    const uint64_t cells = uint64_t(w) * h;
    // The first failed test gives the reason. The angle and box tests are written as !(difference
    // <= limit) so that a NaN in the file fails them too.
    if (version != kVersion)
        reason = "its version is not 3";
    else if (w == 0 || h == 0 || cells > kMaxCells)
        reason = "its grid size is out of range";
    else if (!(std::fabs(pitch - m_pitch) <= 0.001f && std::fabs(yaw - m_yaw) <= 0.001f))
        reason = "it was built for other rain angles";
    else
    {
        const float current[6] = {m_rainBounds.min.x, m_rainBounds.min.y, m_rainBounds.min.z,
                                  m_rainBounds.max.x, m_rainBounds.max.y, m_rainBounds.max.z};
        for (int i = 0; i < 6 && reason == nullptr; ++i)
            if (!(std::fabs(bounds[i] - current[i]) <= 0.00001f))
                reason = "it was built for another rain box";
    }
    // The header check above keeps this subtraction from wrapping. A 4 x 3 grid needs 24 bytes
    // here; extra bytes are accepted.
    if (reason == nullptr && size - kHeaderSize < cells * 2)
        reason = "it holds fewer heights than its grid";
    if (reason != nullptr)
        return false;
    m_width = w;
    m_height = h;
    // The file's angles may differ from the current ones within the tolerance. They replace them,
    // so the direction is worked out again from the angles the heights were built with.
    m_pitch = pitch;
    m_yaw = yaw;
    UpdateDirection();
    m_heights.Resize(uint32_t(cells));
    const uint8_t* p = bytes + kHeaderSize;
    for (uint32_t i = 0; i < uint32_t(cells); ++i)
        m_heights[i] = uint16_t(p[2 * i] | p[2 * i + 1] << 8);
    return true;
}

bool CRainMap::Load(CFileSystem& files, const String& areaPath, IDrawEntityHooks& hooks)
{
    if (!m_used)
        return false;
    m_path = RainMapPath(areaPath);
    // ReadFile compares the file's box with m_rainBounds, so the bounds are brought up to date
    // first.
    ComputeGeometryBounds(hooks);
    UpdateBounds();
    // Emptied before reading, so that a missing file does not leave an earlier grid in use.
    m_width = 0;
    m_height = 0;
    TDynArray<uint8_t> bytes;
    // A missing or empty file is no error and is not reported; only a file that ReadFile rejects
    // is.
    if (!files.ReadFileToArray(m_path, bytes) || bytes.Count() == 0)
        return false;
    // The array ends with a terminating zero of its own.
    const char* reason = nullptr;
    if (ReadFile(bytes.Data(), bytes.Count() - 1, reason))
        return true;
    m_width = 0;
    m_height = 0;
    ReportMessage("Rain map \"%s\" is not used: %s.", ShownFilePath(m_path.GetText()).c_str(), reason);
    return false;
}

// The order of the fields must match the offsets in ReadFile. An empty grid gives an empty array,
// without a header.
void CRainMap::WriteFile(TDynArray<uint8_t>& bytes) const
{
    bytes.Resize(0);
    if (m_width == 0 || m_height == 0)
        return;
    PutU32(bytes, kVersion);
    PutU32(bytes, m_width);
    PutU32(bytes, m_height);
    for (const Vec3* corner : {&m_rainBounds.min, &m_rainBounds.max})
        for (int axis = 0; axis < 3; ++axis)
            PutF32(bytes, (*corner)[axis]);
    PutF32(bytes, m_pitch);
    PutF32(bytes, m_yaw);
    for (uint32_t i = 0; i < m_heights.Count(); ++i)
    {
        bytes.PushBack(uint8_t(m_heights[i]));
        bytes.PushBack(uint8_t(m_heights[i] >> 8));
    }
}

bool CRainMap::Save(CFileSystem& files, const String& areaPath)
{
    if (m_width == 0)
        return false;
    m_path = RainMapPath(areaPath);
    TDynArray<uint8_t> bytes;
    WriteFile(bytes);
    return files.SaveBufferAtomically(m_path, bytes.Data(), bytes.Count());
}

// Traces one ray along the rain for each cell and stores how far up that ray the highest accepted
// hit lies. The heights stay in memory even when the final save fails.
bool CRainMap::Build(const RainTraceMulti& trace, IDrawEntityHooks& hooks, CFileSystem& files, const String& areaPath)
{
    if (!m_used)
        return false;
    ComputeGeometryBounds(hooks);
    UpdateBounds();
    uint32_t w, h;
    GridSize(w, h);
    SetGrid(w, h);
    const float ray = RayLength();
    const float minZ = m_rainBounds.min.z;
    TDynArray<SRainHit> hits;
    hits.Resize(kHitCapacity);
    for (uint32_t row = 0; row < h; ++row)
    {
        for (uint32_t column = 0; column < w; ++column)
        {
            const Vec3 end = GridToWorld(int32_t(column), int32_t(row));
            const Vec3 start = end - m_direction * ray;
            // The count is limited to the buffer's size in case trace answers more hits than it
            // could store.
            const uint32_t count = std::min(trace(start, end, kTraceFilter, hits.Data(), kHitCapacity), kHitCapacity);
            // A cell without an accepted hit keeps this value and is stored as 0.
            float top = minZ;
            for (uint32_t i = 0; i < count; ++i)
            {
                int32_t state = 0;
                bool fixed = false;
                if (hits[i].ownerBody == nullptr || !hooks.GetHitOwnerRain(hits[i].ownerBody, state, fixed))
                    continue;
                // State 2 stops the rain in any case, state 0 only when the owner is fixed; hits
                // in other states are passed over.
                if (state == 2 || (state == 0 && fixed))
                    top = std::max(top, hits[i].z);
            }
            // Dividing by direction.z turns a height into a distance along the slanted ray; it is
            // negative for falling rain, hence the minus. With minZ 0, top 10, direction.z -0.5
            // and ray 40 this is 20 / 40 = 0.5, stored as 32767.
            const float fraction = std::max(0.0f, -(top - minZ) / m_direction.z * (1.0f / ray));
            m_heights[row * w + column] = uint16_t(std::min(fraction, 1.0f) * 65535.0f);
        }
    }
    return Save(files, areaPath);
}
