#include "resources/MaterialRes.h"

#include "filesystem/FileSystem.h"
#include "resources/MaterialCache.h"
#include "resources/ResourceServices.h"

#include <cstring>

namespace
{
class CRecordReader
{
public:
    CRecordReader(const uint8_t* data, uint32_t size) : m_data(data), m_size(size) {}

    template <class T>
    bool Read(T& value)
    {
        if (m_size - m_offset < sizeof(T))
            return false;
        std::memcpy(&value, m_data + m_offset, sizeof(T));
        m_offset += sizeof(T);
        return true;
    }
    bool ReadText(String& text)
    {
        uint16_t length = 0;
        if (!Read(length) || length > CMaterialCache::kMaxNameLength || m_size - m_offset < length)
            return false;
        text = String(reinterpret_cast<const char*>(m_data + m_offset), int32_t(length));
        m_offset += length;
        return true;
    }

private:
    const uint8_t* m_data;
    uint32_t m_size;
    uint32_t m_offset = 0;
};

// Reads a whole record; false at the first field that does not fit.
bool ParseRecord(const uint8_t* record, uint32_t size, SMaterialSettings& settings,
                 CMaterialRes::ParameterMap& parameters, CMaterialRes::PropertyMap& properties)
{
    CRecordReader reader(record, size);
    bool ok = reader.Read(settings.ShaderType) && reader.Read(settings.DissolveMode) && reader.Read(settings.Flags) &&
              reader.Read(settings.Flags2) && reader.Read(settings.AlphaMode) && reader.Read(settings.BlendMode) &&
              reader.Read(settings.StateMode) && reader.Read(settings.MirrorMode) &&
              reader.Read(settings.ExtraValue) && reader.Read(settings.ExtraVector) && reader.Read(settings.Margin) &&
              reader.Read(settings.MarginScale) && reader.Read(settings.DrawValue) &&
              reader.Read(settings.SortValue) && reader.Read(settings.ExtraValue2) &&
              reader.Read(settings.DiffuseFiltering) && reader.Read(settings.DetailBlendMode);
    int32_t count = 0;
    if (!ok || !reader.Read(count) || count < 0)
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        String name;
        Vec4 value;
        if (!reader.ReadText(name) || !reader.Read(value.x) || !reader.Read(value.y) || !reader.Read(value.z) ||
            !reader.Read(value.w))
            return false;
        parameters[name] = value;
    }
    if (!reader.Read(count) || count < 0)
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        String key;
        String value;
        if (!reader.ReadText(key) || !reader.ReadText(value))
            return false;
        properties[key] = value;
    }
    return true;
}
} // namespace

bool CMaterialCache::IsValidRecord(const uint8_t* record, uint32_t size)
{
    SMaterialSettings settings;
    CMaterialRes::ParameterMap parameters;
    CMaterialRes::PropertyMap properties;
    return size >= kFixedRecordSize && ParseRecord(record, size, settings, parameters, properties);
}

bool CMaterialRes::Deserialize(const uint8_t* record, uint32_t size, uint64_t stamp)
{
    SMaterialSettings settings = m_settings;
    ParameterMap parameters;
    PropertyMap properties;
    if (!ParseRecord(record, size, settings, parameters, properties))
        return false;
    m_fileStamp = stamp;
    m_settings = settings;
    m_parameters = std::move(parameters);
    m_properties = std::move(properties);
    return true;
}

bool CMaterialRes::Load()
{
    const CMaterialCache* cache = GetResourceServices().materialCache;
    return cache && cache->Apply(*this, GetPathText());
}

bool CMaterialRes::IsOutdated()
{
    CFileSystem* fileSystem = GetResourceServices().fileSystem;
    if (!fileSystem)
        return true;
    FileReaderPtr reader = fileSystem->OpenRead(String::Format("%s%s", GetPathText().GetText(), ".mat"), false);
    if (!reader->IsOpen())
        return true;
    return m_fileStamp < reader->GetFile()->GetWriteTime();
}

bool CMaterialRes::Reload()
{
    if (!IsOutdated())
        return false;
    return Load();
}

bool CMaterialRes::GetParam(const String& name, Vec4& out) const
{
    auto found = m_parameters.find(name);
    if (found == m_parameters.end())
        return false;
    out = found->second;
    return true;
}
