/*
 * Builds the UI's manager, sets up its look, empties it and drains the elements queued for
 * destruction. The constructor points missing services at neutral defaults and joins the event
 * bus; Init then loads the cursors, fills the default skin and enables the manager last. The
 * destructor reuses Clear, which closes windows through Detach. The static text measures go
 * through the one current manager, so they answer 0 until MakeCurrent has run.
 */
#include "ui/UIFormsManager.h"
#include "ui/UINames.h"

#include "app/EventManager.h"
#include "console/IConsoleMenus.h"
#include "console/definitions/UserInterfaceVars.h"
#include "platform/win/WinApi.h"
#include "render/Renderer.h"
#include "render/draw/LineRender.h"
#include "resources/FontManager.h"
#include "ui/UIClipboardObserver.h"
#include "ui/UIColourVar.h"
#include "ui/UIMenu.h"

namespace
{
CUIFormsManager* g_current = nullptr;

IUIMenus g_noMenus;
IUIAnimatix g_noAnimatix;
IUIInput g_noInput;
IUIClocks g_noClocks;
IUISound g_noSound;
IUICursors g_noCursors;

// The result is never null, so members set from it can be called without a test. It may be the
// fallback itself, which therefore has to outlive the manager.
template <class T>
T* OrDefault(T* service, T& fallback)
{
    return service != nullptr ? service : &fallback;
}
} // namespace

Ptr<CUIWindowSkin> IUIMenus::GetMenuSkin()
{
    return Ptr<CUIWindowSkin>();
}

Ptr<IUIAtlas> IUIAnimatix::GetAtlas(const String& name)
{
    return Ptr<IUIAtlas>();
}

// m_services keeps the record as given, nulls included; only the separate pointers are replaced.
// Code that uses m_services.menus or m_services.events has to test them first.
CUIFormsManager::CUIFormsManager(const SUIServices& services, const SUIDrawing& drawing)
    : m_services(services)
    , m_drawing(drawing)
    , m_menus(OrDefault(services.menuSkin, g_noMenus))
    , m_animatix(OrDefault(services.animatix, g_noAnimatix))
    , m_input(OrDefault(services.input, g_noInput))
    , m_clocks(OrDefault(services.clocks, g_noClocks))
    , m_sound(OrDefault(services.sound, g_noSound))
    , m_cursorServices(OrDefault(services.cursors, g_noCursors))
    , m_thread(std::this_thread::get_id())
{
    if (services.events != nullptr)
        for (const char* name :
             {"eventViewportResized", UIEventNames.GetText(EUIEventName::SkinChanged), "eventAddClipboardObserver"})
            services.events->Subscribe(String(name), this);
}

CUIFormsManager::~CUIFormsManager()
{
    // Items still queued for deferred destruction are released first and
    // without their pre-destroy hook: only the per-frame drain and the
    // application's shutdown run it. What the clear below queues goes with
    // the set itself.
    m_deferred.Clear();
    // Windows and their content hold each other; closing breaks that up.
    Clear();
    // Observers outliving the manager find no manager to leave.
    m_clipboardObservers.Clear();
    ReleaseCursors();
    m_defaultSkin = nullptr;
    // Another manager may have become current since, and it has to stay current when this one
    // goes.
    if (g_current == this)
        g_current = nullptr;
}

CUIFormsManager* CUIFormsManager::GetCurrent()
{
    return g_current;
}

void CUIFormsManager::MakeCurrent()
{
    g_current = this;
}

void CUIFormsManager::Init()
{
    LoadSizingCursors();
    Ptr<CUIWindowSkin> skin(new CUIWindowSkin());
    skin->borderFactor = 1.0f;
    skin->transparency = ui_transparency.GetFloat();
    const String generic("generic");
    skin->lineHeight = m_drawing.fonts != nullptr ? m_drawing.fonts->GetLineHeight(generic) * 0.5f : 0.0f;
    skin->secondLineMetric = skin->lineHeight;
    skin->listMetric = 16.0f;
    skin->gap = 4.0f;
    skin->fonts[0] = generic;
    const uint32_t primary = ColourOfVar(ui_color_primary);
    const uint32_t readOnly = ColourOfVar(ui_color_primary_ro);
    const uint32_t inside = ColourOfVar(ui_color_window_inside);
    const uint32_t cursor = ColourOfVar(ui_color_cursor);
    // The selection's alpha, worked through: a cursor alpha of 255 gives int(256 * 0.5) = 128, and
    // the low 24 bits are kept. The variables are read once here, so changing one later does not
    // alter these copies.
    const std::pair<ESkinColourName, uint32_t> colours[] = {
        {ESkinColourName::Primary, primary},
        {ESkinColourName::ButtonBorder, primary},
        {ESkinColourName::PrimaryFocus, primary},
        {ESkinColourName::PrimaryRO, readOnly},
        {ESkinColourName::ButtonBorderRO, readOnly},
        {ESkinColourName::Focus, ColourOfVar(ui_color_focus)},
        {ESkinColourName::Cursor, cursor},
        // The selection is the cursor colour at about half its alpha.
        {ESkinColourName::Selection, uint32_t(int(float((cursor >> 24) + 1) * 0.5f)) << 24 | (cursor & 0x00FFFFFFu)},
        {ESkinColourName::WindowBorder, ColourOfVar(ui_color_window_border)},
        {ESkinColourName::WindowTop, ColourOfVar(ui_color_window_top)},
        {ESkinColourName::WindowInside, inside},
        {ESkinColourName::ButtonBackground, inside},
        {ESkinColourName::ComboBackground, inside},
        // The hint's box when no menu skin exists yet.
        {ESkinColourName::WindowHint, inside},
    };
    for (const auto& [name, value] : colours)
        skin->colours.Insert(SkinColourNames.Of(name))->value = value;
    // Set once the skin is filled in and before SetEnabled, so enabling from here finds skin and
    // cursors in place.
    m_defaultSkin = skin;
    if (ui_enabled.GetInt() != 0)
        SetEnabled(true);
}

