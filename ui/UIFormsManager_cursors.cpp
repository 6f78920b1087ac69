// The forms manager's cursors: the arrow built from the program's bitmaps
// for the viewport height, and the system's four sizing cursors over window
// edges. The manager writes the application's shared cursor; the input
// applies it while the mouse is free.
#include "ui/UIFormsManager.h"

#include "platform/win/WinApi.h"
#include "platform/win/WinConstants.h"

namespace
{
// The arrows' key colour (black) and hot spot (the tip, top left).
constexpr uint32_t kArrowKey = 0;
} // namespace

void CUIFormsManager::LoadSizingCursors()
{
    // Loaded once: a second Init keeps the handles it has.
    const int ids[] = {win::IDC_SIZENS, win::IDC_SIZEWE, win::IDC_SIZENWSE, win::IDC_SIZENESW};
    for (int32_t slot = UI_CURSOR_SIZE_NS; slot < UI_CURSOR_COUNT; ++slot)
        if (m_cursors[slot] == nullptr)
            m_cursors[slot] = win::LoadCursorA(nullptr, ids[slot - UI_CURSOR_SIZE_NS]);
    m_cursorServices->SetSharedCursor(m_cursors[UI_CURSOR_ARROW]);
    if (m_cursors[UI_CURSOR_ARROW] != nullptr)
        win::SetCursor(m_cursors[UI_CURSOR_ARROW]);
}

void CUIFormsManager::UpdateDefaultCursor()
{
    const int32_t index = ArrowIndexForHeight(GetScreenHeight());
    const win::SBitmapPixels* bitmap = m_cursorServices->GetArrow(index);
    win::HCURSOR arrow = bitmap != nullptr ? BuildCursorFromBitmap(*bitmap, kArrowKey, 0, 0) : nullptr;
    if (arrow == nullptr)
        arrow = win::LoadCursorA(nullptr, win::IDC_ARROW);
    // The old arrow goes only once the new one is installed everywhere.
    const win::HCURSOR old = m_cursors[UI_CURSOR_ARROW];
    m_cursors[UI_CURSOR_ARROW] = arrow;
    m_arrowIndex = index;
    m_cursorServices->SetSharedCursor(arrow);
    if (arrow != nullptr)
        win::SetCursor(arrow);
    if (m_currentCursorHandle == old)
        m_currentCursorHandle = arrow;
    if (old != nullptr)
        win::DestroyCursor(old);
}

void CUIFormsManager::SetResizeCursor(const Vec2& direction)
{
    ChooseCursor(CursorIndexForDirection(direction));
}

void CUIFormsManager::ChooseCursor(int32_t slot)
{
    m_currentCursor = slot;
    const win::HCURSOR handle = m_cursors[slot];
    if (handle == nullptr || handle == m_currentCursorHandle)
        return;
    m_currentCursorHandle = handle;
    m_cursorServices->SetSharedCursor(handle);
}

void CUIFormsManager::ReleaseCursors()
{
    const win::HCURSOR shared = m_cursorServices->GetSharedCursor();
    for (win::HCURSOR& cursor : m_cursors)
    {
        if (cursor == nullptr)
            continue;
        if (shared == cursor)
            m_cursorServices->SetSharedCursor(nullptr);
        win::DestroyCursor(cursor);
        cursor = nullptr;
    }
    m_currentCursorHandle = nullptr;
}
