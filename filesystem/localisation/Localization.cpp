/*
 * Holds the translated texts of a language and gives them out ready for display. Load empties the
 * table, lets the file parser fill it and then builds the case map from two of the loaded texts,
 * so capitals need a successful load. Translate looks up the key, capitalises the text if the
 * settings ask for it and applies the rewrites last.
 */
#include "filesystem/localisation/Localization.h"

#include "core/UniStringBuffer.h"
#include "filesystem/localisation/UniFileParser.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace
{
// What the table reads when no provider is installed: the variables'
// defaults.
class CDefaultSettings : public ILocalizationSettings
{
public:
    bool IsFontAlwaysUpper() const override { return false; }
    String GetLocForceCondition() const override { return String(); }
    bool IsLocConditionDemo() const override { return false; }
    bool IsLocConditionPad() const override { return false; }
};

const CDefaultSettings kDefaultSettings;

// Not owned: SetLocalization only stores the pointer, so the table must stay alive for as long as
// it is installed.
CLocalization* g_localization = nullptr;

// Both numbers count the "?[" and "]" too: a key of 18 characters gives 21 and is shown whole, one
// of 19 gives 22 and is cut to "?[", its first 18 characters and "...".
constexpr int32_t kMissingKeyLimit = 21;
constexpr int32_t kMissingKeyKept = 20;

bool IsPlaceholderEnd(char16_t c)
{
    return c == u's' || c == u'f' || c == u'i' || c == u'd';
}
} // namespace

CLocalization::CLocalization(const ILocalizationFiles* files, const ILocalizationSettings* settings)
    : m_files(files), m_settings(settings), m_caseSensitiveMarker(u"[[__case_sensitive]]")
{
    m_replacements.Insert(UniString(u"%X%"))->value = UniString(u"x");
    m_replacements.Insert(UniString(u"%s"))->value = UniString(u"%ls");
}

const ILocalizationSettings& CLocalization::GetSettings() const
{
    return m_settings ? *m_settings : kDefaultSettings;
}

void CLocalization::Clear()
{
    // m_replacements is left alone because only the constructor fills it.
    m_loaded = false;
    m_table.Clear();
    m_caseMap.Clear();
    m_lowercaseLetters = UniString();
    m_uppercaseLetters = UniString();
}

void CLocalization::SetString(const String& key, const UniString& text)
{
    m_table.Insert(key)->value = text;
}

bool CLocalization::Load(const String& name)
{
    Clear();
    bool result = false;
    if (m_files)
    {
        CUniFileParser parser(*this);
        result = parser.LoadUniFile(name, *m_files);
    }
    if (!result)
        return false;
    // Insert hands back the entry that is already there; a file set without these keys gains them
    // here, so HasKey then finds them.
    m_lowercaseLetters = m_table.Insert(String("UI_letters_lowercase"))->value;
    m_uppercaseLetters = m_table.Insert(String("UI_letters_uppercase"))->value;
    // Letters pair up by position and the shorter text sets the count: "abc" with "AB" maps a and
    // b and leaves c without a capital.
    const int32_t count = std::min(m_lowercaseLetters.Length(), m_uppercaseLetters.Length());
    for (int32_t i = 0; i < count; ++i)
        m_caseMap.Insert(m_lowercaseLetters.GetText()[i])->value = m_uppercaseLetters.GetText()[i];
    m_loaded = true;
    return true;
}

UniString CLocalization::Translate(const String& key) const
{
    if (const auto* entry = m_table.Find(key))
    {
        UniString text = entry->value;
        if (GetSettings().IsFontAlwaysUpper())
            text = MakeUpper(text);
        // This has to follow MakeUpper, which does not take "%ls" for a placeholder and would
        // capitalise it to "%LS".
        for (const auto& pair : m_replacements)
            text.ReplaceAll(pair.key, pair.value, 0);
        return text;
    }
    if (key.IsEmpty())
        return UniString();
    const UniString shown = UniString(u"?[") + UniString(key) + UniString(u"]");
    if (shown.Length() > kMissingKeyLimit)
        return shown.Mid(0, kMissingKeyKept) + UniString(u"...");
    return shown;
}

UniString CLocalization::ToUpper(const UniString& text) const
{
    std::u16string result(text.GetText(), size_t(text.Length()));
    for (char16_t& c : result)
        if (const auto* entry = m_caseMap.Find(c))
            c = entry->value;
    return UniString(result.c_str(), int32_t(result.size()));
}

UniString CLocalization::MakeUpper(const UniString& text) const
{
    const std::u16string_view view(text.GetText(), size_t(text.Length()));
    const std::u16string_view marker(m_caseSensitiveMarker.GetText(), size_t(m_caseSensitiveMarker.Length()));
    if (view.empty() || view.substr(0, marker.size()) == marker)
        return text;

    std::u16string result;
    auto appendUpper = [&](size_t from, size_t to) {
        if (to > from)
        {
            const UniString upper = ToUpper(text.Mid(int32_t(from), int32_t(to - from)));
            result.append(upper.GetText(), size_t(upper.Length()));
        }
    };
    // In "%.2f left" the scan stops at the 'f', so positions 0 to 3 are copied unchanged and "
    // left" is capitalised.
    const size_t n = view.size();
    size_t b = 0;
    while (b < n)
    {
        const size_t percent = view.find(u'%', b);
        if (percent == std::u16string_view::npos)
        {
            appendUpper(b, n);
            break;
        }
        size_t q = percent + 1;
        bool placeholder = false;
        size_t last = n - 1;
        for (;; ++q)
        {
            // A '%' followed by nothing but digits or '.' up to the end of the text, as in "50%",
            // is copied unchanged.
            if (q >= n)
            {
                placeholder = true;
                last = n - 1;
                break;
            }
            const char16_t c = view[q];
            if (IsPlaceholderEnd(c))
            {
                placeholder = true;
                last = q;
                break;
            }
            if (!((c >= u'0' && c <= u'9') || c == u'.'))
                break;
        }
        if (!placeholder)
        {
            // The character that broke the scan is consumed too, so the second '%' of "%%d" starts
            // no placeholder and the 'd' is capitalised.
            appendUpper(b, q + 1);
            b = q + 1;
            continue;
        }
        appendUpper(b, percent);
        result.append(view.substr(percent, last - percent + 1));
        b = last + 1;
    }
    return UniString(result.c_str(), int32_t(result.size()));
}

CLocalization* GetLocalization()
{
    return g_localization;
}

void SetLocalization(CLocalization* localization)
{
    g_localization = localization;
}
