// The text operations that need no object: building a text from its key and
// placeholders, the inline tags and the display-time rule.
#include "animatix/AnimatixText.h"

#include <string>

#include "animatix/AnimatixManager.h"
#include "console/definitions/GameVars.h"
#include "filesystem/localisation/Localization.h"

namespace
{
struct STagKind
{
    const char16_t* prefix;
    const char16_t* closing;
    uint32_t base;
};
constexpr STagKind kTagKinds[] = {{u"<BTN", u"</BTN>", 1}, {u"<I", u"</I>", 33}};

// The decimal number of units [from, to): leading digits only, capped so
// that a long run of digits cannot overflow.
uint32_t TagNumber(const std::u16string& text, size_t from, size_t to)
{
    uint32_t number = 0;
    for (size_t i = from; i < to && text[i] >= u'0' && text[i] <= u'9'; ++i)
        number = std::min<uint32_t>(number * 10 + uint32_t(text[i] - u'0'), 1000000u);
    return number;
}

void RemoveAll(std::u16string& text, const std::u16string& what)
{
    for (size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, at))
        text.erase(at, what.size());
}
} // namespace

std::u16string ToUnits(const UniString& text)
{
    return std::u16string(text.GetText(), size_t(text.Length()));
}

UniString FromUnits(const std::u16string& units)
{
    return UniString(units.data(), int32_t(units.size()));
}

UniString BuildText(const UniString& text)
{
    if (text.IsEmpty())
        return UniString();
    CAnimatixManager* manager = CAnimatixManager::GetCurrent();
    const SAnimatixServices* services = manager != nullptr ? &manager->GetServices() : nullptr;
    UniString result = text;
    const std::u16string units = ToUnits(text);
    const size_t loc = units.find(u"LOC:");
    if (loc != std::u16string::npos)
    {
        // The key is 8-bit text: units above 255 cannot be part of a key.
        std::string key;
        for (size_t i = loc + 4; i < units.size(); ++i)
            key.push_back(units[i] < 256 ? char(units[i]) : '?');
        const String keyName(key.c_str());
        const CLocalization* table = services != nullptr ? services->localization : nullptr;
        if (table == nullptr || !table->HasKey(keyName))
            return UniString(keyName);
        result = table->Translate(keyName);
    }
    if (services != nullptr && services->frontEnd != nullptr)
        result = services->frontEnd->ReplaceKeyPlaceholders(result);
    return result;
}

UniString ParseTextTags(const UniString& text, uint32_t colour, std::vector<uint32_t>& attributes,
                        bool& hasButtonIcons)
{
    std::u16string t = ToUnits(text);
    bool changed = false;
    for (const STagKind& kind : kTagKinds)
    {
        const std::u16string prefix = kind.prefix;
        const std::u16string closing = kind.closing;
        // Nothing before the last opening tag holds the prefix; only its
        // tail may join what follows once the tag is cut out.
        size_t from = 0;
        for (;;)
        {
            const size_t c = t.find(prefix, from);
            if (c == std::u16string::npos)
                break;
            // An opening tag without its ">", or without a closing tag at
            // or after its end, stays as it is and ends this kind.
            const size_t gt = t.find(u'>', c + prefix.size());
            if (gt == std::u16string::npos)
                break;
            const size_t e = gt + 1;
            const uint32_t value = kind.base + TagNumber(t, c + prefix.size(), gt);
            if (value <= 32)
                hasButtonIcons = true;
            const size_t d = t.find(closing, e);
            if (d == std::u16string::npos)
                break;
            if (attributes.size() != t.size())
                attributes.assign(t.size(), 0);
            changed = true;
            t.erase(d, closing.size());
            attributes.erase(attributes.begin() + std::ptrdiff_t(d), attributes.begin() + std::ptrdiff_t(d + closing.size()));
            t.erase(c, e - c);
            attributes.erase(attributes.begin() + std::ptrdiff_t(c), attributes.begin() + std::ptrdiff_t(e));
            const uint32_t attribute = (value << 24) | (colour & 0xFFFFFFu);
            for (size_t i = c; i < c + (d - e); ++i)
                attributes[i] = attribute;
            from = c >= prefix.size() - 1 ? c - (prefix.size() - 1) : 0;
        }
    }
    return changed ? FromUnits(t) : text;
}

float GetLocStringDefaultTime(const UniString& built)
{
    std::u16string s = ToUnits(built);
    for (const char16_t* tag : {u"<BTN>", u"</BTN>", u"<I>", u"</I>"})
        RemoveAll(s, tag);
    for (char16_t& unit : s)
        if (unit == u'\u00AC')
            unit = u' ';
    const float longWord = g_text_default_time_long_word.GetFloat();
    const float shortWord = g_text_default_time_short_word.GetFloat();
    const size_t maxShort = size_t(std::max(0, g_text_default_time_short_word_max_length.GetInt()));
    float duration = g_text_default_time_min.GetFloat();
    size_t start = 0;
    for (;;)
    {
        const size_t blank = s.find(u' ', start);
        const size_t length = (blank == std::u16string::npos ? s.size() : blank) - start;
        if (length > maxShort)
            duration += longWord;
        else if (length > 0)
            duration += shortWord;
        if (blank == std::u16string::npos)
            break;
        start = blank + 1;
    }
    return duration;
}

float GetLocStringDefaultTime(const char* text)
{
    return GetLocStringDefaultTime(BuildText(UniString(text != nullptr ? text : "")));
}
