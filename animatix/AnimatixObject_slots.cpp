// The state's texture slots: which sprite, mask, refraction and normal
// names an object shows this frame (random and sequence variants, names
// taken from the parent), the text it shows, and the binding of a slot to
// a texture, an atlas entry, the text layout or a video instance.
#include "animatix/AnimatixObject.h"

#include <algorithm>

#include "animatix/AnimatixManager.h"
#include "animatix/AnimatixText.h"
#include "app/SystemServices.h"
#include "console/definitions/UserInterfaceVars.h"

namespace
{
// Null while no manager is current or when it has no texture service; the callers here test for
// that and then leave the slot without a texture.
IAnimatixTextures* Textures()
{
    CAnimatixManager* manager = CAnimatixManager::GetCurrent();
    return manager != nullptr ? manager->GetServices().textures : nullptr;
}

// Handles of interned texts take a lock when copied: a name that did not
// change is left alone.
template <class Text>
void Keep(Text& target, const Text& value)
{
    if (!(target == value))
        target = value;
}

// Variant 0 is the bare name and the others carry their number, so "hud" with a pool of 3 gives
// "hud", "hud_1" and "hud_2".
String VariantName(const String& sprite, int32_t k)
{
    return k == 0 ? sprite : String::Format("%s_%d", sprite.GetText(), k);
}
} // namespace

// A copy borrows the texture: holdsReference is cleared, so the slot that acquired the texture
// stays the one to release it and must keep it for as long as the copy shows it.
CAnimatixObject::CTextureSlot& CAnimatixObject::CTextureSlot::operator=(const CTextureSlot& other)
{
    if (this == &other)
        return *this;
    // The slot's own reference goes first; once the texture pointer is overwritten, nothing could
    // give it back.
    ReleaseTexture();
    name = other.name;
    texture = other.texture;
    resolvedName = other.resolvedName;
    size = other.size;
    uvMin = other.uvMin;
    uvMax = other.uvMax;
    entry = other.entry;
    holdsReference = false;
    return *this;
}

// Just textures that came from Acquire are handed back; atlas textures, the placeholder and the
// dynamic texture are borrowed and merely forgotten. The name, entry and size stay as they were,
// so a caller that binds something else has to set them.
void CAnimatixObject::CTextureSlot::ReleaseTexture()
{
    if (holdsReference && texture != nullptr)
        if (IAnimatixTextures* textures = Textures())
            textures->Release(texture);
    holdsReference = false;
    texture = nullptr;
}

void CAnimatixObject::CTextureSlot::Empty()
{
    // An unnamed slot stays empty frame after frame: nothing to let go of.
    if (texture == nullptr && entry == nullptr && resolvedName.IsEmpty())
    {
        holdsReference = false;
        size = Vec2(0.0f, 0.0f);
        return;
    }
    ReleaseTexture();
    if (!resolvedName.IsEmpty())
        resolvedName = String();
    entry = nullptr;
    size = Vec2(0.0f, 0.0f);
}

