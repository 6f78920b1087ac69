/*
 * Holds a window skin's named styles, colours and sounds, and answers what elements ask of them
 * while drawing. SetAtlas chooses the atlas that AddStyle gives to styles added afterwards;
 * AddPart then finds each part there, or loads it as a texture of its own when the style has no
 * atlas. DrawStyle looks a style up by name and passes it the row height its kind needs. The focus
 * colours share one pulse timer per skin, and DrawDigest condenses what drawing depends on into
 * one number, so that a change of skin can be noticed by comparing.
 */
#include "ui/UIWindowSkin.h"

#include "filesystem/Path.h"
#include "resources/ResourceManager.h"
#include "resources/TextureRes.h"
#include "ui/UIColors.h"
#include "ui/UIFormsManager.h"
#include "ui/UINames.h"

#include <cmath>
#include <cstring>

uint32_t CUIWindowSkin::PiecesNeeded(int32_t kind)
{
    switch (kind)
    {
    case STYLE_STRETCH:
        return 1;
    case STYLE_VERTICAL:
    case STYLE_HORIZONTAL:
        return 3;
    case STYLE_FRAME:
        return 8;
    case STYLE_NINE_SLICE:
        return 9;
    // Any other kind, STYLE_NONE included, needs no pieces.
    default:
        return 0;
    }
}

CUIWindowSkin::CSkinStyle::CSkinStyle(const CSkinStyle& other)
{
    *this = other;
}

CUIWindowSkin::CSkinStyle& CUIWindowSkin::CSkinStyle::operator=(const CSkinStyle& other)
{
    // Without this test Clear would release and empty the very parts about to be copied.
    if (this == &other)
        return *this;
    Clear();
    atlas = other.atlas;
    kind = other.kind;
    parts = other.parts;
    // Clear releases one reference for each owned part, so every copy must hold its own. Parts
    // from an atlas are not counted.
    for (CTextureRect& part : parts)
        if (!part.notOwned && part.texture != nullptr)
            part.texture->AddRef(false);
    return *this;
}

// A name that is empty or cannot be found adds nothing, so the parts after it move up one index
// and the style can hold fewer pieces than its kind needs.
void CUIWindowSkin::CSkinStyle::AddPart(const String& name)
{
    if (name.IsEmpty())
        return;
    CTextureRect part;
    if (atlas)
    {
        if (!atlas->FindEntry(name, part))
            return;
        // The texture belongs to the atlas, which the style holds through its own handle; marking
        // the part keeps Clear from releasing it.
        part.notOwned = true;
        parts.PushBack(part);
        return;
    }
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    CResourceManager<CTextureRes>* textures = forms != nullptr ? forms->GetDrawing().textures : nullptr;
    if (textures == nullptr)
        return;
    CTextureRes* texture = textures->Get(CPath(name));
    if (texture == nullptr)
        return;
    // The manager answers a missing file with its default texture.
    if (texture == textures->GetDefault())
    {
        // Get handed over a reference and no part will keep it, so it is given back here.
        texture->Release();
        return;
    }
    part.SetHalfTexelInset(texture);
    // The reference from Get passes to the part, and Clear releases it later.
    part.notOwned = false;
    parts.PushBack(part);
}

// Styles with fewer than five parts can pass empty names, which AddPart skips.
void CUIWindowSkin::CSkinStyle::AddParts(const String& a, const String& b, const String& c, const String& d,
                                         const String& e)
{
    AddPart(a);
    AddPart(b);
    AddPart(c);
    AddPart(d);
    AddPart(e);
}

void CUIWindowSkin::CSkinStyle::Clear()
{
    kind = STYLE_NONE;
    // The references must go before the list is emptied, as the parts hold the only pointers to
    // these textures.
    for (CTextureRect& part : parts)
        if (!part.notOwned && part.texture != nullptr)
            part.texture->Release();
    parts.Clear();
    atlas = nullptr;
}

CUIWindowSkin::~CUIWindowSkin()
{
    styles.Clear();
}

bool CUIWindowSkin::SetAtlas(const String& name)
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    // When no atlas is found the member is left empty, and styles added after that load their
    // parts as separate textures.
    atlas = forms != nullptr ? forms->GetAnimatix().GetAtlas(name) : Ptr<IUIAtlas>();
    return !atlas.IsNull();
}

CUIWindowSkin::CSkinStyle& CUIWindowSkin::AddStyle(const String& name, int32_t kind)
{
    CSkinStyle& style = styles.Insert(name)->value;
    // A name added before reuses its entry, so its old textures are released first. Clear also
    // resets kind and atlas, hence both are set after it.
    style.Clear();
    style.kind = kind;
    style.atlas = atlas;
    return style;
}

bool CUIWindowSkin::DrawStyle(const String& name, const Vec2& position, const Vec2& size, uint32_t colour) const
{
    const CSkinStyle* style = nullptr;
    if (const TConstKeyPair<String, CSkinStyle>* entry = styles.Find(name))
        style = &entry->value;
    if (style == nullptr)
        return false;
    float rowHeight = 0.0f;
    // Only these two kinds get a row height: a line height of 16 and a gap of 2 give 20. The
    // others receive 0.
    if (style->kind == STYLE_FRAME || style->kind == STYLE_NINE_SLICE)
        rowHeight = CUIFormsManager::GetUILineHeight(fonts[0]) + 2.0f * gap;
    return style->Draw(position, size, colour, rowHeight);
}

