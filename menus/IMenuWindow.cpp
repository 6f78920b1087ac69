#include "menus/IMenuWindow.h"

IMenuWindow::IMenuWindow(const UniString& caption, int32_t flags, int32_t alignment)
    : CUIWindow(caption, flags, alignment)
{
}

void IMenuWindow::SetBackground(const String& name)
{
    if (name != m_background)
    {
        m_background = name;
        SetFrameName(name);
    }
}

bool IMenuWindow::OnEvent(const String& name, void* parameter, uint32_t frames, float seconds)
{
    return false;
}
