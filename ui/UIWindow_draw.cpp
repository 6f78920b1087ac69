// A window's drawing: the frame (the skin's fills and border, or the
// animated frame's objects), the caption bar with its buttons and text, the
// content inside the frame with its echo copy, and the debug outline. The
// drawers' global alphas and clip are shared: Render leaves the alphas at 1
// and the clip at the content's (or none).
#include "ui/UIWindow.h"

#include "console/definitions/DebugVars.h"
#include "render/Renderer.h"
#include "render/draw/LineRender.h"
#include "resources/FontManager.h"
#include "ui/UIColors.h"
#include "ui/UIContainer.h"
#include "ui/UIFormsManager.h"
#include "ui/UIGeometry.h"
#include "ui/UINames.h"
#include "ui/UIWindowKept.h"
#include "ui/UIWindowSkin.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t kTextSnap = 1;
constexpr uint32_t kDebugOutline = 0xFFFF0000u;

// The names the drawing looks up every frame, interned once.
struct SDrawNames
{
    String primary{SkinColourNames.Of(ESkinColourName::Primary)};
    String windowTop{SkinColourNames.Of(ESkinColourName::WindowTop)};
    String windowBorder{SkinColourNames.Of(ESkinColourName::WindowBorder)};
    String windowInside{SkinColourNames.Of(ESkinColourName::WindowInside)};
    String comboBackground{SkinColourNames.Of(ESkinColourName::ComboBackground)};
    String separator{SkinStyleNames.Of(ESkinStyleName::WindowSeparator)};
    String createdSound{SkinSoundNames.Of(ESkinSoundName::WindowCreated)};
    // The animated frame's objects.
    String frameWindow{"window"};
    String frameBorder{"window_border"};
    String frameCaption{"window_caption"};
};
const SDrawNames& Names()
{
    static const SDrawNames names;
    return names;
}

// The integer rectangle from position to position + size (truncated), its
// corners ordered.
SLineClipRect IntegerRect(const Vec2& position, const Vec2& size)
{
    SLineClipRect rect;
    rect.left = int32_t(position.x);
    rect.top = int32_t(position.y);
    rect.right = int32_t(position.x + size.x);
    rect.bottom = int32_t(position.y + size.y);
    if (rect.right < rect.left)
        std::swap(rect.left, rect.right);
    if (rect.bottom < rect.top)
        std::swap(rect.top, rect.bottom);
    return rect;
}

// Both drawers' global alpha.
void SetGlobalAlpha(const SUIDrawing& drawing, float alpha)
{
    if (drawing.lines != nullptr)
        drawing.lines->alphaScale = alpha;
    if (drawing.fonts != nullptr)
        drawing.fonts->SetTextAlphaMultiplier(alpha);
}
} // namespace

bool CUIWindow::FindFrameObject(const String& name, SUIAnimatixObject& out) const
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    if (m_playId == -1 || forms == nullptr)
        return false;
    return forms->GetAnimatix().FindObject(m_playId, name, out);
}

float CUIWindow::ComputeFrameAlpha()
{
    if (m_frameName.IsEmpty())
        return 1.0f;
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    if (m_playId == -1 || forms == nullptr)
        return 0.0f;
    SUIAnimatixObject window;
    if (!FindFrameObject(Names().frameWindow, window) || !window.visible)
        return 1.0f;
    return window.alpha * forms->GetAnimatix().GetDrawAlpha(m_playId);
}

