#include "filesystem/XMLEscape.h"

#include <cstring>
#include <string>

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
    // One pass from the left gives what replacing each entity in turn, "&amp;"
    // last, gives: no character an entity stands for but "&" can start or
    // continue an entity, and "&" comes out of the last replacement. Most
    // texts hold no "&" and are handed back as they are.
    const char* source = text.GetText();
    const uint32_t length = uint32_t(text.Length());
    const char* first = static_cast<const char*>(std::memchr(source, '&', length));
    if (first == nullptr)
        return text;
    std::string result(source, first);
    for (const char* at = first; at < source + length;)
    {
        const SEntity* match = nullptr;
        if (*at == '&')
            for (const SEntity& e : xmlEntities)
                if (std::strncmp(at, e.entity, std::strlen(e.entity)) == 0)
                    match = &e;
        if (match != nullptr)
        {
            result.push_back(match->character);
            at += std::strlen(match->entity);
        }
        else
            result.push_back(*at++);
    }
    return String(result.c_str(), int32_t(result.size()));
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