// True means that the text came from the parent together with its finished layout and slot. Update
// then skips PickText and the binding of the sprite slot, which would replace the copied layout.
bool CAnimatixObject::ChooseSpriteNames()
{
    if (sprite_from_parent && parent)
    {
        CState& from = parent->state;
        bool copied = false;
        // LayoutText raises textVersion with each layout, so a value below zero marks a parent
        // that has no layout to share, and its sprite name is taken instead.
        if (from.textVersion < 0)
            Keep(state.spriteSlot.name, from.spriteSlot.name);
        else
        {
            copied = true;
            // The strings and attributes are copied again only after the parent made a new layout.
            // Update reaches the children after the parent's own slots and size, so the parent's
            // state is already that of this frame.
            if (state.textVersion != from.textVersion)
            {
                state.text = from.text;
                state.layoutText = from.layoutText;
                state.displayText = from.displayText;
                state.charAttributes = from.charAttributes;
                state.layoutFont = from.layoutFont;
                state.layoutBorder = from.layoutBorder;
                state.sizedFont = from.sizedFont;
                state.textScale = from.textScale;
                state.layoutAlign = from.layoutAlign;
                state.layoutFontSize = from.layoutFontSize;
                std::copy(std::begin(from.textRect), std::end(from.textRect), std::begin(state.textRect));
                state.lineCount = from.lineCount;
                state.layoutGapMult = from.layoutGapMult;
                state.layoutAutoSplit = from.layoutAutoSplit;
                state.layoutFromParent = from.layoutFromParent;
                state.layoutWidth = from.layoutWidth;
                state.textVersion = from.textVersion;
                state.smallBreakMode = from.smallBreakMode;
                state.hasButtonIcons = from.hasButtonIcons;
                state.spriteSlot = from.spriteSlot;
            }
        }
        // The object's own name wins. Otherwise the name in the parent's state is used, which the
        // parent may itself have taken from its parent, so a name can pass down several levels.
        Keep(state.maskSlot.name, sprite_mask.IsEmpty() ? from.maskSlot.name : sprite_mask);
        Keep(state.refractionSlot.name, sprite_refr.IsEmpty() ? from.refractionSlot.name : sprite_refr);
        Keep(state.normalSlot.name, sprite_normal.IsEmpty() ? from.normalSlot.name : sprite_normal);
        return copied;
    }
    Keep(state.maskSlot.name, sprite_mask);
    Keep(state.refractionSlot.name, sprite_refr);
    Keep(state.normalSlot.name, sprite_normal);
    const int32_t pool = sprite_random_pool;
    if (pool < 2)
    {
        Keep(state.spriteSlot.name, sprite);
        return false;
    }
    if (sprite.IsEmpty())
        return false;
    String& name = state.spriteSlot.name;
    // Update stores lastLoopCount as its last step, so here it still holds the count of the
    // previous evaluated frame.
    const bool newLoop = loopCount != state.lastLoopCount;
    if (sprite_random_pool_type.IsEmpty())
    {
        // A drawn variant stays for good, unless sprite_random_repeat asks for a new draw when a
        // loop begins.
        if (!name.IsEmpty() && !(sprite_random_repeat && newLoop))
            return false;
        CAnimatixManager* manager = CAnimatixManager::GetCurrent();
        const String previous = name;
        // Two or more variants: a different one comes within a few draws;
        // the bound only guards against a generator that never changes.
        for (int32_t tries = 0; tries < 10000; ++tries)
        {
            name = VariantName(sprite, manager != nullptr ? manager->RandomInt(0, pool - 1) : 0);
            if (!sprite_random_diff || !(name == previous))
                break;
        }
    }
    else if (sprite_random_pool_type == AnimatixWords().sequence)
    {
        // The remainder has the sign of loopCount in C++, so the pool is added and the remainder
        // taken again to stay in range. With a pool of 3, count 4 gives variant 1, and count -1
        // gives -1, then 2.
        if (name.IsEmpty() || newLoop)
            name = VariantName(sprite, ((loopCount % pool) + pool) % pool);
    }
    return false;
}

// The raw text is put back first and then padded again, each frame. LayoutText compares the padded
// result with the padded text it stored, so this alone causes no new layout.
void CAnimatixObject::PickText()
{
    Keep(state.text, text_from_parent && parent ? parent->state.text : text);
    if (state.text.IsEmpty())
        return;
    static const std::u16string pattern = u">   </BTN>";
    std::u16string units = ToUnits(state.text);
    if (units.find(pattern) == std::u16string::npos)
        return;
    // The blanks inside a button tag become U+00AC marks, two of them for a setting of 2.
    // BreakWords does not split at such a mark, and LayoutText turns the marks into blanks once
    // the lines are broken.
    const int32_t spaces = std::clamp(ui_pad_icon_spaces.GetInt(), 0, 64);
    const std::u16string replacement = u">" + std::u16string(size_t(spaces), u'\u00AC') + u"</BTN>";
    state.text = FromUnits(ReplaceAll(units, pattern, replacement));
}

// These texts may need the object's size for their layout: splitting uses its width, and scale
// type 1 its height. Update therefore does not bind their sprite slot ahead of EvaluateSize but
// passes this answer on to it.
bool CAnimatixObject::IsAutoSized() const
{
    return !state.text.IsEmpty() &&
        (text_auto_split || (text_font_auto_scale > 0.0f && text_font_auto_scale_type != 3));
}

// The id and file name are cleared even when the service is gone. An empty videoFile makes
// StartVideo begin afresh when the same film is wanted again.
void CAnimatixObject::DestroyVideo()
{
    if (state.videoId == 0)
        return;
    CAnimatixManager* manager = CAnimatixManager::GetCurrent();
    if (IVideoService* video = manager != nullptr ? manager->GetServices().video : nullptr)
        video->DestroyInstance(state.videoId);
    state.videoId = 0;
    state.videoFile = String();
}

