#include "menus/pages/HintsPage.h"

#include "menus/GameMenuManager.h"
#include "menus/pages/InLevelPageBuilders.h"
#include "menus/MenuObjectives.h"
#include "ui/TextWrap.h"
#include "ui/UIContainerOrder.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlLabel.h"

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
        const UniString text = manager.Translate(keys[uint32_t(i)].GetText());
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
