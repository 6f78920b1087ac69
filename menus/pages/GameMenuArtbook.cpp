/*
 * Collects the artbook pictures the profile may see and draws one of them across the screen area,
 * with a counter and a row of buttons. The constructor fixes the sorted list, and the buttons then
 * only change m_requested. Each Render calls UpdatePictures, which loads the requested picture and
 * swaps it in when it is ready. Picture handles move from m_pending to m_current to m_previous,
 * and each must be released once. Render derives the fades from the time of the last swap.
 */
#include "menus/pages/GameMenuArtbook.h"

#include "core/StringOps.h"
#include "filesystem/FileSystem.h"
#include "filesystem/Path.h"
#include "menus/ExtrasServices.h"
#include "menus/GameMenuManager.h"
#include "menus/pages/FrontEndPageBuilders.h"
#include "menus/pages/PageScripts.h"
#include "render/draw/LineRender.h"
#include "resources/FontManager.h"
#include "ui/UIContainerOrder.h"
#include "ui/UIFormsManager.h"
#include "ui/UIGeometry.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlButton.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// The leading characters of a file name before its unlock number.
constexpr int32_t kUnlockNumberOffset = 14;
constexpr int32_t kArtbookButtonRowAlignment = 4100;
// The buttons are at least this many line heights wide.
constexpr int32_t kButtonMinWidth = 6;
// The style bit the artbook's window goes without.
constexpr int32_t kClearedStyle = 0x20;
constexpr int kLoadingTextFlags = 2;
constexpr int kCounterTextFlags = 1;
// The alpha byte is zero because WithAlpha supplies it for each drawing.
constexpr uint32_t kWhite = 0x00FFFFFFu;

uint32_t WithAlpha(uint32_t rgb, float alpha)
{
    // The clamp keeps the result inside one byte, and the added half rounds to nearest: an alpha
    // of 0.5 gives 128.
    const float value = std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f;
    return (rgb & 0x00FFFFFFu) | (uint32_t(value) << 24);
}
} // namespace

int32_t CGameMenuArtbook::ReadUnlockLevel(const String& fileName)
{
    const char* text = fileName.GetText();
    if (fileName.Length() <= kUnlockNumberOffset)
        return 0;
    int64_t value = 0;
    // Clamping after each digit keeps the value small enough that the next multiplication cannot
    // overflow 64 bits. The string's terminator is no digit, so it ends the loop too.
    for (const char* c = text + kUnlockNumberOffset; *c >= '0' && *c <= '9'; ++c)
        value = std::min<int64_t>(value * 10 + (*c - '0'), INT32_MAX);
    return int32_t(value);
}

int32_t CGameMenuArtbook::UnlockedPercentage(int32_t kept, int32_t found)
{
    if (found <= 0)
        return 0;
    // Rounding up means one kept picture never shows as 0 percent: 1 of 3 gives 34.
    return int32_t(std::ceil(double(kept) * 100.0 / double(found)));
}

// Works in a single pass, so inserted digits are never taken for placeholders. "%1 / %2" with 3
// and 12 gives "3 / 12"; a lone percent sign or "%4" is copied unchanged.
UniString CGameMenuArtbook::FormatCounter(const UniString& pattern, int32_t first, int32_t second, int32_t third)
{
    const int32_t values[3] = {first, second, third};
    std::u16string out;
    const char16_t* text = pattern.GetText();
    const int32_t length = pattern.Length();
    for (int32_t i = 0; i < length; ++i)
    {
        if (text[i] == u'%' && i + 1 < length && text[i + 1] >= u'1' && text[i + 1] <= u'3')
        {
            for (const char c : std::to_string(values[text[i + 1] - u'1']))
                out.push_back(char16_t(c));
            ++i;
            continue;
        }
        out.push_back(text[i]);
    }
    return UniString(out.c_str(), int32_t(out.size()));
}

