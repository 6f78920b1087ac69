#include "filesystem/KeyValueText.h"

#include <cstring>

namespace
{
// Calls visit(line) for every trimmed line that is neither empty nor a comment.
template <typename Visit>
void ForEachLine(const char* text, uint32_t size, Visit visit)
{
    // The file reader hands over a terminated array; a terminator inside the
    // text ends it as it would for a C string.
    const String whole(text, int32_t(strnlen(text, size)));
    for (int32_t start = 0; start <= whole.Length();)
    {
        int32_t newline = whole.GetBuffer().FindChar('\n', start);
        if (newline < 0)
            newline = whole.Length();
        const String line = whole.Mid(start, newline - start).Trim();
        if (!line.IsEmpty() && line.GetText()[0] != '#')
            visit(line);
        start = newline + 1;
    }
}

// Returns true when the key was not in the map before.
bool AddKeyLine(const String& line, KeyValueMap& map, String* addedKey = nullptr)
{
    const int32_t equals = line.GetBuffer().FindChar('=');
    if (equals < 0)
        return false;
    const String key = line.Mid(0, equals).Trim();
    const bool added = !map.Contains(key);
    map.Insert(key)->value = line.Mid(equals + 1).Trim();
    if (addedKey)
        *addedKey = key;
    return added;
}
} // namespace

bool ReadKeyValueText(const char* text, uint32_t size, KeyValueMap& map)
{
    if (!text || size == 0 || text[0] == '\0')
        return false;
    ForEachLine(text, size, [&](const String& line) { AddKeyLine(line, map); });
    return true;
}

bool ReadIniText(const char* text, uint32_t size, TDynArray<SIniSection>& sections)
{
    if (!text || size == 0 || text[0] == '\0')
        return false;
    sections.Reserve(1024);
    // An index, not a pointer: appending may move the sections.
    int64_t current = -1;
    ForEachLine(text, size, [&](const String& line) {
        const char* chars = line.GetText();
        if (line.Length() >= 2 && chars[0] == '[' && chars[line.Length() - 1] == ']')
        {
            SIniSection section;
            section.name = line.Mid(1, line.Length() - 2);
            sections.PushBack(section);
            current = int64_t(sections.Count()) - 1;
            return;
        }
        if (current >= 0)
        {
            SIniSection& section = sections[uint32_t(current)];
            String key;
            if (AddKeyLine(line, section.values, &key))
                section.keys.PushBack(key);
        }
    });
    return true;
}

bool WriteKeyValueText(IByteWriter& writer, const KeyValueMap& map)
{
    if (!writer.IsOpen())
        return false;
    for (const auto& pair : map)
    {
        const String line = pair.key + " = " + pair.value + "\n";
        writer.Write(line.GetText(), uint32_t(line.Length()));
    }
    return true;
}
