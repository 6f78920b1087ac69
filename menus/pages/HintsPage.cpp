#include "menus/pages/HintsPage.h"

#include "animatix/AnimatixText.h"
#include "menus/GameMenuManager.h"
#include "menus/pages/InLevelPageBuilders.h"
#include "menus/MenuObjectives.h"
#include "ui/TextWrap.h"
#include "ui/UIContainerOrder.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlLabel.h"

#include <string>
#include <vector>

namespace
{
// The share of the viewport height a hint line may take.
constexpr float kHintTextWidth = 0.78f;
// The Back row stands at the right, as the achievements page's does.
constexpr int32_t kBackAlignment = 4;
constexpr int32_t kBackTextAlignment = 8;

Ptr<CUIItem> PlainLabel(const UniString& text)
{
    Ptr<CUIControlLabel> label(new CUIControlLabel(text));
    label->imageColour = 0xFFFFFFFFu;
    return Ptr<CUIItem>(label.Get());
}

// A hint may name its keys by placeholders. The page's labels draw no key
// caps, so a key is told by its name alone: the placeholders become the
// bound keys' tags, the tags go, and of the fillers that give a cap its room
// only those between a name's words stay, as blanks.
UniString ShownHint(const CGameMenuManager& manager, const UniString& text)
{
    std::vector<uint32_t> attributes;
    bool buttons = false;
    const UniString plain = ParseTextTags(manager.ReplaceKeyPlaceholders(text), 0u, attributes, buttons);
    if (attributes.empty())
        return plain;
    constexpr char16_t kFiller = u'\u00AC';
    const std::u16string units = ToUnits(plain);
    std::u16string shown;
    for (size_t i = 0; i < units.size();)
    {
        if (i >= attributes.size() || attributes[i] == 0)
        {
            shown += units[i++];
            continue;
        }
        size_t end = i;
        while (end < units.size() && end < attributes.size() && attributes[end] == attributes[i])
            ++end;
        size_t first = i, last = end;
        while (first < last && units[first] == kFiller)
            ++first;
        while (last > first && units[last - 1] == kFiller)
            --last;
        for (size_t k = first; k < last; ++k)
            shown += units[k] == kFiller ? u' ' : units[k];
        i = end;
    }
    return FromUnits(shown);
}

} // namespace

CGameMenuHints::CGameMenuHints(CGameMenuManager& manager)
    : CGameMenu(manager, UniString(u"Hints"), SEPARATOR_PICTURE_BEFORE_LAST)
{
    SetFrameBackground("hud\\menu_window_3x2_big");
    Ptr<CUIContainerOrder> list(new CUIContainerOrder(0.0f, 1024));
    list->SetSpacing(GetLineHeight(GetSkin()));
    list->SetLayoutOption(false);

    TDynArray<String> keys;
    ReadHints(QueryScriptArea(), keys);
    const Ptr<CUIWindowSkin>& skin = GetSkin();
    const String font = skin ? skin->fonts[0] : String();
    const float width = kHintTextWidth * manager.GetServices().application->GetViewportHeight();
    const int32_t count = int32_t(keys.Count());
    for (int32_t i = count - 1; i >= 0; --i)
    {
        const UniString text = ShownHint(manager, manager.Translate(keys[uint32_t(i)].GetText()));
        if (text.IsEmpty())
            continue;
        if (i < count - 1)
            list->Append(PlainLabel(UniString()), UniString(), -1, true);
        TDynArray<UniString> lines;
        WrapTextToWidth(text, width, font, lines);
        for (const UniString& line : lines)
            list->Append(PlainLabel(line), UniString(), -1, true);
    }
    if (keys.Empty())
    {
        Ptr<CUIControlLabel> none(new CUIControlLabel(UniString(u"[ NO HINTS ]")));
        none->SetColorOverride(GetSkinColor(SkinColourNames.Of(ESkinColourName::PrimaryRO)));
        list->Append(Ptr<CUIItem>(none.Get()), UniString(), -1, true);
    }
    AddControlItem(Ptr<CUIItem>(list.Get()), -1, true, UniString());
    AddItem(UniString(u"Back"), String("__back"), kBackAlignment, false, kBackTextAlignment, String());
    Open();
}

Ptr<CUIWindow> BuildHintsPage(CGameMenuManager& manager, const String& name, int32_t argument)
{
    return Ptr<CUIWindow>(new CGameMenuHints(manager));
}
