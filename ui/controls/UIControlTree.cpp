/*
 * Wraps one inner tree in a frame and makes the two act as a single control. Both use one int: the
 * constructor sets it to -1 and binds the inner tree to it, and RefreshFromBinding repeats that
 * bind after the base has refreshed, so a selection needs no copying between them. Hint and
 * disabled state go down to the inner tree, while its events come up through the observer methods,
 * which pass them on under the composite's own pointer.
 */
#include "ui/controls/UIControlTree.h"

#include "render/draw/LineRender.h"
#include "ui/UIFormsManager.h"
#include "ui/UINames.h"
#include "ui/controls/ControlDraw.h"

#include <algorithm>

CUIControlTree::CUIControlTree() : TUIControlComposite<CUIContainerOrder>(CONTROL_VALUE_INT, false, 0.0f, -1)
{
    m_tree = new CUIControlSimpleTree();
    m_tree->AddObserver(this);
    *m_int = -1;
    m_tree->BindInt(m_int);
    Append(Ptr<CUIItem>(m_tree.Get()), UniString(), -1, true);
}

const String& CUIControlTree::GetControlType() const
{
    return String::Empty();
}

void CUIControlTree::Detach()
{
    // The composite's part goes first; m_tree keeps its pointer, so GetTree still answers
    // afterwards.
    TUIControlComposite<CUIContainerOrder>::Detach();
    m_tree->Detach();
}

void CUIControlTree::RefreshFromBinding()
{
    CUIControl::RefreshFromBinding();
    // The base constructor binds before the inner tree exists.
    if (m_tree && m_int != nullptr)
        m_tree->BindInt(m_int);
}

void CUIControlTree::OnHintChanged()
{
    PassHint(*m_tree);
}

void CUIControlTree::OnStateChanged()
{
    PassDisabled(*m_tree);
}

bool CUIControlTree::Measure()
{
    if (!CUIContainerGrid::Measure())
        return false;
    const String font = GetSkinFontName();
    m_minimumSize =
        Vec2(16.0f * CUIFormsManager::GetUICharWidth(font), 4.0f * CUIFormsManager::GetUILineHeight(font));
    m_preferredSize = Vec2(std::max(m_preferredSize.x, m_minimumSize.x), std::max(m_preferredSize.y, m_minimumSize.y));
    return true;
}

void CUIControlTree::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    CUIContainerGrid::Render(position, size, clip);
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    if (CLineRender* lines = forms != nullptr ? forms->GetDrawing().lines : nullptr)
    {
        // A zero clip is none.
        if (clip.x == 0.0f && clip.y == 0.0f && clip.z == 0.0f && clip.w == 0.0f)
        {
            lines->SetClipRect(nullptr);
        }
        else
        {
            // The clip edges are cut toward zero to whole pixels: 10.9 becomes 10.
            const SLineClipRect rect{int32_t(clip.x), int32_t(clip.y), int32_t(clip.z), int32_t(clip.w)};
            lines->SetClipRect(&rect);
        }
    }
    DrawUIBevel(GetSkinColor(SkinColourNames.Of(ESkinColourName::PrimaryRO)),
                GetSkinColor(SkinColourNames.Of(ESkinColourName::Primary)), position, position + size);
}

void CUIControlTree::OnValueChanged(const Ptr<CUIControl>& control)
{
    CUIControl::OnValueChanged();
}

void CUIControlTree::OnKey(const Ptr<CUIControl>& control, int32_t key, bool down)
{
    const Ptr<CUIControl> self(this);
    NotifyObservers([&](CUIItemObserver* observer) { observer->OnKey(self, key, down); });
}

void CUIControlTree::OnItemOpenChanged(const Ptr<CUIControl>& control, int32_t itemId, bool open)
{
    const Ptr<CUIControl> self(this);
    NotifyObservers([&](CUIItemObserver* observer) { observer->OnItemOpenChanged(self, itemId, open); });
}