void CUIWindowSkin::PlaySound(const String& key) const
{
    const TConstKeyPair<String, String>* entry = sounds.Find(key);
    if (entry == nullptr || entry->value.IsEmpty())
        return;
    if (CUIFormsManager* forms = CUIFormsManager::GetCurrent())
        forms->GetSound().Play2D(entry->value);
}

// Not const, because looking up an unknown name inserts it. That new entry also enters DrawDigest.
uint32_t CUIWindowSkin::GetColor(const String& name)
{
    return colours.Insert(name)->value;
}

float CUIWindowSkin::PulsePhase(const CUIItem* item)
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    const float now = forms != nullptr ? forms->GetClocks().GetRealTime() : 0.0f;
    // One timer serves the whole skin: a different item restarts the pulse, so two items asking in
    // turn would keep each other at phase 0. The pointer is only compared here.
    if (item != m_pulsedItem)
    {
        m_pulsedItem = item;
        m_pulseStart = now;
    }
    const float t = now - m_pulseStart;
    // Runs smoothly from 0 at the start to 1 when t * focusPulseSpeed reaches pi, then back to 0.
    return 0.5f - std::cos(t * focusPulseSpeed) * 0.5f;
}

uint32_t CUIWindowSkin::GetFocusPulseColor(const CUIItem* item, bool focused, uint32_t colour, bool alphaOnly)
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    if (!focused || forms == nullptr || !forms->IsHighlightMode())
        return colour;
    const float k = PulsePhase(item);
    if (alphaOnly)
    {
        // The alpha swings between 0 and half the colour's own: 200 at k = 1 gives 100.5, cut to
        // 100.
        const float alpha = float(colour >> 24) * k * 0.5f + 0.5f;
        return uint32_t(int(alpha)) << 24 | (colour & 0x00FFFFFFu);
    }
    // The focus colour is made opaque for the blend, and its weight stays at or below one half, so
    // the original colour never disappears entirely.
    return LerpColor(colour, GetColor(SkinColourNames.Of(ESkinColourName::Focus)) | 0xFF000000u, k * 0.5f);
}

uint32_t CUIWindowSkin::GetPulsingFocusColor(const CUIItem* item)
{
    const float k = PulsePhase(item);
    // Peaks at 128 when k is 1. Unlike GetFocusPulseColor, this asks neither for focus nor for
    // highlight mode.
    const uint32_t alpha = uint32_t(int(255.0f * k * 0.5f + 0.5f));
    return alpha << 24 | (GetColor(SkinColourNames.Of(ESkinColourName::Focus)) & 0x00FFFFFFu);
}

float GetLineHeight(const Ptr<CUIWindowSkin>& skin)
{
    if (skin)
        return skin->lineHeight;
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    return forms != nullptr && forms->GetDefaultSkin() ? forms->GetDefaultSkin()->lineHeight : 0.0f;
}

// A new field that changes how the skin draws must be added here, or kept drawings would outlive
// its change. Of the styles only the count goes in.
uint64_t CUIWindowSkin::DrawDigest() const
{
    // Each field's bits mixed in as one word (every field is at most eight
    // bytes); names are interned, so a name's body stands for its text.
    uint64_t digest = 14695981039346656037ull;
    auto addValue = [&digest](const auto& value) {
        static_assert(sizeof(value) <= sizeof(uint64_t));
        // Zeroed first because a smaller value, such as a bool, fills only some of the bytes; the
        // rest must be the same every time.
        uint64_t word = 0;
        std::memcpy(&word, &value, sizeof(value));
        digest = (digest ^ word) * 1099511628211ull;
        // Multiplying carries bits only upwards; this folds the high ones back into the low ones.
        digest ^= digest >> 29;
    };
    // The colours in key order, walked through the tree's items: the map's
    // iterator copies each key (a handle's count changed under the global
    // lock, twice a colour), and the digest is taken every frame.
    // The tree keeps its height within kMaxHeight, so the items still to
    // visit (one a level) fit.
    using ColourItem = TMap<String, uint32_t>::AVLitem;
    const ColourItem* pending[TMap<String, uint32_t>::kMaxHeight + 1];
    int32_t depth = 0;
    for (const ColourItem* item = colours.Root(); item != nullptr || depth > 0;)
    {
        // Goes left as far as possible, then takes the last item stored and turns to its right.
        // For a root B with children A and C the order is A, B, C.
        if (item != nullptr)
        {
            pending[depth++] = item;
            item = item->child[0];
            continue;
        }
        item = pending[--depth];
        addValue(item->value.key.GetBody());
        addValue(item->value.value);
        item = item->child[1];
    }
    for (const String& font : fonts)
        addValue(font.GetBody());
    addValue(atlas.Get());
    addValue(flag);
    addValue(transparency);
    addValue(borderFactor);
    addValue(marginOverride);
    addValue(captionSpacingOverride);
    addValue(drawBorder);
    addValue(captionAlignment);
    addValue(lineHeight);
    addValue(secondLineMetric);
    addValue(listMetric);
    addValue(gap);
    addValue(echo);
    addValue(echoAlphaFactor);
    addValue(buttonMetric);
    addValue(captionTextShift);
    addValue(questionTextAlignment);
    addValue(focusPulseSpeed);
    const uint32_t styleCount = styles.Count();
    addValue(styleCount);
    return digest;
}
