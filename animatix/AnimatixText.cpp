// The text operations that need no object: building a text from its key and
// placeholders, the inline tags and the display-time rule.
#include "animatix/AnimatixText.h"

#include <algorithm>
#include <string>
#include <string_view>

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

// The sweep behind ReplaceAll: a printed text may hold its marker many
// times, and replacing in place moved the rest of the text at each.
template <typename Text>
Text Replaced(const Text& text, const Text& what, const Text& with)
{
    if (what.empty())
        return text;
    Text result;
    size_t from = 0;
    for (size_t at = text.find(what); at != Text::npos; at = text.find(what, from))
    {
        result.append(text, from, at - from).append(with);
        from = at + what.size();
    }
    return result.append(text, from);
}

// Unlike ReplaceAll, the search goes on where a removal was made, so what
// the removal joins is removed too.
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

std::u16string ReplaceAll(const std::u16string& text, const std::u16string& what, const std::u16string& with)
{
    return Replaced(text, what, with);
}

std::string ReplaceAll(const std::string& text, const std::string& what, const std::string& with)
{
    return Replaced(text, what, with);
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

namespace
{
// Cuts one kind's tags out of t, keeping attributes parallel to it. The
// result is the same as cutting the first tag from the start of the text
// again and again, but done in one sweep: whatever lies before the last
// opening tag, less the prefix's length, can no longer take part in a tag,
// so it moves to the output once, and each cut moves only the text it
// encloses (into the room the two removed tags leave), never the text after
// it. The work is the text's length plus the enclosed lengths, where
// cutting in place took the text's length for every tag.
bool CutTags(std::u16string& t, std::vector<uint32_t>& attributes, const STagKind& kind, uint32_t colour,
             bool& hasButtonIcons)
{
    const std::u16string_view prefix = kind.prefix;
    const std::u16string_view closing = kind.closing;
    const size_t join = prefix.size() - 1;
    // The text is out followed by t[base, end); t before base is free room.
    std::u16string out;
    std::vector<uint32_t> outAttributes;
    size_t base = 0;
    bool cut = false;
    for (;;)
    {
        const size_t c = t.find(prefix, base);
        if (c == std::u16string::npos)
            break;
        // An opening tag without its ">", or without a closing tag at or
        // after its end, stays as it is and ends this kind.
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
        cut = true;
        // What lies before the last join-length units ahead of the tag is final.
        const size_t keep = c - std::min(c - base, join);
        out.append(t, base, keep - base);
        outAttributes.insert(outAttributes.end(), attributes.begin() + std::ptrdiff_t(base),
                             attributes.begin() + std::ptrdiff_t(keep));
        // The enclosed text moves up against the closing tag's end, the
        // units ahead of the opening tag up against the enclosed text.
        const size_t enclosed = d + closing.size() - (d - e);
        std::copy_backward(t.begin() + std::ptrdiff_t(e), t.begin() + std::ptrdiff_t(d),
                           t.begin() + std::ptrdiff_t(d + closing.size()));
        std::copy_backward(t.begin() + std::ptrdiff_t(keep), t.begin() + std::ptrdiff_t(c),
                           t.begin() + std::ptrdiff_t(enclosed));
        std::copy_backward(attributes.begin() + std::ptrdiff_t(keep), attributes.begin() + std::ptrdiff_t(c),
                           attributes.begin() + std::ptrdiff_t(enclosed));
        const uint32_t attribute = (value << 24) | (colour & 0xFFFFFFu);
        std::fill(attributes.begin() + std::ptrdiff_t(enclosed), attributes.begin() + std::ptrdiff_t(d + closing.size()),
                  attribute);
        base = enclosed - (c - keep);
        // Units the output holds may join what now follows them: the next
        // search starts join-length units ahead of the enclosed text, so
        // those units come back. The removed tags left at least that room.
        const size_t ahead = c - keep;
        const size_t back = std::min(join - ahead, out.size());
        base -= back;
        std::copy(out.end() - std::ptrdiff_t(back), out.end(), t.begin() + std::ptrdiff_t(base));
        std::copy(outAttributes.end() - std::ptrdiff_t(back), outAttributes.end(),
                  attributes.begin() + std::ptrdiff_t(base));
        out.resize(out.size() - back);
        outAttributes.resize(outAttributes.size() - back);
    }
    if (!cut)
        return false;
    out.append(t, base);
    outAttributes.insert(outAttributes.end(), attributes.begin() + std::ptrdiff_t(base), attributes.end());
    t.swap(out);
    attributes.swap(outAttributes);
    return true;
}
} // namespace

UniString ParseTextTags(const UniString& text, uint32_t colour, std::vector<uint32_t>& attributes,
                        bool& hasButtonIcons)
{
    std::u16string t = ToUnits(text);
    bool changed = false;
    for (const STagKind& kind : kTagKinds)
        changed = CutTags(t, attributes, kind, colour, hasButtonIcons) || changed;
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