void CUIWindow::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    if (forms == nullptr)
    {
        CUIItem::Render(position, size, clip);
        return;
    }
    const SUIDrawing& drawing = forms->GetDrawing();
    const float screenHeight = forms->GetScreenHeight();
    IUIAnimatix& animatix = forms->GetAnimatix();

    // The animated frame places the window; without a play nothing shows.
    float alpha = 1.0f;
    const bool framed = !m_frameName.IsEmpty();
    if (framed)
    {
        if (m_playId == -1)
            return;
        animatix.SetOrder(m_playId, std::fabs(m_frameOrder));
        SUIAnimatixObject window;
        if (FindFrameObject(Names().frameWindow, window) && window.visible)
        {
            m_size = window.size;
            m_position = UIPointToScreen(window.centre, true, screenHeight) - window.size * 0.5f;
            alpha = window.alpha * animatix.GetDrawAlpha(m_playId);
        }
    }
    const Ptr<CUIWindowSkin> skin = CUIItem::GetSkin();
    if (m_windowSounds && !m_createdSoundPlayed)
    {
        m_createdSoundPlayed = true;
        if (skin)
            skin->PlaySound(Names().createdSound);
    }
    Measure();
    Arrange(m_size);
    m_frameAlpha = alpha;
    SetGlobalAlpha(drawing, alpha);
    CUIItem::Render(position, size, clip);
    CLineRender* lines = drawing.lines;
    if (!(m_size.x > 0.0f && m_size.y > 0.0f) || lines == nullptr || !skin)
    {
        SetGlobalAlpha(drawing, 1.0f);
        return;
    }
    const float x = m_position.x, y = m_position.y, w = m_size.x, h = m_size.y;
    auto screen = [screenHeight](float px, float py) { return UIPointToScreen(Vec2(px, py), true, screenHeight); };
    const SLineClipRect windowClip = IntegerRect(m_position, m_size);
    lines->SetClipRect(&windowClip);

    // An inactive window fades every colour by the skin's transparency.
    const bool active = IsActive();
    auto fade = [active, &skin](uint32_t colour) { return active ? colour : ScaleAlpha(colour, skin->transparency); };
    const SDrawNames& names = Names();
    const uint32_t primary = fade(skin->GetColor(names.primary));
    const uint32_t background = skin->GetColor(m_comboBackground ? names.comboBackground : names.windowInside);

    // The border: the frame's "window_border" object while it shows.
    Vec2 borderMin = m_position, borderMax = m_position + m_size;
    float borderAlpha = alpha;
    SUIAnimatixObject border;
    if (framed && FindFrameObject(Names().frameBorder, border) && border.visible)
    {
        borderMin = UIPointToScreen(border.centre, true, screenHeight) - border.size * 0.5f;
        borderMax = borderMin + border.size;
        borderAlpha = border.alpha * animatix.GetDrawAlpha(m_playId);
    }

    lines->SetClipRect(nullptr);
    if (HasStyle(UI_WINDOW_CAPTION) && !m_animatedCaption)
    {
        const float top = m_captionLineHeight + 2.0f * m_captionSpacing;
        lines->FillRect2D(fade(skin->GetColor(names.windowTop)), screen(x, y), screen(x + w, y + top), kUIDrawLayer);
    }
    lines->FillRect2D(fade(background), screen(x, y + m_captionHeight), screen(x + w, y + h),
                      kUIDrawLayer);
    if (HasStyle(UI_WINDOW_BORDER) && skin->drawBorder)
    {
        lines->alphaScale = borderAlpha;
        const uint32_t colour = fade(skin->GetColor(names.windowBorder));
        lines->DrawRect2D(colour, screen(borderMin.x, borderMin.y), screen(borderMax.x, borderMax.y), kUIDrawLayer);
        if (skin->echo)
        {
            const Vec2 offset = skin->echoOffset;
            lines->DrawRect2D(ScaleAlpha(colour, skin->echoAlphaFactor), screen(borderMin.x + offset.x, borderMin.y + offset.y),
                              screen(borderMax.x + offset.x, borderMax.y + offset.y), kUIDrawLayer);
        }
        lines->alphaScale = alpha;
    }
    lines->SetClipRect(&windowClip);

    if (HasStyle(UI_WINDOW_CAPTION))
    {
        if (m_animatedCaption)
            DrawAnimatedCaption(primary, skin, windowClip);
        else
            DrawSkinCaption(x, y, w, primary, skin);
    }

    if (m_content)
    {
        const float factor = skin->borderFactor;
        const Vec2 contentPosition(x + m_margin, y + factor * m_margin + m_captionHeight);
        const Vec2 contentSize(w - 2.0f * m_margin, h - ((factor + 1.0f) * m_margin + m_captionHeight));
        DrawContent(contentPosition, contentSize, IntegerRect(contentPosition, contentSize), alpha, skin);
    }
    SetGlobalAlpha(drawing, 1.0f);
    if (d_ui_forms.GetInt() != 0)
    {
        lines->SetClipRect(nullptr);
        lines->DrawRect2D(kDebugOutline, screen(x, y), screen(x + w, y + h), kUIDrawLayer);
    }
}

