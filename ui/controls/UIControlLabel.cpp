// The label's construction, setters, pictures, text layout and measuring.
#include "ui/controls/UIControlLabel.h"

#include "resources/TextureRes.h"
#include "ui/UIFormsManager.h"
#include "ui/UIItemObserver.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UITextureLoad.h"

#include <algorithm>

namespace
{
// The part of a name after its last slash or backslash.
String FileNamePart(const String& name)
{
    const char* text = name.GetText();
    const char* start = text;
    // Both separators count, also mixed: "ui/icons\lock.dds" gives "lock.dds", and a name that
    // ends in a separator gives an empty one.
    for (const char* c = text; *c != 0; ++c)
        if (*c == '/' || *c == '\\')
            start = c + 1;
    return start == text ? name : String(start);
}

// The first count characters of a line (the whole line when shorter).
UniString LinePrefix(const UniString& line, int32_t count)
{
    // A negative count gives an empty line.
    return line.Length() <= count ? line : UniString(line.GetText(), count < 0 ? 0 : count);
}
} // namespace

// The width is settled first and the height second, each step keeping the aspect. A 400 by 200
// picture in a maximum of 100 by 40 becomes 100 by 50, then 80 by 40.
Vec2 FitPictureSize(const Vec2& picture, const Vec2& maximum, bool fitToWidth)
{
    // Written as a negated test so that a NaN size also ends here, before the division by the
    // height.
    if (!(picture.x > 0.0f && picture.y > 0.0f))
        return Vec2();
    const float aspect = picture.x / picture.y;
    Vec2 size = picture;
    // With fitToWidth a small picture grows as well: 50 by 25 becomes 100 by 50 for a maximum
    // width of 100. The height step may still make it narrower than the maximum.
    if (picture.x > maximum.x || fitToWidth)
        size = Vec2(maximum.x, maximum.x / aspect);
    if (size.y > maximum.y)
        size = Vec2(maximum.y * aspect, maximum.y);
    return size;
}

CUIControlLabel::CUIControlLabel(const UniString& text, const String& imageName, const Vec2& maxImage,
                                 uint32_t imageTint, const String& atlasName)
    : CUIControl(CONTROL_VALUE_TEXT)
{
    // The defaults have to come before the arguments, since InitDefaults would overwrite the
    // maximum size.
    InitDefaults();
    maxImageSize = maxImage;
    imageColour = imageTint;
    SetBoundText(text);
    // The atlas is set before the name so that the first load can look there. The other order
    // would load a file first and then replace it.
    SetAtlas(atlasName);
    SetImageName(imageName, 0);
}

CUIControlLabel::CUIControlLabel(const UniString& text, uint32_t colour, uint32_t align, int32_t characters,
                                 bool relayout)
    : CUIControl(CONTROL_VALUE_TEXT)
{
    InitDefaults();
    textColour = colour;
    ownTextColour = true;
    alignment = align;
    widthInCharacters = characters;
    // The settings start with an image colour of 0, so this constructor sets white for a picture
    // that is given later.
    imageColour = 0xFFFFFFFFu;
    // Every caller asks for the relayout; the label starts with it in any
    // case.
    static_cast<void>(relayout);
    relayoutOnValueChange = true;
    SetBoundText(text);
}

CUIControlLabel::CUIControlLabel(CTextureRes* texture, int32_t, const Vec2& maxImage) : CUIControl(CONTROL_VALUE_TEXT)
{
    InitDefaults();
    maxImageSize = maxImage;
    // A null texture leaves slot 0 empty, and Measure then treats the label as text.
    if (texture != nullptr)
        m_images[0].SetHalfTexelInset(texture);
}

CUIControlLabel::~CUIControlLabel()
{
    ReleaseImages();
}

void CUIControlLabel::InitDefaults()
{
    alignment = 1;
    widthInCharacters = -1;
    maxImageSize = Vec2(99999.0f, 99999.0f);
    relayoutOnValueChange = true;
}

void CUIControlLabel::Detach()
{
    CUIControl::Detach();
    ReleaseImages();
    // An empty name only stops the running animation and starts nothing. The destructor does not
    // do this, so the animation depends on Detach having run.
    PlayAnimation(String(), 0.0f, 0, false);
}

void CUIControlLabel::ReleaseImages()
{
    for (CTextureRect& slot : m_images)
    {
        if (slot.texture != nullptr && !slot.notOwned)
            slot.texture->Release();
        // The emptied slot lets the destructor run this again after Detach without a second
        // release of the same texture.
        slot = CTextureRect();
    }
}

void CUIControlLabel::SetAtlas(const String& name)
{
    if (name.IsEmpty())
        return;
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    // Without a forms manager the atlas becomes null, and LoadImages goes to the files instead.
    m_atlas = forms != nullptr ? forms->GetAnimatix().GetAtlas(name) : Ptr<IUIAtlas>();
    // LoadImages returns at once unless this flag is set, so each setter raises it before the
    // call.
    m_imagesChanged = true;
    MarkDrawChanged();
    LoadImages();
}

