#include "filesystem/KeyValueText.h"

#include <string_view>

namespace
{
std::string_view TrimLine(std::string_view line)
{
    size_t begin = 0;
    size_t end = line.size();
    while (begin < end && static_cast<unsigned char>(line[begin]) < 33)
        ++begin;
    while (end > begin && static_cast<unsigned char>(line[end - 1]) < 33)
        --end;
    return line.substr(begin, end - begin);
}

String ToString(std::string_view text)
{
    return String(text.data(), int32_t(text.size()));
}

// Calls visit(line) for every trimmed line that is neither empty nor a comment.
template <typename Visit>
void ForEachLine(const char* text, uint32_t size, Visit visit)
{
    std::string_view rest(text, size);
    // The file reader hands over a terminated array; a terminator inside the
    // text ends it as it would for a C string.
    rest = rest.substr(0, rest.find('\0'));
    for (;;)
    {
        const size_t newline = rest.find('\n');
        const std::string_view line = TrimLine(rest.substr(0, newline));
        if (!line.empty() && line[0] != '#')
            visit(line);
        if (newline == std::string_view::npos)
            break;
        rest = rest.substr(newline + 1);
    }
}

// Returns true when the key was not in the map before.
bool AddKeyLine(std::string_view line, KeyValueMap& map, String* addedKey = nullptr)
{
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return false;
    const String key = ToString(TrimLine(line.substr(0, equals)));
    const bool added = !map.Contains(key);
    map.Insert(key)->value = ToString(TrimLine(line.substr(equals + 1)));
    if (addedKey)
        *addedKey = key;
    return added;
}
} // namespace

bool ReadKeyValueText(const char* text, uint32_t size, KeyValueMap& map)
{
    if (!text || size == 0 || text[0] == '\0')
        return false;
    ForEachLine(text, size, [&](std::string_view line) { AddKeyLine(line, map); });
    return true;
}

bool ReadIniText(const char* text, uint32_t size, TDynArray<SIniSection>& sections)
{
    if (!text || size == 0 || text[0] == '\0')
        return false;
    sections.Reserve(1024);
    // An index, not a pointer: appending may move the sections.
    int64_t current = -1;
    ForEachLine(text, size, [&](std::string_view line) {
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
        {
            SIniSection section;
            section.name = ToString(line.substr(1, line.size() - 2));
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
