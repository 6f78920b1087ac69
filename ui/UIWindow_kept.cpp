// A window's kept drawing: the content's draw records kept after each draw
// and given again, in place of a draw, while nothing they were made from
// changed; the echo is copied from them every frame either way. What they were made from is three things:
// the window's own part (SContentDrawKey, compared whole each frame), the
// state every element keeps behind its setters (CUIItem::MarkDrawChanged
// sets m_contentChanged), and what each drawn element's draw reads beyond
// that (CUIItem::HoldsLastDraw, asked of every element the draw noted).
#include "ui/UIWindow.h"
#include "ui/UIWindowKept.h"

#include "console/definitions/DebugVars.h"
#include "render/Renderer.h"
#include "resources/FontManager.h"
#include "ui/UIContainer.h"
#include "ui/UIFormsManager.h"
#include "ui/UIWindowSkin.h"

#include <cmath>

Vec2 EchoPixels(const Vec2& offset)
{
    return Vec2(std::floor(offset.x + 0.5f), std::floor(offset.y + 0.5f));
}

bool CUIWindow::GiveKeptContent(const SContentDrawKey& key, const Ptr<CUIWindowSkin>& skin, bool& echoGiven)
{
    echoGiven = false;
    if (!m_kept || !m_kept->records.IsKept() || m_contentChanged || !(key == m_kept->key))
        return false;
    for (CUIItem* item : m_kept->noted)
        if (!item->HoldsLastDraw())
            return false;
    CLineRender* lines = CUIFormsManager::GetCurrent()->GetDrawing().lines;
    // With the echo where the kept copy lies, the records with their copy.
    SKeptContent& kept = *m_kept;
    echoGiven = skin->echo && kept.withEcho.IsKept() && kept.echoPixels == EchoPixels(skin->echoOffset) &&
                lines->GiveKeptRecords(kept.withEcho);
    if (!echoGiven && !lines->GiveKeptRecords(kept.records))
        return false;
    for (CUIItem* item : kept.noted)
        item->LastDrawGivenAgain();
    return true;
}

void CUIWindow::DrawContent(const Vec2& contentPosition, const Vec2& contentSize, const SLineClipRect& contentClip,
                            float alpha, const Ptr<CUIWindowSkin>& skin)
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    CLineRender* lines = forms->GetDrawing().lines;
    SContentDrawKey key;
    key.position = contentPosition;
    key.size = contentSize;
    key.clip = contentClip;
    key.alpha = alpha;
    key.active = IsActive();
    key.highlight = forms->IsHighlightMode();
    key.skin = skin.Get();
    key.skinDigest = skin->DrawDigest();
    key.screenHeight = forms->GetScreenHeight();
    key.outputWidth = lines->GetRenderer().GetOutputWidth();
    key.outputHeight = lines->GetRenderer().GetOutputHeight();
    key.pointer = forms->GetInput().GetMousePosition();
    key.layoutCounter = m_layoutCounter;
    key.chainEpoch = GetChainEpoch();
    key.debugForms = d_ui_forms.GetInt();
    const CFontManager* fonts = forms->GetDrawing().fonts;
    key.fontGeneration = fonts != nullptr ? fonts->GetGeneration() : 0;

    // The echo is made anew every frame from the content's records, given
    // or drawn: its offset moves by fractions of a pixel nearly every frame
    // (the menus' skin jitters it), and a copy costs far less than a draw.
    const uint32_t mark = lines->MarkRecords();
    bool echoGiven = false;
    m_gaveKeptContent = GiveKeptContent(key, skin, echoGiven);
    forms->CountContentDrawn(m_gaveKeptContent);
    if (m_gaveKeptContent)
    {
        if (!echoGiven && skin->echo)
            DrawEchoAndKeep(mark, contentPosition, contentSize, contentClip, alpha, skin);
        return;
    }

    if (!m_kept)
        m_kept = std::make_unique<SKeptContent>();
    SKeptContent& kept = *m_kept;
    kept.records.Forget();
    kept.withEcho.Forget();
    kept.noted.Clear();
    // Changes the draw itself makes (a bound value read, a layout asked
    // again) count for the next frame.
    m_contentChanged = false;
    CUIFormsManager::SContentRecording recording{&kept.noted, false};
    CUIFormsManager::SContentRecording* const outer = forms->SwapRecording(&recording);
    if (outer != nullptr)
        outer->nested = true;

    const Vec4 clip{float(contentClip.left), float(contentClip.top), float(contentClip.right),
                    float(contentClip.bottom)};
    m_content->Render(contentPosition, contentSize, clip);
    forms->SwapRecording(outer);
    // A window drawn inside this content would have its records kept twice.
    if (recording.nested)
        m_contentChanged = true;
    KeepContent(mark, key);
    if (skin->echo)
        DrawEchoAndKeep(mark, contentPosition, contentSize, contentClip, alpha, skin);
}

void CUIWindow::DrawEchoAndKeep(uint32_t mark, const Vec2& contentPosition, const Vec2& contentSize,
                                const SLineClipRect& contentClip, float alpha, const Ptr<CUIWindowSkin>& skin)
{
    const bool copied = DrawContentEcho(mark, contentPosition, contentSize, contentClip, alpha, skin);
    // The content with its copy, kept for the frames whose echo lies at
    // the same whole pixels (a copy drawn again, not copied, lies at the
    // offset's fractions and is not kept).
    SKeptContent& kept = *m_kept;
    kept.withEcho.Forget();
    if (!copied || !kept.records.IsKept())
        return;
    if (CUIFormsManager::GetCurrent()->GetDrawing().lines->KeepRecords(mark, kept.withEcho))
        kept.echoPixels = EchoPixels(skin->echoOffset);
}

void CUIWindow::KeepContent(uint32_t mark, const SContentDrawKey& key)
{
    SKeptContent& kept = *m_kept;
    // Kept only when the next frame may give it: a content whose elements
    // already say their draw will not hold (an animation under way) would
    // pay for the copy every frame.
    bool keep = !m_contentChanged;
    for (uint32_t i = 0; keep && i < kept.noted.Count(); ++i)
        keep = kept.noted[i]->HoldsLastDraw();
    kept.key = key;
    if (!keep || !CUIFormsManager::GetCurrent()->GetDrawing().lines->KeepRecords(mark, kept.records))
        kept.noted.Clear();
}
