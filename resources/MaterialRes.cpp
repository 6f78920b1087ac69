/*
 * Converts a material between its in-memory form and a flat cache record, and decides when it must
 * be restored again. Serialize and ParseRecord are two halves of one format and have to list the
 * same fields in the same order. ParseRecord serves both the cache's validity check and
 * Deserialize, so a record that passes the first also parses in the second. The stamp stored by
 * Deserialize is what IsOutdated later compares with the write time of the source file.
 */
#include "resources/MaterialRes.h"

#include <algorithm>

#include "filesystem/FileSystem.h"
#include "resources/ByteSpanReader.h"
#include "resources/ByteVectorWriter.h"
#include "resources/MaterialCache.h"
#include "resources/ResourceServices.h"

namespace
{
// A u16 byte length (at most the cache's longest name) and that many bytes.
bool ReadText(CByteSpanReader& reader, String& text)
{
    uint16_t length = 0;
    // The length is checked before any bytes are taken, and text is assigned only at the end, so a
    // failed read leaves it as it was.
    if (!reader.ReadValue(length) || length > CMaterialCache::kMaxNameLength)
        return false;
    const uint8_t* bytes = reader.Take(length);
    if (!bytes)
        return false;
    text = String(reinterpret_cast<const char*>(bytes), int32_t(length));
    return true;
}

// Reads a whole record; false at the first field that does not fit.
bool ParseRecord(const uint8_t* record, uint32_t size, SMaterialSettings& settings,
                 CMaterialRes::ParameterMap& parameters, CMaterialRes::PropertyMap& properties)
{
    // Fields are read one by one rather than as a block copy of the struct, whose layout has
    // padding after StateMode that the record does not carry. The && chain stops at the first
    // failure, by which time earlier fields are already overwritten; callers therefore pass
    // scratch objects.
    CByteSpanReader reader(record, size);
    bool ok = reader.ReadValue(settings.ShaderType) && reader.ReadValue(settings.DissolveMode) && reader.ReadValue(settings.Flags) &&
              reader.ReadValue(settings.Flags2) && reader.ReadValue(settings.AlphaMode) && reader.ReadValue(settings.BlendMode) &&
              reader.ReadValue(settings.StateMode) && reader.ReadValue(settings.MirrorMode) &&
              reader.ReadValue(settings.ExtraValue) && reader.ReadValue(settings.ExtraVector) && reader.ReadValue(settings.Margin) &&
              reader.ReadValue(settings.MarginScale) && reader.ReadValue(settings.DrawValue) &&
              reader.ReadValue(settings.SortValue) && reader.ReadValue(settings.ExtraValue2) &&
              reader.ReadValue(settings.DiffuseFiltering) && reader.ReadValue(settings.DetailBlendMode);
    int32_t count = 0;
    if (!ok || !reader.ReadValue(count) || count < 0)
        return false;
    // Nothing is reserved from the count, so an oversized one simply fails when the reader runs
    // out of bytes. A repeated name keeps its last value.
    for (int32_t i = 0; i < count; ++i)
    {
        String name;
        Vec4 value;
        if (!ReadText(reader, name) || !reader.ReadValue(value.x) || !reader.ReadValue(value.y) || !reader.ReadValue(value.z) ||
            !reader.ReadValue(value.w))
            return false;
        parameters[name] = value;
    }
    if (!reader.ReadValue(count) || count < 0)
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        String key;
        String value;
        if (!ReadText(reader, key) || !ReadText(reader, value))
            return false;
        properties[key] = value;
    }
    return true;
}
// A u16 byte length and the bytes, the inverse of ReadText.
void WriteText(CByteVectorWriter& writer, const String& text)
{
    // Cutting to the limit that ReadText enforces keeps the record readable, and the prefix always
    // equals the number of bytes written after it.
    const uint16_t length = uint16_t(std::min<int32_t>(text.Length(), int32_t(CMaterialCache::kMaxNameLength)));
    writer.WriteValue(length);
    writer.Write(text.GetText(), length);
}
} // namespace

