// Arbitrary UTF-16 (two bytes a unit) through the front end's text
// operations. The input holds three parts (tests/support/FuzzSplit.h): a
// shown text, a format and a translation that the keyboard mode and the
// profile names read (it may itself hold placeholders and conversions).
// Checks: nothing reads outside its text (the sanitizers), a text without
// "$" comes back as the same text, a format without "%" comes back as it
// stands, and stored and shown profile names keep their length limits.
#include "filesystem/localisation/Localization.h"
#include "input/InputBindings.h"
#include "menus/KeyPlaceholders.h"
#include "menus/ProfileName.h"
#include "menus/pages/LevelStatText.h"
#include "core/CheckedFormat.h"
#include "support/FuzzSplit.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>

namespace
{
UniString Units(const SFuzzPart& part)
{
    std::u16string units;
    for (size_t i = 0; i + 1 < part.size; i += 2)
        units.push_back(char16_t(part.data[i] | (part.data[i + 1] << 8)));
    // The zero unit ends an engine text.
    units = units.substr(0, units.find(u'\0'));
    return UniString(units.c_str(), int32_t(units.size()));
}

bool Has(const UniString& text, char16_t c)
{
    return std::u16string_view(text.GetText(), size_t(text.Length())).find(c) != std::u16string_view::npos;
}

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

struct SRig
{
    SRig()
    {
        KeyPlaceholders.Build();
        bindings.RegisterKeysAndActions();
        bindings.Bind(String("space"), String("+jump"), true);
        bindings.Bind(String("e"), String("+use"), false);
        bindings.Bind(String("shift+f"), String("+use"), true);
        bindings.Bind(String("mouse_left"), String("+attack"), true);
    }
    CInputBindings bindings;
    CLocalization localization;
    CKeyPlaceholders placeholders;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SRig* rig = new SRig();
    const std::vector<SFuzzPart> parts = SplitFuzzInput(data, size, 3);
    const UniString text = Units(parts[0]);
    const UniString format = Units(parts[1]);
    const UniString translation = Units(parts[2]);
    for (const char* key : {"UI_keys_move", "UI_keyname_unassigned", "UI_keyname_space", "UI_keyname_Shift+f",
                            "UI_profile_allowed_chars"})
        rig->localization.SetString(String(key), translation);

    const SKeyPlaceholderSources sources{&rig->bindings, &rig->localization};
    for (bool pad : {false, true})
    {
        const UniString replaced = rig->placeholders.Replace(text, pad, sources);
        if (!Has(text, u'$'))
            Check(replaced == text);
    }

    const UniString stored = FilterProfileNameForStore(text, translation);
    Check(stored.Length() <= 16 && stored.Length() <= text.Length());
    const UniString shown = FilterProfileNameForDisplay(text, [](char16_t c) { return c < 0x3000; });
    Check(shown.Length() <= 43);

    // Every kind of argument, texts of both widths among them.
    const std::string narrow(reinterpret_cast<const char*>(parts[0].data), parts[0].size);
    const SFormatArg args[] = {text, int32_t(size), 2.5, narrow.c_str(), int64_t(-1), translation, u"x", 7};
    const UniString formatted = FormatChecked(format.GetText(), args);
    Check(formatted.Length() <= 16383);
    if (!Has(format, u'%'))
        Check(formatted == format || format.Length() > 16383);

    // The statistics page's texts: the format as the translated time
    // pattern, a value and a total of any bits (a broken script's NaN and
    // infinities among them).
    float numbers[2] = {0.0f, 0.0f};
    std::memcpy(numbers, parts[0].data, std::min(parts[0].size, sizeof numbers));
    for (int32_t kind = STAT_FORMAT_TIME; kind <= STAT_FORMAT_FRACTION; ++kind)
        Check(FormatStatText(kind, numbers[0], numbers[1], format).Length() <= 16383);
    return 0;
}
