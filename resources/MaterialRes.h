#pragma once

#include "core/String.h"
#include "core/Vec3.h"
#include "core/Vec4.h"
#include "resources/EngineRes.h"

#include <cstdint>
#include <map>
#include <vector>

// The fixed block of a material, in the order of its cache record.
struct SMaterialSettings
{
    uint8_t ShaderType = 0;
    uint8_t DissolveMode = 0;
    uint8_t Flags = 0;
    uint8_t Flags2 = 0;
    uint32_t AlphaMode = 0;
    uint8_t BlendMode = 0;
    uint8_t StateMode = 1;
    uint32_t MirrorMode = 0;
    uint32_t ExtraValue = 0;
    float ExtraVector[3] = {0.0f, 0.0f, 0.0f};
    float Margin = 0.0f;
    float MarginScale[2] = {0.0f, 0.0f};
    uint32_t DrawValue = 0;
    uint32_t SortValue = 0;
    uint32_t ExtraValue2 = 0;
    uint32_t DiffuseFiltering = 0;
    uint32_t DetailBlendMode = 0;
};

// How a mesh chunk is shaded: the settings, named per-object parameter
// values and named text properties. Restored from the material cache; the
// ".mat" file is only consulted for its write time.
class CMaterialRes : public CEngineRes
{
public:
    using ParameterMap = std::map<String, Vec4>;
    using PropertyMap = std::map<String, String>;

    explicit CMaterialRes(const CPath& path) : CEngineRes(path) {}

    // False when the cache has no entry for the path.
    bool Load() override;
    // True when the ".mat" file is missing or newer than the cached record.
    bool IsOutdated() override;
    // Restores from the cache again when outdated; nothing is unloaded.
    bool Reload() override;

    // Restores settings and both maps from a cache record; false (with the
    // material unchanged) for a record shorter than its counts need or with
    // a string over the longest allowed length.
    bool Deserialize(const uint8_t* record, uint32_t size, uint64_t stamp);
    // The cache record Deserialize reads back (names longer than the
    // cache's longest are cut there).
    static std::vector<uint8_t> Serialize(const SMaterialSettings& settings, const ParameterMap& parameters,
                                          const PropertyMap& properties);
    // Copies a parameter value; false, out untouched, when not set.
    bool GetParam(const String& name, Vec4& out) const;

    const SMaterialSettings& GetSettings() const { return m_settings; }
    // The physics type of surfaces drawn with this material (the collision
    // layer of level geometry; see the physics mesh resource) and their
    // surface velocity. The cache record has no fields of these names: they
    // are kept in ExtraValue (as a signed value) and ExtraVector, the only
    // fields of their types.
    int32_t GetPhysicsType() const { return static_cast<int32_t>(m_settings.ExtraValue); }
    Vec3 GetSurfaceVelocity() const
    {
        return Vec3(m_settings.ExtraVector[0], m_settings.ExtraVector[1], m_settings.ExtraVector[2]);
    }
    const ParameterMap& GetParameters() const { return m_parameters; }
    const PropertyMap& GetProperties() const { return m_properties; }

private:
    ParameterMap m_parameters;
    PropertyMap m_properties;
    SMaterialSettings m_settings;
};