bool CUIWindow::DrawContentEcho(uint32_t mark, const Vec2& contentPosition, const Vec2& contentSize,
                                const SLineClipRect& contentClip, float alpha, const Ptr<CUIWindowSkin>& skin)
{
    const SUIDrawing& drawing = CUIFormsManager::GetCurrent()->GetDrawing();
    CLineRender* lines = drawing.lines;
    // The content's records again, moved by the offset rounded to whole
    // pixels: the shapes and clips stand at whole pixels (snapped,
    // truncated), and a second drawing at the offset would move each of
    // them by the whole pixels below or above it, as its own place falls.
    // The controls see one drawing a frame, so their animations keep their
    // own pace and both copies show the same state.
    const Vec2 offset = skin->echoOffset;
    const Vec2 pixels = EchoPixels(offset);
    const float pixelsX = pixels.x, pixelsY = pixels.y;
    if (std::fabs(pixelsX) < 65536.0f && std::fabs(pixelsY) < 65536.0f)
    {
        SLineRecordCopy echo;
        // The drawer's y runs up the screen, the UI's and the clip's down.
        echo.offset = Vec2(pixelsX, -pixelsY);
        echo.clipOffset[0] = int32_t(pixelsX);
        echo.clipOffset[1] = int32_t(pixelsY);
        echo.alpha = skin->echoAlphaFactor;
        if (lines->CopyRecordsBeneath(mark, echo))
            return true;
    }
    // Records of another drawer (the UI draws through the drawer and its
    // text target alone) or an offset beyond the screen: drawn again at the
    // offset under the content's clip moved and grown by a pixel, then put
    // beneath.
    const uint32_t echoMark = lines->MarkRecords();
    SetGlobalAlpha(drawing, alpha * skin->echoAlphaFactor);
    const Vec4 echoClip{float(contentClip.left) + offset.x, float(contentClip.top) + offset.y,
                        float(contentClip.right) + offset.x + 1.0f, float(contentClip.bottom) + offset.y + 1.0f};
    m_content->Render(contentPosition + offset, contentSize, echoClip);
    SetGlobalAlpha(drawing, alpha);
    lines->MoveRecordsBefore(mark, echoMark);
    return false;
}

void CUIWindow::DrawText(const Vec2& drawerPoint, uint32_t colour, const Ptr<CUIWindowSkin>& skin)
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    CFontManager* fonts = forms != nullptr ? forms->GetDrawing().fonts : nullptr;
    if (fonts == nullptr)
        return;
    CLineRender* lines = forms->GetDrawing().lines;
    const Vec2 echoPoint = drawerPoint + skin->echoOffset;
    // The last frame's records while nothing they were made from changed
    // (the snapped text stands at the whole pixels below its point).
    SCaptionDrawKey key;
    key.pixels = Vec2(std::floor(drawerPoint.x), std::floor(drawerPoint.y));
    key.echo = skin->echo;
    key.echoPixels = Vec2(std::floor(echoPoint.x), std::floor(echoPoint.y));
    key.colour = colour;
    key.echoAlphaFactor = skin->echoAlphaFactor;
    key.textAlpha = fonts->GetTextAlphaMultiplier();
    key.fontGeneration = fonts->GetGeneration();
    key.screenHeight = forms->GetScreenHeight();
    if (lines != nullptr)
    {
        key.linesAlpha = lines->alphaScale;
        key.clipEnabled = lines->IsClipEnabled();
        key.clip = lines->GetClipRect();
        key.outputWidth = lines->GetRenderer().GetOutputWidth();
        key.outputHeight = lines->GetRenderer().GetOutputHeight();
        SKeptCaption* kept = m_keptCaption.get();
        if (kept != nullptr && kept->records.IsKept() && kept->key == key && kept->caption == m_displayedCaption &&
            kept->font == m_captionFont && lines->GiveKeptRecords(kept->records))
            return;
    }
    const uint32_t mark = lines != nullptr ? lines->MarkRecords() : 0;
    if (skin->echo)
        fonts->DrawTextW(echoPoint, ScaleAlpha(colour, skin->echoAlphaFactor), m_displayedCaption.GetText(),
                         m_captionFont, kTextSnap, kUIDrawLayer);
    fonts->DrawTextW(drawerPoint, colour, m_displayedCaption.GetText(), m_captionFont, kTextSnap, kUIDrawLayer);
    if (lines == nullptr)
        return;
    if (!m_keptCaption)
        m_keptCaption = std::make_unique<SKeptCaption>();
    SKeptCaption& kept = *m_keptCaption;
    kept.key = key;
    kept.caption = m_displayedCaption;
    kept.font = m_captionFont;
    if (!lines->KeepRecords(mark, kept.records))
        kept.records.Forget();
}