void CAnimatixObject::StartVideo(CTextureSlot& slot)
{
    CAnimatixManager* manager = CAnimatixManager::GetCurrent();
    if (manager == nullptr)
        return;
    // The texture alone proves nothing, as text uses the same dynamic texture. The file name is
    // recorded at the very end, after an instance was created, so a failed start is tried again at
    // the next call.
    if (slot.texture == manager->GetDynamicTexture() && state.videoFile == video_filename)
        return;
    slot.ReleaseTexture();
    slot.texture = manager->GetDynamicTexture();
    slot.size = manager->GetDynamicTextureSize();
    slot.uvMin = Vec2(0.0f, 0.0f);
    slot.uvMax = Vec2(1.0f, 1.0f);
    slot.entry = nullptr;
    // With resolvedName empty, a sprite name given later differs from it and is bound, although
    // the slot already has a texture.
    slot.resolvedName = String();
    DestroyVideo();
    IVideoService* video = manager->GetServices().video;
    if (video == nullptr)
        return;
    state.videoId = video->CreateInstance("animatix", 0, 0);
    if (state.videoId == 0)
        return;
    // The player's name field holds 255 characters.
    const std::string movie = std::string(video_filename.GetText()).substr(0, 255);
    video->PlayMovie(state.videoId, movie.c_str(), manager->GetSoundPosition(*GetRoot()));
    // Paused until the object's timeline is in range (the update resumes it).
    video->PauseMovie(state.videoId);
    state.videoFile = video_filename;
}

// With takeUv the slot receives the UVs itself; without it they are left alone and the caller
// works from uvTransform, which is null unless the slot shows an atlas entry. Only the main slot
// can fall back to text or a video when it has no name.
void CAnimatixObject::ResolveTextureSlot(CTextureSlot& slot, const Ptr<CAnimatixAtlas>& atlasHandle, bool takeUv,
                                         bool mainSlot, const CAnimatixAtlas::CAtlasEntry*& uvTransform)
{
    uvTransform = nullptr;
    if (slot.name.IsEmpty())
    {
        if (!mainSlot)
        {
            slot.Empty();
            return;
        }
        if (!state.text.IsEmpty())
            LayoutText(slot);
        else if (!video_filename.IsEmpty())
        {
            StartVideo(slot);
            return;
        }
        else
            slot.Empty();
        DestroyVideo();
        return;
    }
    // Binding is repeated while there is no texture, so a failed Acquire is tried again on the
    // next call. A name the atlas lacks gets the placeholder and, where that exists, is not looked
    // up again until the name changes.
    if (slot.texture == nullptr || !(slot.resolvedName == slot.name))
    {
        IAnimatixTextures* textures = Textures();
        slot.ReleaseTexture();
        slot.entry = nullptr;
        slot.resolvedName = slot.name;
        if (!atlasHandle)
        {
            slot.texture = textures != nullptr ? textures->Acquire(slot.name) : nullptr;
            slot.holdsReference = slot.texture != nullptr;
            slot.size = slot.texture != nullptr ? textures->GetSize(slot.texture) : Vec2(0.0f, 0.0f);
            if (takeUv)
            {
                slot.uvMin = Vec2(0.0f, 0.0f);
                slot.uvMax = Vec2(1.0f, 1.0f);
            }
        }
        else
        {
            const auto* found = atlasHandle->m_entries.Find(slot.name);
            if (found == nullptr)
            {
                slot.texture = textures != nullptr ? textures->GetPlaceholder() : nullptr;
                slot.size = Vec2(0.0f, 0.0f);
                if (takeUv)
                {
                    slot.uvMin = Vec2(0.0f, 0.0f);
                    slot.uvMax = Vec2(1.0f, 1.0f);
                }
            }
            else
            {
                const CAnimatixAtlas::CAtlasEntry& entry = found->value;
                slot.texture = atlasHandle->m_texture;
                // This points into the atlas's own table, so the entry is usable only while that
                // atlas lives and the table keeps it in place.
                slot.entry = &entry;
                slot.size = entry.m_size;
                if (takeUv)
                {
                    // An entry stores a corner and an extent: a minimum of 0.25 with a size of
                    // 0.125 ends at 0.375.
                    slot.uvMin = entry.m_uvMin;
                    slot.uvMax = entry.m_uvMin + entry.m_uvSize;
                }
                uvTransform = &entry;
            }
        }
    }
    else if (atlasHandle)
        uvTransform = slot.entry;
    // A named sprite takes the place of a video, so an instance left from earlier frames ends
    // here.
    if (mainSlot)
        DestroyVideo();
}
