#include "filesystem/XMLEscape.h"

#include <cstring>

namespace
{
struct SEntity
{
    char character;
    const char* entity;
};

// Order matters: escaping walks it forwards, unescaping backwards.
constexpr SEntity xmlEntities[] = {
    {'&', "&amp;"}, {'"', "&quot;"}, {'\'', "&apos;"}, {'<', "&lt;"}, {'>', "&gt;"},
};
static_assert(sizeof(xmlEntities) / sizeof(xmlEntities[0]) == 5, "the dialect has five entities");

const char* EntityOf(char c)
{
    for (const SEntity& e : xmlEntities)
        if (e.character == c)
            return e.entity;
    return nullptr;
}
} // namespace

String EscapeXML(const String& text)
{
    String result = text;
    for (const SEntity& e : xmlEntities)
        result.ReplaceAll(String(e.character), String(e.entity));
    return result;
}

String UnescapeXML(const String& text)
{
    String result = text;
    for (int i = int(sizeof(xmlEntities) / sizeof(xmlEntities[0])) - 1; i >= 0; --i)
        result.ReplaceAll(String(xmlEntities[i].entity), String(xmlEntities[i].character));
    return result;
}

bool AppendEscapedText(char* buffer, uint32_t size, uint32_t& position, const char* source, int32_t length,
                       bool escape)
{
    if (!source)
        return true;
    const uint32_t count = length < 0 ? uint32_t(std::strlen(source)) : uint32_t(length);
    if (uint64_t(position) + count >= size)
        return false;
    if (!escape)
    {
        std::memcpy(buffer + position, source, count);
        position += count;
        return true;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        if (const char* entity = EntityOf(source[i]))
        {
            if (!AppendEscapedText(buffer, size, position, entity, -1, false))
                return false;
            continue;
        }
        if (position >= size)
            return false;
        buffer[position++] = source[i];
    }
    return true;
}