void CUIFormsManager::SetEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    if (enabled)
        m_currentCursorHandle = win::GetCursor();
}

void CUIFormsManager::Clear()
{
    // Emptied before the windows close, so that their closing calls start with no active window
    // and an empty stack.
    m_shown.Clear();
    m_minimized.Clear();
    m_stack.Clear();
    m_active = nullptr;
    if (m_clipboardData)
        m_clipboardData->Clear();
    m_clipboardData = nullptr;
    ClearMenus();
    // Closing a window unregisters it and may hand the focus to an owner in
    // another window, so the windows are taken first.
    TDynArray<Ptr<CUIWindow>> windows;
    for (TMap<uint64_t, Ptr<CUIWindow>>::Iterator it(m_registered); !it.AtEnd(); it.Next())
        windows.PushBack(it->value);
    // The array's references keep each window alive even after closing takes it out of
    // m_registered. IsClosed is asked at each turn, since an earlier Detach may have closed this
    // window too.
    for (const Ptr<CUIWindow>& window : windows)
        if (!window->IsClosed())
            window->Detach();
    m_registered.Clear();
    // What the closing handed around does not outlive the clear.
    m_shown.Clear();
    m_minimized.Clear();
    m_stack.Clear();
    m_active = nullptr;
}

void CUIFormsManager::DestroyDeferred(const Ptr<CUIItem>& item)
{
    if (item)
        m_deferred.Insert(item);
}

uint32_t CUIFormsManager::DestroyDeferredItems()
{
    uint32_t drained = 0;
    // A pre-destroy hook may queue further elements; they are drained here
    // too, so nothing queued by the drain waits a frame.
    while (!m_deferred.Empty())
    {
        for (TSet<Ptr<CUIItem>>::Iterator it(m_deferred); !it.AtEnd(); it.Next())
        {
            // A copy, not a reference into the set: it keeps the element alive through Remove, and
            // the element may be destroyed when this copy goes at the end of the turn.
            const Ptr<CUIItem> item = *it;
            // Runs while the item is still in the set, so a hook that queues its own element again
            // adds nothing. Queued after Remove, it would be detached and counted a second time.
            item->Detach();
            m_deferred.Remove(item);
            ++drained;
        }
    }
    m_destroyedDeferred += drained;
    return drained;
}

bool CUIFormsManager::IsHighlightMode()
{
    return m_keyboardHighlight || m_input->IsPadConnected();
}

int32_t CUIFormsManager::GetMenuStackSize()
{
    // The menu stack has no neutral default to fall back on, so null is tested here.
    return m_services.menus != nullptr ? m_services.menus->GetMenuStackSize() : 0;
}

float CUIFormsManager::GetScreenHeight() const
{
    return m_drawing.lines != nullptr ? float(m_drawing.lines->GetRenderer().GetOutputHeight()) : 0.0f;
}

Vec4 CUIFormsManager::GetSafeRegion() const
{
    if (m_drawing.lines == nullptr)
        return Vec4();
    const int32_t* region = m_drawing.lines->GetRenderer().GetHudRegion();
    return Vec4{float(region[0]), float(region[1]), float(region[2]), float(region[3])};
}

float CUIFormsManager::MeasureUIText(const char16_t* text, const String& font)
{
    // Being static, this has no instance to ask, and both the current manager and its font manager
    // may be missing.
    CFontManager* fonts = g_current != nullptr ? g_current->m_drawing.fonts : nullptr;
    return fonts != nullptr ? fonts->MeasureTextW(text, font) : 0.0f;
}

float CUIFormsManager::GetUILineHeight(const String& font)
{
    // The full line height, while Init halves the same measure for the default skin: a font of 32
    // gives 32 here and 16 there.
    CFontManager* fonts = g_current != nullptr ? g_current->m_drawing.fonts : nullptr;
    return fonts != nullptr ? fonts->GetLineHeight(font) : 0.0f;
}

float CUIFormsManager::GetUICharWidth(const String& font)
{
    CFontManager* fonts = g_current != nullptr ? g_current->m_drawing.fonts : nullptr;
    return fonts != nullptr ? fonts->GetCharHeight(font) : 0.0f;
}