void CUIWindow::DrawSkinCaption(float x, float y, float w, uint32_t primary, const Ptr<CUIWindowSkin>& skin)
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    CLineRender* lines = forms->GetDrawing().lines;
    const float screenHeight = forms->GetScreenHeight();
    auto screen = [screenHeight](float px, float py) { return UIPointToScreen(Vec2(px, py), true, screenHeight); };
    float right = w;
    const float inset = m_buttonSize;
    const float extent = m_captionHeight - inset;
    if (HasStyle(UI_WINDOW_CLOSE_BUTTON))
    {
        const float left = x + right - extent, far = x + right - inset;
        lines->DrawRect2D(primary, screen(left, y + inset), screen(far, y + extent), kUIDrawLayer);
        lines->DrawLine2D(primary, screen(left, y + inset), screen(far, y + extent), kUIDrawLayer);
        lines->DrawLine2D(primary, screen(left, y + extent), screen(far, y + inset), kUIDrawLayer);
        right -= extent;
    }
    if (HasStyle(UI_WINDOW_MINIMIZE_BUTTON))
    {
        const float left = x + right - extent, far = x + right - inset;
        lines->DrawRect2D(primary, screen(left, y + inset), screen(far, y + extent), kUIDrawLayer);
        lines->DrawLine2D(primary, screen(left + 3.0f, y + extent - 3.0f), screen(far - 4.0f, y + extent - 3.0f),
                          kUIDrawLayer);
        right -= extent;
    }
    const Vec2 text = skin->captionAlignment == 2
                          ? Vec2(x + (right - m_displayedCaptionWidth) * 0.5f, y + m_captionSpacing)
                          : Vec2(x + m_margin, y + m_captionSpacing);
    const float line = m_captionLineHeight;
    // The window's own style override may name a style the skin has.
    const String& separator = Names().separator;
    if (!m_styleOverride.IsEmpty() || skin->HasStyle(separator))
        DrawStyle(separator, Vec2(x + m_margin, text.y + line), Vec2(w - 2.0f * m_margin, m_generalLineHeight),
                  primary);
    DrawText(screen(text.x, text.y + line * skin->captionTextShift), primary, skin);
}

void CUIWindow::DrawAnimatedCaption(uint32_t primary, const Ptr<CUIWindowSkin>& skin, const SLineClipRect& windowClip)
{
    SUIAnimatixObject caption;
    if (!FindFrameObject(Names().frameCaption, caption) || !caption.visible)
        return;
    CLineRender* lines = CUIFormsManager::GetCurrent()->GetDrawing().lines;
    const float line = m_captionLineHeight;
    const float width = m_displayedCaptionWidth;
    // The object's centre is in drawer coordinates already.
    const Vec2 text(caption.centre.x - width * 0.5f, caption.centre.y + line * 0.5f + line * skin->captionTextShift);
    lines->SetClipRect(nullptr);
    DrawText(text, primary, skin);
    lines->SetClipRect(&windowClip);
}
