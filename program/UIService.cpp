/*
 * Connects the window system to the running program. Small adapters answer the forms' questions
 * about input, clocks, sound, cursors and atlases from the program's own objects, while CUIService
 * owns the forms and forwards the application's calls to them. The service also lends its pad
 * picture atlas to the font manager, from Init until its destructor, and Report prints the forms'
 * state and counters.
 */
#include "program/UIService.h"

#include "app/FrameClock.h"
#include "app/System.h"
#include "console/definitions/UserInterfaceVars.h"
#include "input/GamepadInput.h"
#include "input/InputBindings.h"
#include "input/MouseInput.h"
#include "program/ProgramPictures.h"
#include "program/ProgramReport.h"
#include "resources/FontManager.h"

bool CUIInputAdapter::IsKeyDown(int32_t code)
{
    return m_bindings.IsKeyDown(code);
}

Vec2 CUIInputAdapter::GetMousePosition()
{
    Vec2 position;
    m_bindings.GetCursorPosition(position.x, position.y);
    return position;
}

bool CUIInputAdapter::IsMouseCaptured()
{
    return m_mouse.IsCaptured();
}

bool CUIInputAdapter::IsPadConnected()
{
    return m_pad.IsConnected();
}

float CUIClocksAdapter::GetEngineTime()
{
    // The forms' engine time is the frame clock's game time; GetRealTime below reads the separate
    // real clock.
    return m_clock.GetGameTime();
}

float CUIClocksAdapter::GetEngineDelta()
{
    return m_clock.GetGameDelta();
}

float CUIClocksAdapter::GetRealTime()
{
    return m_clock.GetRealTime();
}

float CUIClocksAdapter::GetRealDelta()
{
    return m_clock.GetRealDelta();
}

bool CUISoundAdapter::Play2D(const String& eventName)
{
    // Only whether a handle came back matters here: null means the sound could not be played.
    return m_sound.PlayAndForget(eventName.GetText()) != nullptr;
}

const win::SBitmapPixels* CUICursorsAdapter::GetArrow(int32_t index)
{
    // Valid indices run from 0 to kArrowCount - 1. A picture without pixels is answered like an
    // index out of range, so the caller has just null to check. The pixels still belong to the
    // pictures object.
    if (index < 0 || index >= CProgramPictures::kArrowCount)
        return nullptr;
    const win::SBitmapPixels& arrow = m_pictures.GetArrow(index);
    return arrow.rgba.empty() ? nullptr : &arrow;
}

void CUICursorsAdapter::SetSharedCursor(win::HCURSOR cursor)
{
    m_system.SetCurrentCursor(cursor);
}

win::HCURSOR CUICursorsAdapter::GetSharedCursor()
{
    return m_system.GetCurrentCursor();
}

bool CUIPadPictureAtlas::FindEntry(const String& atlas, const String& entry, CTextureRect& out)
{
    // The Ptr holds the atlas during the lookup. When there is no such atlas the answer is false
    // and out stays untouched.
    const Ptr<IUIAtlas> found = m_animatix.GetAtlas(atlas);
    return found && found->FindEntry(entry, out);
}

// m_padPictures is built from the animatix of m_forms, so m_forms has to be declared first in the
// class; that order decides, not the one written here.
CUIService::CUIService(const SUIServices& services, const SUIDrawing& drawing)
    : m_forms(services, drawing)
    , m_padPictures(m_forms.GetAnimatix())
    , m_fonts(drawing.fonts)
{
    m_forms.MakeCurrent();
}

CUIService::~CUIService()
{
    // The font manager keeps a plain pointer to m_padPictures, which dies with this object, so it
    // is withdrawn first. The font manager must therefore outlive the service.
    if (m_fonts != nullptr)
        m_fonts->SetPictureAtlas(nullptr, String());
}

void CUIService::UpdateDefaultCursor()
{
    m_forms.UpdateDefaultCursor();
}

// The atlas name is read from the console variable at this moment, so a later change is not passed
// on until Init runs again.
void CUIService::Init()
{
    m_forms.Init();
    // The pad pictures come from the UI atlas; a name it lacks (or an empty
    // atlas name) loads as a separate texture.
    if (m_fonts != nullptr)
        m_fonts->SetPictureAtlas(&m_padPictures, ui_textures_atlas.GetString());
}

void CUIService::SetEnabled(bool enabled)
{
    m_forms.SetEnabled(enabled);
}

void CUIService::Clear()
{
    m_forms.Clear();
}

void CUIService::DestroyDeferredItems()
{
    m_forms.DestroyDeferredItems();
}

void CUIService::UpdateForms()
{
    m_forms.Update();
}

void CUIService::Report(CReportWriter& out) const
{
    out.Line("items destroyed deferred %llu", static_cast<unsigned long long>(m_forms.GetDestroyedDeferredCount()));
    const Ptr<CUIWindow>& active = m_forms.GetActiveWindow();
    // There may be no active window. The caption is copied into a String so that its text stays
    // alive for the line below.
    const String caption = active ? String(active->GetCaption()) : String("none");
    out.Line("windows %u, shown %u, minimised %u, active '%s'", m_forms.GetWindowCount(), m_forms.GetShownCount(),
             m_forms.GetMinimizedCount(), caption.GetText());
    out.Line("open dialogs %d", m_forms.GetOpenDialogCount());
    out.Line("viewport changes %u", m_forms.GetViewportChanges());
    out.Line("frames drawn %llu, keys routed %llu, debug lines drawn %llu",
             static_cast<unsigned long long>(m_forms.GetFramesDrawn()),
             static_cast<unsigned long long>(m_forms.GetKeysRouted()),
             static_cast<unsigned long long>(m_forms.GetDebugLinesDrawn()));
    out.Line("window contents drawn %llu, given again %llu",
             static_cast<unsigned long long>(m_forms.GetContentsDrawn()),
             static_cast<unsigned long long>(m_forms.GetContentsGivenAgain()));
    out.Line("cursor: arrow bitmap %d, slot %d, sizing cursors %d", m_forms.GetArrowIndex(),
             m_forms.GetCurrentCursor(), SizingCursorCount());
    const String hint(m_forms.GetHintText());
    out.Line("hint '%s'", hint.GetText());
    out.Line("clipboard %s, observers %u", m_forms.GetClipboardData() ? "held" : "empty",
             m_forms.GetClipboardObservers().Count());
    out.Line("menus %u, menu clicks %llu", m_forms.GetMenuCount(),
             static_cast<unsigned long long>(m_forms.GetMenuClicks()));
}

// Counts the slots from UI_CURSOR_SIZE_NS to the end that have a handle. It relies on the sizing
// cursors being last in the enumeration; another kind added behind them would be counted too.
int CUIService::SizingCursorCount() const
{
    int count = 0;
    for (int32_t slot = UI_CURSOR_SIZE_NS; slot < UI_CURSOR_COUNT; ++slot)
        count += m_forms.GetCursorHandle(slot) != nullptr ? 1 : 0;
    return count;
}