void CUIControlLabel::SetImageName(const String& name, int32_t slot)
{
    if (slot < 0 || slot > 1 || name == m_imageNames[slot])
        return;
    m_imageNames[slot] = name;
    m_imagesChanged = true;
    MarkDrawChanged();
    LoadImages();
}

void CUIControlLabel::SetImageTexture(CTextureRes* texture, int32_t slot)
{
    if (slot < 0 || slot > 1)
        return;
    MarkDrawChanged();
    // The slot's name stays as it was, so the next LoadImages, even one caused by the other slot,
    // gives this texture back and fills the slot by name.
    CTextureRect& image = m_images[slot];
    // Pages set pictures again and again: the slot's previous texture goes
    // back, as LoadImages gives it back.
    if (image.texture != nullptr && !image.notOwned)
        image.texture->Release();
    // If the caller passes the texture already shown, its new reference replaces the one just
    // released, so the caller must really bring one for each call.
    image = CTextureRect();
    if (texture != nullptr)
        image.SetHalfTexelInset(texture);
}

void CUIControlLabel::LoadImages()
{
    if (!m_imagesChanged)
        return;
    m_imagesChanged = false;
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        CTextureRect& image = m_images[slot];
        // Both slots are reloaded even when only one name changed, so both give back what they own
        // first.
        if (image.texture != nullptr && !image.notOwned)
        {
            image.texture->Release();
            image = CTextureRect();
        }
        const String& name = m_imageNames[slot];
        if (name.IsEmpty())
            continue;
        if (m_atlas)
        {
            CTextureRect entry;
            // The atlas is searched with the full name, while the file load below uses only the
            // part after the last separator.
            if (m_atlas->FindEntry(name, entry))
            {
                // The atlas keeps its texture. Without this mark the label would release a
                // reference it never took.
                entry.notOwned = true;
                image = entry;
                continue;
            }
            // A name the atlas does not know empties the slot and falls through to the file load.
            image = CTextureRect();
        }
        else if (image.texture != nullptr)
            continue;
        // A failed load leaves the slot empty, and the label is laid out again all the same.
        if (CTextureRes* texture = LoadUITexture(FileNamePart(name)))
            image.SetHalfTexelInset(texture);
    }
    InvalidateLayout();
}

void CUIControlLabel::SetSuffix(const UniString& suffix)
{
    if (suffix == m_suffix)
        return;
    m_suffix = suffix;
    InvalidateLayout();
}

void CUIControlLabel::SetFontName(const String& font)
{
    if (font == m_fontName)
        return;
    m_fontName = font;
    InvalidateLayout();
}

template <typename T>
void CUIControlLabel::ChangeLayoutSetting(T& setting, const T& value)
{
    // Comparing first spares the ancestors a new layout when an owner sets the same value on every
    // frame.
    if (setting == value)
        return;
    setting = value;
    InvalidateLayout();
}

void CUIControlLabel::SetMaxSize(float width, float height)
{
    ChangeLayoutSetting(maxImageSize, Vec2(width, height));
}

void CUIControlLabel::SetFixedWidth(float width)
{
    ChangeLayoutSetting(fixedTextWidth, width);
}

void CUIControlLabel::SetKeepMeasuredWidth(bool on)
{
    ChangeLayoutSetting(minimumWidthIsPreferred, on);
}

void CUIControlLabel::SetSecondMeasureSwitch(bool on)
{
    ChangeLayoutSetting(maximumWidthIsPreferred, on);
}

void CUIControlLabel::SetMargin(float value)
{
    margin = value;
    // Without this flag the next Measure would replace the value with the skin's margin.
    ownMargin = true;
    InvalidateLayout();
}

void CUIControlLabel::SetColorOverride(uint32_t colour)
{
    // A colour does not affect the size, so the layout stays valid.
    textColour = colour;
    ownTextColour = true;
}

void CUIControlLabel::PlayAnimation(const String& name, float blendIn, int32_t order, bool videoSized)
{
    MarkDrawChanged();
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    if (forms == nullptr)
    {
        m_animation = -1;
        return;
    }
    IUIAnimatix& animatix = forms->GetAnimatix();
    // The old animation is stopped before its handle is overwritten, as nothing else here could
    // stop it afterwards.
    if (m_animation != -1)
        animatix.StopAnimation(m_animation, 0.0f);
    m_animation = -1;
    if (name.IsEmpty())
        return;
    m_animation = animatix.StartAnimation(name, blendIn, order, false, videoSized ? 1 : 0);
    // A failed start leaves -1 in the handle, which the rest of the label reads as no animation,
    // so the switches below are skipped.
    if (m_animation == -1)
        return;
    animatix.SetDrawInPause(m_animation, true);
    animatix.SetDrawInVideo(m_animation, true);
    animatix.SetUseEngineTime(m_animation, true);
    animatix.SetVisible(m_animation, false);
}

bool CUIControlLabel::OnMouseButton(const Vec2& position, bool down)
{
    CUIControl::OnMouseButton(position, down);
    if (down)
    {
        // Only a press makes a click, and the release ends with the base's handling. The base's
        // own result is dropped.
        const Ptr<CUIControl> self(this);
        NotifyObservers([&self](CUIItemObserver* observer) { observer->OnClicked(self); });
    }
    return false;
}

