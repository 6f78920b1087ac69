/*
 * Assembles the byte image of a material cache in memory. MakeRecord turns one set of settings
 * into record bytes, AddEntry appends a name, a stamp and those bytes (or any others) to a growing
 * block, and Build puts the version and the entry count in front of that block. Because a record
 * is made and added in separate steps, a test can change or shorten its bytes in between. Numbers
 * are copied in the machine's own byte order with no padding between fields.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Writes "matCache.matbin" bytes for tests: records from settings values and
// the two maps, entries with any name, stamp and record bytes.
class CMaterialCacheWriter
{
public:
    struct SRecord
    {
        uint8_t shaderType = 0;
        uint8_t blendMode = 0;
        uint32_t sortValue = 0;
        std::vector<std::pair<std::string, std::vector<float>>> parameters;
        std::vector<std::pair<std::string, std::string>> properties;
    };

    static std::vector<uint8_t> MakeRecord(const SRecord& record)
    {
        // The fixed part is 62 bytes and stays zero outside the fields set below. sortValue fills
        // bytes 46 to 49, and the two maps are appended from byte 62 on.
        std::vector<uint8_t> bytes(62, 0);
        bytes[0] = record.shaderType;
        bytes[8] = record.blendMode;
        bytes[9] = 1;
        std::memcpy(bytes.data() + 46, &record.sortValue, 4);
        Put32(bytes, uint32_t(record.parameters.size()));
        for (const auto& [name, value] : record.parameters)
        {
            PutText(bytes, name);
            // A parameter takes four floats whatever its size: {2.5} is written as 2.5, 0, 0, 0,
            // and a fifth component is dropped.
            for (int i = 0; i < 4; ++i)
            {
                const float component = i < int(value.size()) ? value[size_t(i)] : 0.0f;
                Put(bytes, &component, 4);
            }
        }
        Put32(bytes, uint32_t(record.properties.size()));
        for (const auto& [key, value] : record.properties)
        {
            PutText(bytes, key);
            PutText(bytes, value);
        }
        return bytes;
    }

    void AddEntry(const std::string& name, uint64_t stamp, const std::vector<uint8_t>& record)
    {
        Put32(m_entries, uint32_t(name.size()));
        Put(m_entries, name.data(), name.size());
        Put(m_entries, &stamp, 8);
        Put32(m_entries, uint32_t(record.size()));
        Put(m_entries, record.data(), record.size());
        ++m_count;
    }

    // Leaves the entries untouched, so one writer can build the same content again under another
    // version.
    std::vector<uint8_t> Build(uint32_t version = 1) const
    {
        std::vector<uint8_t> bytes;
        Put32(bytes, version);
        Put32(bytes, m_count);
        bytes.insert(bytes.end(), m_entries.begin(), m_entries.end());
        return bytes;
    }

private:
    static void Put(std::vector<uint8_t>& bytes, const void* data, size_t n)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
    }
    static void Put32(std::vector<uint8_t>& bytes, uint32_t value) { Put(bytes, &value, 4); }
    static void PutText(std::vector<uint8_t>& bytes, const std::string& text)
    {
        // Texts inside a record have a 16-bit length, so they must stay within 65535 bytes; entry
        // names use a 32-bit length instead.
        const uint16_t length = uint16_t(text.size());
        Put(bytes, &length, 2);
        Put(bytes, text.data(), text.size());
    }

    std::vector<uint8_t> m_entries;
    uint32_t m_count = 0;
};
