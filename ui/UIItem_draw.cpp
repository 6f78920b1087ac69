// The element's side of a window's kept drawing: the one choke point that
// tells the window its content changed, the noting of drawn elements, and
// the setters of drawn state that pass through it.
#include "ui/UIItem.h"

#include "ui/UIFormsManager.h"
#include "ui/UIWindow.h"

void CUIItem::MarkDrawChanged()
{
    if (CUIWindow* window = FindWindow())
        window->MarkContentChanged();
}

void CUIItem::NoteDrawn()
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    if (forms == nullptr)
        return;
    if (CUIFormsManager::SContentRecording* recording = forms->GetRecording(); recording != nullptr)
        recording->noted->PushBack(this);
}

void CUIItem::SetVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    MarkDrawChanged();
}

void CUIItem::SetStyleOverride(const String& name)
{
    m_styleOverride = name;
    MarkDrawChanged();
}

void CUIItem::SetStylesDrawn(bool drawn)
{
    m_stylesDrawn = drawn;
    MarkDrawChanged();
}

void CUIItem::SetStyleName(const String& name)
{
    m_styleName = name;
    MarkDrawChanged();
}