void CUIControlLabel::OnValueChanged()
{
    if (relayoutOnValueChange)
        InvalidateLayout();
}

// The result refers to the label's own string, the skin's or a static empty one, so the caller
// must hold the skin while it uses the name.
const String& CUIControlLabel::ResolvedFont(const CUIWindowSkin* skin) const
{
    static const String none;
    if (!m_fontName.IsEmpty())
        return m_fontName;
    return skin != nullptr ? skin->fonts[0] : none;
}

void CUIControlLabel::LayoutText(const String& font)
{
    // A bound text wins over the label's own.
    const UniString& text = m_text != nullptr ? *m_text : m_ownText;
    // m_laidOut covers the first call: an empty text, font and suffix would otherwise equal the
    // empty kept ones and the lines would never be built.
    if (m_laidOut && text == m_laidOutText && font == m_laidOutFont && m_suffix == m_laidOutSuffix)
        return;
    m_laidOut = true;
    m_laidOutFont = font;
    m_laidOutText = text;
    m_laidOutSuffix = m_suffix;
    m_lines.Clear();
    m_lineWidths.Clear();
    text.Split(UniString(u"\n"), m_lines);
    m_widestLine = 0.0f;
    for (const UniString& line : m_lines)
    {
        const float width = CUIFormsManager::MeasureUIText(LinePrefix(line, maxCharactersPerLine).GetText(), font);
        // The line's width is kept unscaled while the widest includes the font scale: 50 at scale
        // 2 is stored as 50 and counts as 100.
        m_lineWidths.PushBack(width);
        m_widestLine = std::max(m_widestLine, width * fontScale);
    }
    // The suffix adds to the width only when the text is a single line.
    if (m_lines.Count() == 1 && !m_suffix.IsEmpty())
        m_widestLine += CUIFormsManager::MeasureUIText(m_suffix.GetText(), font) + 1.0f;
}

bool CUIControlLabel::Measure()
{
    if (!CUIItem::Measure())
        return false;
    if (!ownMargin)
        margin = GetSkinMargin();
    // Held in a local for the whole measure, because the font below may refer to a string inside
    // the skin.
    const Ptr<CUIWindowSkin> skin = GetSkin();
    const String& font = ResolvedFont(skin.Get());
    const float lineHeight = CUIFormsManager::GetUILineHeight(font);
    // The widths counted in characters below use this value, which is the font's character width.
    const float charHeight = CUIFormsManager::GetUICharWidth(font);
    // Slot 0 alone decides: a label with only an overlay is measured as text.
    if (m_images[0].texture != nullptr)
    {
        const Vec2 picture =
            FitPictureSize(Vec2(m_images[0].width, m_images[0].height), maxImageSize, fitImageToMaxWidth);
        m_preferredSize = picture + Vec2(2.0f * margin, 2.0f * margin);
        // A minimum with just one positive side has no effect.
        if (minimumSize.x > 0.0f && minimumSize.y > 0.0f)
            m_preferredSize =
                Vec2(std::max(m_preferredSize.x, minimumSize.x), std::max(m_preferredSize.y, minimumSize.y));
        // The maximum equals the preferred size, so a picture label asks for no extra space.
        m_maximumSize = m_preferredSize;
    }
    else
    {
        LayoutText(font);
        const float n = float(m_lines.Count());
        const UniString& text = m_text != nullptr ? *m_text : m_ownText;
        // Only the height collapses; the width below still includes both margins.
        if (text.IsEmpty() && collapseWhenEmpty)
            m_preferredSize.y = 0.0f;
        else
            m_preferredSize.y = n * fontScale * lineHeight + 2.0f * margin + (n >= 2.0f ? (n - 1.0f) * margin : 0.0f);
        // A width in characters takes precedence over a fixed width, and a fixed width is used as
        // given, without the font scale. Ten characters of 7 with a margin of 4 prefer 78.
        if (widthInCharacters == -1)
            m_preferredSize.x = 2.0f * margin + (fixedTextWidth != -1.0f ? fixedTextWidth : m_widestLine);
        else
            m_preferredSize.x = float(widthInCharacters) * fontScale * charHeight + 2.0f * margin;
    }
    // The narrow minimum is the widest line or four characters, whichever is less: with characters
    // of 7, a line of 200 may shrink to 28 plus the margins, but one of 20 keeps its 20. Otherwise
    // fitText allows a quarter less than preferred, 150 for 200.
    if (narrowMinimum)
        m_minimumSize = Vec2(2.0f * margin + std::min(m_widestLine, 4.0f * fontScale * charHeight), m_preferredSize.y);
    else
        m_minimumSize = Vec2(m_preferredSize.x * (fitText ? 0.75f : 1.0f), m_preferredSize.y);
    // These switches come last so that they override the widths chosen above, including the narrow
    // minimum.
    if (minimumWidthIsPreferred)
        m_minimumSize.x = m_preferredSize.x;
    if (maximumWidthIsPreferred)
        m_maximumSize.x = m_preferredSize.x;
    return true;
}
