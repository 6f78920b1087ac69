/*
 * Assembles a caption row from three labels, of which the outer two carry only a picture and the
 * middle one only text. The pictures' height comes from the skin host and their colour from the
 * menu skin, and each has a fallback when its source is absent.
 */
#include "menus/pages/CaptionRow.h"

#include "console/definitions/UserInterfaceVars.h"
#include "menus/GameMenuManager.h"
#include "ui/UIContainerOrder.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlLabel.h"

namespace
{

// Wide enough never to bind: only the height limits an end picture.
constexpr float kUnboundWidth = 99999.9f;

Ptr<CUIControlLabel> MakeEnd(const char* picture, float lineHeight, uint32_t colour)
{
    return Ptr<CUIControlLabel>(new CUIControlLabel(UniString(), String(picture), Vec2(kUnboundWidth, lineHeight),
                                                    colour, ui_textures_atlas.GetString()));
}

} // namespace

Ptr<CUIContainerOrder> CreateCaptionRow(CGameMenuManager& manager, const UniString& caption, const String& fontName)
{
    Ptr<CUIContainerOrder> row(new CUIContainerOrder(false, -1.0f, -1));
    IMenuSkinHost* host = manager.GetServices().skinHost;
    // Without a skin host the end pictures get a height limit of 0.
    const float lineHeight = host ? host->GetLineHeight(fontName) : 0.0f;
    const Ptr<CUIWindowSkin>& skin = manager.GetMenuSkin().GetSkin();
    const uint32_t colour =
        skin.Get() ? skin->GetColor(SkinColourNames.Of(ESkinColourName::Primary)) : CMenuSkin::kPrimaryColour;

    Ptr<CUIControlLabel> left = MakeEnd("ui_caption_left", lineHeight, colour);
    Ptr<CUIControlLabel> middle(new CUIControlLabel(caption, String(), Vec2(99999.0f, 99999.0f)));
    Ptr<CUIControlLabel> right = MakeEnd("ui_caption_right", lineHeight, colour);
    // The label is now held both by the local Ptr and by a second one made from its raw pointer,
    // which relies on the reference count being kept in the object itself.
    row->InsertAt(Ptr<CUIItem>(left.Get()), -1, -1, false);
    row->InsertAt(Ptr<CUIItem>(middle.Get()), -1, -1, false);
    row->InsertAt(Ptr<CUIItem>(right.Get()), -1, -1, false);
    return row;
}
