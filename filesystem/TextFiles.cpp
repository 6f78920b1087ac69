/*
 * Joins the file system to the text readers and writers: loading fetches the whole file into
 * memory before parsing, saving writes through a writer wrapped around the opened file. Key/value
 * texts reach variables in a second step, where ApplyKeyValues looks up each loaded pair in a list
 * that AddKeyBinding keeps sorted by key.
 */
#include "filesystem/TextFiles.h"

#include "filesystem/FileStreamAdapters.h"
#include "filesystem/FileSystem.h"
#include "filesystem/SimpleXMLParser.h"

namespace
{
// The index of the first binding whose key is not below key.
uint32_t LowerBound(const TDynArray<SKeyBinding>& binding, const String& key)
{
    // With three bindings and a key that belongs just before the last, mid is 1 and lo becomes 2,
    // then mid is 2 and hi becomes 2, so the result is 2. A key above all others gives Count(),
    // which callers must test before indexing.
    uint32_t lo = 0;
    uint32_t hi = binding.Count();
    while (lo < hi)
    {
        const uint32_t mid = (lo + hi) / 2;
        if (binding[mid].key < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}
} // namespace

CFileDataSimpleXMLNode::Handle LoadSimpleXML(CFileSystem& fileSystem, const String& path)
{
    const String text = fileSystem.ReadTextFile(path);
    if (text.IsEmpty())
        return nullptr;
    CSimpleXMLParser parser;
    return parser.Parse(text);
}

bool SaveSimpleXML(CFileSystem& fileSystem, const String& path, const CFileDataSimpleXMLNode& root)
{
    CFileWriterByteWriter writer(fileSystem.OpenWrite(path));
    if (!writer.IsOpen())
        return false;
    return root.WriteIndented(writer, String());
}

bool LoadKeyValueFile(CFileSystem& fileSystem, const String& path, KeyValueMap& map)
{
    TDynArray<uint8_t> bytes;
    // The last byte of the array is not passed on as text, so a count of 1 means an empty text.
    if (!fileSystem.ReadFileToArray(path, bytes) || bytes.Count() <= 1)
        return false;
    return ReadKeyValueText(reinterpret_cast<const char*>(bytes.Data()), bytes.Count() - 1, map);
}

bool SaveKeyValueFile(CFileSystem& fileSystem, const String& path, const KeyValueMap& map)
{
    CFileWriterByteWriter writer(fileSystem.OpenWrite(path));
    return WriteKeyValueText(writer, map);
}

bool LoadIniFile(CFileSystem& fileSystem, const String& path, TDynArray<SIniSection>& sections)
{
    TDynArray<uint8_t> bytes;
    if (!fileSystem.ReadFileToArray(path, bytes) || bytes.Count() <= 1)
        return false;
    return ReadIniText(reinterpret_cast<const char*>(bytes.Data()), bytes.Count() - 1, sections);
}

void AddKeyBinding(TDynArray<SKeyBinding>& binding, const String& key, const CFileDataConvert& convert)
{
    const uint32_t at = LowerBound(binding, key);
    if (at < binding.Count() && binding[at].key == key)
    {
        binding[at].convert = convert;
        return;
    }
    binding.Insert(at, SKeyBinding{key, convert});
}

void ApplyKeyValues(const CFileSystem& fileSystem, const KeyValueMap& map, const TDynArray<SKeyBinding>& binding)
{
    for (const auto& pair : map)
    {
        const uint32_t at = LowerBound(binding, pair.key);
        // LowerBound also returns a place for a key that is not bound, so the keys must be
        // compared.
        if (at < binding.Count() && binding[at].key == pair.key)
            binding[at].convert.Convert(fileSystem, pair.value.GetText());
    }
}
