// Arbitrary UTF-16 text (two bytes a unit) through the text operations of a
// 2D animation object: building, the plain and printf setters, the tag
// parser and the layout with word and anywhere wrapping on measured fonts.
// The attributes stay parallel to the text throughout.
#include "animatix/AnimatixManager.h"
#include "animatix/AnimatixText.h"
#include "console/definitions/SystemVars.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Every unit 7 pixels wide, lines 14 high (sized fonts by their number).
class CFuzzFonts : public IAnimatixFonts
{
public:
    float GetLineHeight(const String& font) override { return 10.0f + float(font.Length() % 8); }
    float MeasureTextW(const char16_t* text, const String&) override
    {
        return 7.0f * float(std::char_traits<char16_t>::length(text));
    }
    void MeasureTextBlockW(const char16_t* text, const String& font, float& width, float& height) override
    {
        width = MeasureTextW(text, font);
        height = GetLineHeight(font);
    }
};

constexpr int32_t kMaxPrintedUnits = 1 << 16;

void Check(const CAnimatixObject& object)
{
    const auto& attributes = object.state.charAttributes;
    if (!attributes.empty() && attributes.size() != size_t(object.state.displayText.Length()))
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzFonts fonts;
    static CAnimatixManager* manager = [] {
        SAnimatixServices services;
        services.fonts = &fonts;
        auto* made = new CAnimatixManager(services);
        CAnimatixManager::SetCurrent(made);
        return made;
    }();
    (void)manager;
    std::u16string units;
    for (size_t i = 0; i + 1 < size; i += 2)
        units.push_back(char16_t(data[i] | (data[i + 1] << 8)));
    // The zero unit ends a text of the engine; what follows is another one.
    units = units.substr(0, units.find(u'\0'));
    const UniString text = FromUnits(units);

    std::vector<uint32_t> attributes;
    bool buttons = false;
    const UniString plain = ParseTextTags(text, 0xFF00FF00u, attributes, buttons);
    if (!attributes.empty() && attributes.size() != size_t(plain.Length()))
        __builtin_trap();
    GetLocStringDefaultTime(BuildText(text));

    Ptr<CAnimatixObject> root(new CAnimatixObject(String("root")));
    Ptr<CAnimatixObject> label(new CAnimatixObject(String("label")));
    root->AddChild(label);
    label->base_size_type = 2;
    label->base_size = Vec2(float(size % 300) + 1.0f, 40.0f);
    label->SetPlainText(BuildText(text));
    CAnimatixObject::CState canvas;
    canvas.isCanvas = true;
    canvas.size = Vec2(1280.0f, 720.0f);
    const size_t half = units.size() / 2;
    for (int pass = 0; pass < 4; ++pass)
    {
        label->text_auto_split = pass > 0;
        s_language_sentence_split_anywhere.SetString(String(pass == 2 ? "1" : ""));
        label->text_font_auto_scale = pass == 3 ? 0.5f : 0.0f;
        label->text_font_auto_scale_type = 1;
        label->text_font_auto_scale_max = 40;
        if (pass == 1)
        {
            const std::vector<UniString> arguments = {FromUnits(units.substr(0, half)), text};
            label->PrintfText(FromUnits(units.substr(half)), arguments);
            // Markers that repeat the whole input multiply it: a few hundred
            // of them make a text of a million units, whose nested tags cost
            // their enclosed lengths for every tag. No label the game shows
            // comes near; past the bound the pass lays out the plain text.
            if (label->text.Length() > kMaxPrintedUnits)
                label->SetPlainText(BuildText(text));
        }
        root->Update(false, float(pass), canvas, nullptr);
        Check(*label);
    }
    s_language_sentence_split_anywhere.SetString(String(""));
    root->Clear();
    return 0;
}