std::vector<uint8_t> CMaterialRes::Serialize(const SMaterialSettings& settings, const ParameterMap& parameters,
                                             const PropertyMap& properties)
{
    CByteVectorWriter writer;
    writer.WriteValue(settings.ShaderType);
    writer.WriteValue(settings.DissolveMode);
    writer.WriteValue(settings.Flags);
    writer.WriteValue(settings.Flags2);
    writer.WriteValue(settings.AlphaMode);
    writer.WriteValue(settings.BlendMode);
    writer.WriteValue(settings.StateMode);
    writer.WriteValue(settings.MirrorMode);
    writer.WriteValue(settings.ExtraValue);
    writer.WriteValue(settings.ExtraVector);
    writer.WriteValue(settings.Margin);
    writer.WriteValue(settings.MarginScale);
    writer.WriteValue(settings.DrawValue);
    writer.WriteValue(settings.SortValue);
    writer.WriteValue(settings.ExtraValue2);
    writer.WriteValue(settings.DiffuseFiltering);
    writer.WriteValue(settings.DetailBlendMode);
    // Each map is preceded by its entry count, since the entries have no end marker. A parameter
    // named "fAlphaTest" takes 2 bytes of length, 10 of text and 16 for the four floats, 28 in
    // all.
    writer.WriteValue(int32_t(parameters.size()));
    for (const auto& [name, value] : parameters)
    {
        WriteText(writer, name);
        writer.WriteValue(value.x);
        writer.WriteValue(value.y);
        writer.WriteValue(value.z);
        writer.WriteValue(value.w);
    }
    writer.WriteValue(int32_t(properties.size()));
    for (const auto& [key, value] : properties)
    {
        WriteText(writer, key);
        WriteText(writer, value);
    }
    return writer.Take();
}

// Defined here because the parser is local to this file. The size test comes first, so a record
// too short for the fixed part is refused without being read; the parsed result is thrown away.
bool CMaterialCache::IsValidRecord(const uint8_t* record, uint32_t size)
{
    SMaterialSettings settings;
    CMaterialRes::ParameterMap parameters;
    CMaterialRes::PropertyMap properties;
    return size >= kFixedRecordSize && ParseRecord(record, size, settings, parameters, properties);
}

bool CMaterialRes::Deserialize(const uint8_t* record, uint32_t size, uint64_t stamp)
{
    // Parsing works on local copies and the members are assigned only after it succeeds, which
    // keeps a bad record from leaving the material half changed. The maps are replaced, not
    // merged, so entries absent from the record disappear.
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

// Also false when no cache service is set. The cache is given this object to fill.
bool CMaterialRes::Load()
{
    const CMaterialCache* cache = GetResourceServices().materialCache;
    return cache && cache->Apply(*this, GetPathText());
}

// Without a file system the answer is true as well, since no write time can be compared. The file
// is opened only to obtain that time.
bool CMaterialRes::IsOutdated()
{
    CFileSystem* fileSystem = GetResourceServices().fileSystem;
    if (!fileSystem)
        return true;
    FileReaderPtr reader = fileSystem->OpenRead(String::Format("%s%s", GetPathText().GetText(), ".mat"), false);
    if (!reader->IsOpen())
        return true;
    // Strictly older: a record stamped with the file's exact write time counts as current.
    return m_fileStamp < reader->GetFile()->GetWriteTime();
}

// False has two meanings here: the material was current and nothing was done, or the cache could
// not restore it.
bool CMaterialRes::Reload()
{
    if (!IsOutdated())
        return false;
    return Load();
}

bool CMaterialRes::GetParam(const String& name, Vec4& out) const
{
    // Uses find because operator[] would insert a missing name and is not available on a const
    // map.
    auto found = m_parameters.find(name);
    if (found == m_parameters.end())
        return false;
    out = found->second;
    return true;
}