CGameMenuArtbook::CGameMenuArtbook(CGameMenuManager& manager) : CGameMenu(manager, UniString(), SEPARATOR_NONE)
{
    SetFrameBackground("dn\\menu\\window_3x2");
    TDynArray<String> found;
    // Without a file system the list stays empty, which the rest of the page handles.
    if (CFileSystem* files = GetFileSystem())
        files->FindFiles(files->GetDataFolder() + kFolder, String("*.jpgimage"), found, false);
    for (const String& path : found)
    {
        const String name = ExtractFileName(path);
        const int32_t level = ReadUnlockLevel(name);
        // Levels count from 1 in file names but from 0 in the script call, so a picture numbered 5
        // asks for the points of level 4.
        if (level == 0 || CallWorldProfile("LevelPoints", int64_t(level) - 1).ToInteger() > 0)
            m_images.PushBack(name);
    }
    m_percentage = UnlockedPercentage(int32_t(m_images.Count()), int32_t(found.Count()));
    // The guard also keeps the first element from being addressed in an empty list.
    if (m_images.Count() > 1)
        SortStrings(&m_images[0], &m_images[0] + m_images.Count());
    SetStyleFlags(GetStyleFlags() & ~kClearedStyle);

    Ptr<CUIContainerOrder> row(new CUIContainerOrder(false, -1.0f, -1));
    AddControlItem(Ptr<CUIItem>(row.Get()), kArtbookButtonRowAlignment, false, UniString());
    auto makeButton = [&](const char* caption) {
        Ptr<CUIControlButton> button(new CUIControlButton(manager.Translate(caption)));
        button->minWidth = kButtonMinWidth;
        button->minimumIsPreferred = true;
        button->AddObserver(this);
        return button;
    };
    m_back = makeButton("UI_label_back");
    m_previousButton = makeButton("UI_info_image_prev");
    m_nextButton = makeButton("UI_info_image_next");
    for (const Ptr<CUIControlButton>& button : {m_back, m_previousButton, m_nextButton})
        row->Append(Ptr<CUIItem>(button.Get()), UniString(), -1, true);
    m_shownTime = manager.GetServices().application->GetRealTime();
    // The page opens itself at the end of its construction, once the row exists, and only then
    // takes the focus.
    Open();
    m_back->GrabFocus();
}

CGameMenuArtbook::~CGameMenuArtbook()
{
    Release(m_current);
    Release(m_previous);
    Release(m_pending);
}

// Zeroing the caller's handle makes a second release of the same member do nothing.
void CGameMenuArtbook::Release(uint32_t& picture)
{
    if (picture != 0)
        GetManager().GetServices().extras->ReleasePicture(picture);
    picture = 0;
}

void CGameMenuArtbook::Page(int32_t step)
{
    const int32_t count = int32_t(m_images.Count());
    if (count == 0)
        return;
    // Adding the count first keeps the sum from going negative: with 5 pictures, stepping back
    // from 0 gives 4. Nothing is loaded here; the next frame picks up the change.
    m_requested = (m_requested + count + step) % count;
}

void CGameMenuArtbook::OnValueChanged(const Ptr<CUIControl>& control)
{
    const CUIControl* item = control.Get();
    if (item == m_previousButton.Get())
        Page(-1);
    else if (item == m_nextButton.Get())
        Page(1);
    else if (item == m_back.Get())
        GoBack();
    CGameMenu::OnValueChanged(control);
}

void CGameMenuArtbook::OnKey(const Ptr<CUIControl>& control, int32_t key, bool down)
{
    if (!down || !m_padPaging || control.Get() != m_padPaging.Get())
        return;
    if (key == 185 || key == 186 || key == 188)
        Page(-1);
    else if (key == 182 || key == 187 || key == 189)
        Page(1);
}

bool CGameMenuArtbook::UpdatePictures(float now)
{
    // Paging back to the shown picture keeps a pending one held, so asking for that one again
    // needs no new request.
    if (m_images.Count() == 0 || m_requested == m_shown)
        return false;
    IGameMenuExtras& extras = *GetManager().GetServices().extras;
    // The player has paged on before this picture was swapped in, so its handle is given up for
    // the new request.
    if (m_pending != 0 && m_pendingIndex != m_requested)
        Release(m_pending);
    if (m_pending == 0)
    {
        m_pending = extras.RequestPicture(m_images[uint32_t(m_requested)]);
        m_pendingIndex = m_requested;
    }
    // A request that returned 0 also counts as loading and is repeated on the next frame.
    if (m_pending == 0 || !extras.IsPictureReady(m_pending))
        return true;
    // The shown picture fades out while the new one fades in.
    Release(m_previous);
    // The handle changes owner here without being released; m_current is overwritten just below.
    m_previous = m_shown >= 0 ? m_current : 0;
    if (m_shown < 0)
        Release(m_current);
    m_current = m_pending;
    m_pending = 0;
    m_shown = m_requested;
    // The fade-in is measured from this moment.
    m_shownTime = now;
    return false;
}

