// The forms manager's frame pass: closing frames finished, the windows drawn
// in stack order with the modal ones last (framed ones with their frames),
// the forced activation, the bar of minimised windows and the debug line;
// then the hint and the menus' steps (their own files).
#include "ui/UIFormsManager.h"

#include "console/definitions/DebugVars.h"
#include "console/definitions/UserInterfaceVars.h"
#include "render/draw/LineRender.h"
#include "resources/FontManager.h"
#include "ui/UIColourVar.h"
#include "ui/UIGeometry.h"
#include "ui/UIMenu.h"

#include <string>

namespace
{
// Animated frames are ordered from here up, one step per window.
constexpr float kFirstFrameOrder = 1000.0f;
// Longer captions are cut on the minimised bar.
constexpr int32_t kBarCaptionLimit = 15;
constexpr int32_t kBarCaptionKept = 12;

} // namespace

bool CUIFormsManager::Update()
{
    if (!m_enabled)
        return false;
    FinishClosingFrames();
    if (ui_windows_visible.GetInt() != 0)
    {
        const bool modalApart = ui_enable_modal.GetInt() != 0;
        float frameOrder = kFirstFrameOrder;
        const Ptr<CUIWindow> topNonModal = DrawWindows(false, !modalApart, frameOrder);
        Ptr<CUIWindow> topModal;
        if (modalApart)
            topModal = DrawWindows(true, false, frameOrder);
        if (ui_force_window_focus.GetInt() != 0 && !m_active && !topModal && topNonModal)
            topNonModal->Activate(true, true);
        if (m_drawing.lines != nullptr)
            m_drawing.lines->SetClipRect(nullptr);
        DrawMinimizedBar();
    }
    DrawHint();
    if (d_ui_forms.GetInt() != 0)
        DrawDebugLine();
    UpdateMenus();
    ++m_framesDrawn;
    return true;
}

void CUIFormsManager::FinishClosingFrames()
{
    // Destruction is deferred, so the set stays as it is while it is walked.
    static const String frameObject("window");
    for (TMap<uint64_t, Ptr<CUIWindow>>::Iterator it(m_registered); !it.AtEnd(); it.Next())
    {
        const Ptr<CUIWindow> window = it->value;
        if (window->GetFrameName().IsEmpty() || !window->IsClosing())
            continue;
        SUIAnimatixObject object;
        const bool found = m_animatix->FindObject(window->GetPlayId(), frameObject, object);
        if (found && object.visible && object.alpha != 0.0f)
            continue;
        window->SetAnimatedClose(false);
        DestroyDeferred(Ptr<CUIItem>(window.Get()));
    }
}

Ptr<CUIWindow> CUIFormsManager::DrawWindows(bool modal, bool everyWindow, float& frameOrder)
{
    Ptr<CUIWindow> last;
    // A window's drawing may change the stack (a handler hiding a window):
    // the copy keeps the walk whole.
    const TDynArray<Ptr<CUIWindow>> stack = m_stack;
    for (const Ptr<CUIWindow>& window : stack)
    {
        if (!everyWindow && window->IsModal() != modal)
            continue;
        if (window->GetFrameName().IsEmpty())
            window->Render(Vec2(), Vec2(), Vec4());
        else
        {
            if (window->GetFrameOrder() >= 0.0f)
            {
                window->SetFrameOrder(frameOrder);
                m_animatix->SetOrder(window->GetPlayId(), frameOrder);
                frameOrder += 1.0f;
            }
            // The frame (and the window in it) draws here, not in the 2D
            // animations' earlier pass: a framed dialog over an unframed
            // page would otherwise lie under the page.
            m_animatix->DrawWindowFrame(window->GetPlayId());
        }
        last = window;
    }
    return last;
}

void CUIFormsManager::DrawMinimizedBar()
{
    if (m_minimized.Empty())
        return;
    const String generic("generic");
    const float m = GetLineHeight(m_defaultSkin);
    const float lineHeight = GetUILineHeight(generic);
    const float advance = GetUICharWidth(generic);
    const Vec4 safe = GetSafeRegion();
    const float screenHeight = GetScreenHeight();
    // The boxes come in minimise order, oldest first.
    TMap<uint32_t, Ptr<CUIWindow>> byOrder;
    for (TMap<Ptr<CUIWindow>, CWindowMinimized>::Iterator it(m_minimized); !it.AtEnd(); it.Next())
        byOrder.Insert(it->value.order).value->value = it->key;
    float x = safe.x + kUIScreenMargin;
    // The boxes begin to the right of a bottom bar.
    if (m_bottomBar && m_bottomBar->root)
        x += m + m_bottomBar->root->size.x;
    const float y = safe.y + safe.w - kUIScreenMargin - (lineHeight + 2.0f * m);
    const Vec2 mouse = m_input->GetMousePosition();
    for (TMap<uint32_t, Ptr<CUIWindow>>::Iterator it(byOrder); !it.AtEnd(); it.Next())
    {
        const Ptr<CUIWindow>& window = it->value;
        std::u16string caption(window->GetCaption().GetText());
        if (int32_t(caption.size()) > kBarCaptionLimit)
            caption = caption.substr(0, kBarCaptionKept) + u"...";
        const Vec2 size(advance * float(caption.size()) + 2.0f * m, lineHeight + 2.0f * m);
        const Vec2 position(x, y);
        if (auto* entry = m_minimized.Find(window); entry != nullptr)
        {
            entry->value.position = position;
            entry->value.size = size;
        }
        if (CLineRender* lines = m_drawing.lines; lines != nullptr)
        {
            auto screen = [screenHeight](float px, float py) { return UIPointToScreen(Vec2(px, py), true, screenHeight); };
            lines->FillRect2D(ColourOfVar(ui_color_window_inside), screen(x, y), screen(x + size.x, y + size.y),
                              kUIDrawLayer);
            if (IsPointInRect(mouse, position, size))
                lines->FillRect2D(ColourOfVar(ui_color_focus), screen(x + m * 0.5f, y + m * 0.5f),
                                  screen(x + size.x - m * 0.5f + 1.0f, y + size.y - m * 0.5f + 1.0f), kUIDrawLayer);
            lines->DrawRect2D(ColourOfVar(ui_color_primary), screen(x, y), screen(x + size.x, y + size.y),
                              kUIDrawLayer);
        }
        if (m_drawing.fonts != nullptr)
            m_drawing.fonts->DrawTextW(UIPointToScreen(Vec2(x + m, y + m), true, screenHeight),
                                       ColourOfVar(ui_color_primary), caption.c_str(), generic, kUITextSnap,
                                       kUIDrawLayer);
        x += size.x + m;
    }
}

void CUIFormsManager::DrawDebugLine()
{
    const Vec2 mouse = m_input->GetMousePosition();
    const String focus = m_active ? m_active->GetDebugText() : String("none");
    const String text = String::Format("mouse=(%.0f,%.0f) focus=%s", mouse.x, mouse.y, focus.GetText());
    if (m_drawing.fonts != nullptr)
        m_drawing.fonts->DrawText(UIPointToScreen(Vec2(300.0f, 200.0f), true, GetScreenHeight()), 0xFFFFFFFFu,
                                  text.GetText(), String("generic"), kUITextSnap, kUIDrawLayer);
    ++m_debugLinesDrawn;
}