void CGameMenuArtbook::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    const SGameMenuServices& services = GetManager().GetServices();
    IGameMenuApplication& application = *services.application;
    IGameMenuExtras& extras = *services.extras;
    const float now = application.GetRealTime();
    const float dt = application.GetRealDelta();
    const bool loading = UpdatePictures(now);

    // The screen area: where the game picture lies in the window.
    Vec4 area = extras.GetScreenArea();
    // An empty screen area falls back to the whole viewport.
    if (area.z <= 0.0f || area.w <= 0.0f)
        area = Vec4(0.0f, 0.0f, application.GetViewportWidth(), application.GetViewportHeight());
    const Vec2 areaMin(area.x, area.y);
    const Vec2 areaMax(area.x + area.z, area.y + area.w);

    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    const float screenHeight = forms != nullptr ? forms->GetScreenHeight() : area.w;
    auto screen = [screenHeight](const Vec2& point) { return UIPointToScreen(point, false, screenHeight); };
    const float a = ComputeFrameAlpha();
    const float sinceShown = now - m_shownTime;

    // After 0.2 seconds the new picture has reached its full opacity, so the old one is no longer
    // needed.
    if (m_previous != 0 && sinceShown >= 1.0f / kFadeRate)
        Release(m_previous);
    if (m_previous != 0)
        extras.DrawPicture(m_previous, WithAlpha(kWhite, a), screen(areaMin), screen(areaMax));
    // Drawn after the old picture to lie on top of it; 0.1 seconds after the swap it is at half
    // the frame's opacity.
    if (m_current != 0)
        extras.DrawPicture(m_current, WithAlpha(kWhite, a * std::clamp(sinceShown * kFadeRate, 0.0f, 1.0f)),
                           screen(areaMin), screen(areaMax));
    // The loading text gains or loses opacity at the same rate, so a quick load shows it only
    // faintly.
    m_loadingOpacity = std::clamp(m_loadingOpacity + (loading ? kFadeRate : -kFadeRate) * dt, 0.0f, 1.0f);

    const int32_t count = int32_t(m_images.Count());
    // The shown index starts at -1, so the counter reads 0 until the first picture is in.
    m_counterText = FormatCounter(GetManager().Translate("UI_info_image_page"), count > 0 ? m_shown + 1 : 0, count,
                                  m_percentage);

    const Ptr<CUIWindowSkin>& skin = GetManager().GetSkin();
    const String font = skin ? skin->fonts[0] : String();
    const float p = skin ? skin->secondLineMetric + skin->gap : 0.0f;
    const SUIDrawing* drawing = forms != nullptr ? &forms->GetDrawing() : nullptr;
    CFontManager* fonts = drawing != nullptr ? drawing->fonts : nullptr;
    CLineRender* lines = drawing != nullptr ? drawing->lines : nullptr;
    const uint32_t box = WithAlpha(0, a * float(kBoxAlpha) / 255.0f);

    if (fonts != nullptr && m_loadingOpacity > 0.0000001f)
    {
        const UniString text = GetManager().Translate("UI_info_loading_please_wait");
        fonts->DrawTextW(screen(Vec2(area.x + area.z * 0.5f, area.y + p + kMargin)),
                         WithAlpha(kWhite, a * m_loadingOpacity), text.GetText(), font, kLoadingTextFlags,
                         int(kUIDrawLayer));
    }
    if (fonts != nullptr && lines != nullptr)
    {
        const float width = fonts->MeasureTextW(m_counterText.GetText(), font) + 2.0f * p;
        const float height = fonts->GetLineHeight(font) + 2.0f * p;
        // Measured up from the area's lower edge: with an area from 0 to 1080 and a box 40 high,
        // the box starts at 1030.
        const Vec2 boxMin(areaMin.x + kMargin, areaMax.y - kMargin - height);
        lines->FillRect2D(box, screen(boxMin), screen(boxMin + Vec2(width, height)), kUIDrawLayer);
        fonts->DrawTextW(screen(boxMin + Vec2(p, p)), WithAlpha(kWhite, a), m_counterText.GetText(), font,
                         kCounterTextFlags, int(kUIDrawLayer));
    }

    // The button row sits in the bottom-right corner on a box of its size.
    const Vec2 windowSize = GetSize();
    // Repeated each frame so that the row follows changes of the area or of its own size; it must
    // come before the box and the base drawing, which use the position.
    SetPosition(areaMax - Vec2(kMargin, kMargin) - windowSize);
    if (lines != nullptr)
        lines->FillRect2D(box, screen(GetPosition()), screen(GetPosition() + windowSize), kUIDrawLayer);
    // The base draws last, so the buttons appear over their box and the pictures.
    CGameMenu::Render(position, size, clip);
}

// Constructing is enough, as the constructor opens the page; the name and the argument are
// ignored.
Ptr<CUIWindow> BuildGameMenuArtbook(CGameMenuManager& manager, const String&, int32_t)
{
    return Ptr<CUIWindow>(new CGameMenuArtbook(manager));
}
