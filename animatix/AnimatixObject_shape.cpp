// The object's shape on the screen: texture coordinates, size, anchoring,
// the random child, and the outline polygon with its clipping.
#include "animatix/AnimatixObject.h"

#include <algorithm>
#include <cmath>

#include "animatix/AnimatixManager.h"
#include "animatix/AnimatixText.h"
#include "animatix/AnimatixTrackKeys.h"
#include "console/definitions/UserInterfaceVars.h"
#include "render/util/PolygonClip.h"

namespace
{
float Clamp01(float value)
{
    return std::min(std::max(value, 0.0f), 1.0f);
}

Vec2 Transform(const Vec2& uv, const CAnimatixAtlas::CAtlasEntry& entry)
{
    return Vec2(uv.x * entry.m_uvSize.x + entry.m_uvMin.x, uv.y * entry.m_uvSize.y + entry.m_uvMin.y);
}

// The working polygons of the clipping: one set per thread, since the main
// thread and the loading thread update their own trees at once.
struct SClipScratch
{
    TClipPolygon subject;
    TClipPolygon clip;
    TClipPolygon result;
};
// The reference is to shared storage that the next clipping on this thread overwrites, so nothing
// may be kept in it between calls.
SClipScratch& Scratch()
{
    static thread_local SClipScratch scratch;
    return scratch;
}

void ToClip(const std::vector<CAnimatixObject::SVertex>& outline, TClipPolygon& polygon)
{
    polygon.Clear();
    for (const CAnimatixObject::SVertex& vertex : outline)
    {
        SClipVertex& out = polygon.PushBack(SClipVertex{});
        out.x = vertex.x;
        out.y = vertex.y;
        // The texture and mask coordinates travel with the corner so that they still match after
        // clipping. Their order must agree with the reading back in ClipOutline.
        out.values[0] = vertex.u;
        out.values[1] = vertex.v;
        out.values[2] = vertex.maskU;
        out.values[3] = vertex.maskV;
    }
}

// outline := outline clipped by the convex polygon clip.
void ClipOutline(std::vector<CAnimatixObject::SVertex>& outline, const TClipPolygon& clip)
{
    // The clip argument may be the scratch's own clip polygon, so only subject and result may be
    // written here.
    SClipScratch& scratch = Scratch();
    ToClip(outline, scratch.subject);
    ClipConvexPolygon(scratch.subject, clip, scratch.result);
    // Clipping can add corners or remove them, so the outline takes the result's count, which is
    // zero when nothing is left.
    outline.resize(scratch.result.Count());
    for (uint32_t i = 0; i < scratch.result.Count(); ++i)
    {
        const SClipVertex& in = scratch.result[i];
        outline[i] = {in.x, in.y, in.values[0], in.values[1], in.values[2], in.values[3]};
    }
}

void ClipOutlineBy(std::vector<CAnimatixObject::SVertex>& outline, const std::vector<CAnimatixObject::SVertex>& by)
{
    // Clipping an outline by itself would change nothing, so the work is skipped.
    if (&outline == &by)
        return;
    ToClip(by, Scratch().clip);
    ClipOutline(outline, Scratch().clip);
}
} // namespace

void CAnimatixObject::EvaluateUvs(float p)
{
    // Only the tracks are borrowed from the parent; the results go into this object's own slots.
    const CAnimatixObject& from = sprite_uv_from_parent && parent ? *parent : *this;
    const bool ltCounts = AnimatixTrackHasKeys(from.uv_left_top);
    const bool rbCounts = AnimatixTrackHasKeys(from.uv_right_bottom);
    // A track without keys falls back to its corner of the whole picture: (0, 0) for the left top,
    // (1, 1) for the right bottom.
    const Vec2 lt = ltCounts ? from.uv_left_top->Evaluate(p, Vec2(1.0f, 1.0f)) : Vec2(0.0f, 0.0f);
    const Vec2 rb = rbCounts ? from.uv_right_bottom->Evaluate(p, Vec2(1.0f, 1.0f)) : Vec2(1.0f, 1.0f);
    CTextureSlot& sprite = state.spriteSlot;
    CTextureSlot& mask = state.maskSlot;
    // At 1 the tracks move only the mask and the sprite shows whole. At 0 they move only the
    // sprite, and with other values they move both, as the last two lines settle.
    if (uv_mask == 1)
    {
        sprite.uvMin = Vec2(0.0f, 0.0f);
        sprite.uvMax = Vec2(1.0f, 1.0f);
        mask.uvMin = lt;
        mask.uvMax = rb;
        return;
    }
    CAnimatixManager* manager = CAnimatixManager::GetCurrent();
    const bool showsText =
        manager != nullptr && sprite.texture == manager->GetDynamicTexture() && !state.text.IsEmpty();
    if (showsText)
    {
        // Text fills only textRect within the dynamic texture, so the track's window is placed
        // inside that rectangle: with u from 0.2 to 0.6, a left of 0.5 becomes 0.4.
        const float uL = state.textRect[0], vT = state.textRect[1], uR = state.textRect[2], vB = state.textRect[3];
        sprite.uvMin = ltCounts ? Vec2(uL + (uR - uL) * lt.x, vT + (vB - vT) * lt.y) : Vec2(uL, vT);
        sprite.uvMax = rbCounts ? Vec2(uL + (uR - uL) * rb.x, vT + (vB - vT) * rb.y) : Vec2(uR, vB);
    }
    else
    {
        sprite.uvMin = lt;
        sprite.uvMax = rb;
    }
    mask.uvMin = uv_mask != 0 ? lt : Vec2(0.0f, 0.0f);
    mask.uvMax = uv_mask != 0 ? rb : Vec2(1.0f, 1.0f);
}

void CAnimatixObject::EvaluateSize(CState& parentState, const Ptr<CAnimatixAtlas>& atlasHandle, bool bindSprite,
                                   const CAnimatixAtlas::CAtlasEntry*& spriteTransform)
{
    const SAnimatixWords& words = AnimatixWords();
    CAnimatixManager* manager = CAnimatixManager::GetCurrent();
    // The screen is asked for only by the sizes and margins relative to its
    // safe area (a call through the manager's services).
    const bool marginOfScreen = (size_margin_type == 3 || size_margin_type == 4) &&
        (std::fabs(size_margin.x) > 1e-7f || std::fabs(size_margin.y) > 1e-7f);
    float W = 0.0f, H = 0.0f;
    // This condition has to cover each later use of W and H; a new screen-relative size or margin
    // type left out here would work with zeros.
    if ((base_size_type >= 4 && base_size_type <= 6) || marginOfScreen)
    {
        const SAnimatixScreen screen = manager != nullptr ? manager->GetScreen() : SAnimatixScreen();
        W = screen.safeWidth;
        H = screen.safeHeight;
    }
    const CState& P = parentState;
    const Vec2 b = base_size;
    const Vec2 s = state.scale;
    Vec2 n = state.spriteSlot.size;
    // Type 3 divides by the parent's sprite size, so it needs both textures and a nonzero size. It
    // keeps the parent's picture scale: a 100 wide parent sprite drawn 200 wide makes a 30 wide
    // one 60. Otherwise the last branch applies.
    const bool bothBound = P.spriteSlot.texture != nullptr && state.spriteSlot.texture != nullptr &&
        P.spriteSlot.size.x != 0.0f && P.spriteSlot.size.y != 0.0f;
    float width = 0.0f, height = 0.0f;
    // Type 1 needs the sprite's own size, which is not known while the sprite is still to be
    // bound; with bindSprite set it takes the last branch, relative to the parent. Without a
    // texture the size stays zero.
    if (base_size_type == 1 && !bindSprite)
    {
        if (state.spriteSlot.texture != nullptr)
        {
            width = b.x * s.x * n.x;
            height = b.y * s.y * n.y;
        }
    }
    else if (base_size_type == 2)
        width = b.x * s.x, height = b.y * s.y;
    else if (base_size_type == 3 && bothBound)
        width = s.x * P.size.x * n.x / P.spriteSlot.size.x, height = s.y * P.size.y * n.y / P.spriteSlot.size.y;
    else if (base_size_type == 4)
        width = W * s.x * b.x, height = H * b.y * s.y;
    else if (base_size_type == 5)
        width = b.x * s.x * P.size.x, height = H * b.y * s.y;
    else if (base_size_type == 6)
        width = W * b.x * s.x, height = b.y * s.y * P.size.y;
    else
        width = s.x * b.x * P.size.x, height = s.y * b.y * P.size.y;
    if (bindSprite)
    {
        state.size = Vec2(width, height);
        ResolveTextureSlot(state.spriteSlot, atlasHandle, false, true, spriteTransform);
        // n was read before the sprite was bound, and the aspect step below needs the size of the
        // bound one.
        n = state.spriteSlot.size;
    }

    if (!state.text.IsEmpty() && text_max_lines > 0)
    {
        // Here the base height stands for text_max_lines lines: a height of 90 for 3 lines becomes
        // 60 when the text has 2.
        if (text_font_auto_scale <= 0.0f)
            height = (float(state.lineCount) / float(text_max_lines)) * height;
        else
        {
            IAnimatixFonts* fonts = manager != nullptr ? manager->GetServices().fonts : nullptr;
            const float line = fonts != nullptr ? fonts->GetLineHeight(state.sizedFont) : 0.0f;
            // With auto scale the base height is replaced by the measured one: a line of 20, a gap
            // of 1.2, a layout factor of 1, 3 lines and a scale of 0.5 give 36.
            height = line * ui_font_multiline_gap.GetFloat() * state.layoutGapMult * float(state.lineCount) *
                state.textScale;
            // The allowance for icons is added once, however many lines there are.
            if (state.hasButtonIcons)
                height += 0.4f * line;
        }
    }

    // When the right bottom is linked to the size, the aspect is left to ApplyUvLinks, which
    // changes the coordinates instead of the size.
    if (!link_uv_right_bottom_to_size && n.x > 0.0f && !sprite_keep_aspect.IsEmpty())
    {
        const CTextureSlot& sprite = state.spriteSlot;
        const float uvHeight = sprite.uvMax.y - sprite.uvMin.y;
        // The aspect must be that of the part shown, not of the whole picture: the left half of a
        // 200 x 100 sprite has a = 0.5, so a width of 100 gives a height of 100. Text uses 1,
        // since its coordinates only locate it in the texture.
        float a = state.text.IsEmpty() && uvHeight != 0.0f ? std::fabs((sprite.uvMax.x - sprite.uvMin.x) / uvHeight)
                                                           : 1.0f;
        // Uneven scaling is put into the aspect so that it survives: doubling s.x doubles both the
        // width and a, and the height stays the same.
        if (s.y > 0.0f)
            a = a * s.x / s.y;
        const bool withMask = !state.maskSlot.name.IsEmpty();
        const Vec2 m = state.maskSlot.size;
        const String& keep = sprite_keep_aspect;
        // A zero size or aspect would divide by zero: such a picture keeps
        // the size it has.
        if (keep == words.x && a > 0.0f)
            height = n.y * width / (n.x * a);
        else if (keep == words.y && n.y > 0.0f)
            width = a * height * n.x / n.y;
        else if (withMask && keep == words.x_mask && a > 0.0f && m.x > 0.0f)
            height = m.y * width / (m.x * a);
        else if (withMask && keep == words.y_mask && m.y > 0.0f)
            width = a * height * m.x / m.y;
    }

    // Width is fitted before height, and both steps only shrink, so the second cannot undo the
    // first: 400 x 300 in a 200 x 100 parent becomes 200 x 150 and then about 133 x 100.
    if (fit_to_parent && parent)
    {
        if (width > P.size.x && width > 0.0f)
        {
            height = (P.size.x / width) * height;
            width = P.size.x;
        }
        if (height > P.size.y && height > 0.0f)
        {
            width = (P.size.y / height) * width;
            height = P.size.y;
        }
    }

    if (std::fabs(size_margin.x) > 1e-7f || std::fabs(size_margin.y) > 1e-7f)
    {
        float k = -1.0f;
        // Type 0 grows each side by a share of itself. Types 1 to 4 add shares of one common
        // length to both: with type 1, a height of 50 and margins of 0.1, each side gains 5. Other
        // types add nothing.
        switch (size_margin_type)
        {
        case 0:
            width += size_margin.x * width;
            height += size_margin.y * height;
            break;
        case 1: k = height; break;
        case 2: k = width; break;
        case 3: k = H; break;
        case 4: k = W; break;
        default: break;
        }
        if (size_margin_type >= 1 && size_margin_type <= 4)
        {
            width += k * size_margin.x;
            height += k * size_margin.y;
        }
    }

    // A negative base size ties one side to the other: b.x = -2 with a height of 50 gives a width
    // of 100. It replaces whatever the steps above found for that side, margin included, so it has
    // to come last.
    if (b.x < 0.0f)
        width = std::fabs(b.x) * height;
    else if (b.y < 0.0f)
        height = std::fabs(b.y) * width;
    state.size = Vec2(width, height);

    // The position turns from the anchor point into the centre, which needs the final size:
    // anchored left at 100 with a width of 40, the centre is 120. Since y grows upwards, a top
    // anchor moves the centre down.
    if (anchor_horizontal == words.left)
        state.position.x += width * 0.5f;
    else if (anchor_horizontal == words.right)
        state.position.x -= width * 0.5f;
    if (anchor_vertical == words.top)
        state.position.y -= height * 0.5f;
    else if (anchor_vertical == words.bottom)
        state.position.y += height * 0.5f;
}

void CAnimatixObject::ApplyUvLinks(const CAnimatixAtlas::CAtlasEntry* spriteTransform,
                                   const CAnimatixAtlas::CAtlasEntry* maskTransform,
                                   const Ptr<CAnimatixAtlas>& atlasHandle)
{
    const SAnimatixWords& words = AnimatixWords();
    CTextureSlot& sprite = state.spriteSlot;
    CTextureSlot& mask = state.maskSlot;
    if (link_uv_right_bottom_to_left_top)
        sprite.uvMax = sprite.uvMin + link_uv_right_bottom_to_left_top_factor;
    else if (link_uv_right_bottom_to_size)
    {
        // The window grows with the drawn size, so the picture is cropped and not squeezed: a
        // factor of 0.01 and a width of 50 show half of it, given a uvMax.x of 1. This is why the
        // size must be evaluated before this call.
        float fy = link_uv_right_bottom_to_size_factor * state.size.y;
        float fx = link_uv_right_bottom_to_size_factor * state.size.x;
        const Vec2 n = sprite.size;
        const Vec2 m = mask.size;
        const String& keep = sprite_keep_aspect;
        const bool withMask = !mask.name.IsEmpty();
        if (keep == words.x && n.x != 0.0f)
            fy *= n.y / n.x;
        else if (keep == words.y && n.y != 0.0f)
            fx *= n.x / n.y;
        else if (withMask && keep == words.x_mask && m.x != 0.0f)
            fy *= m.y / m.x;
        else if (withMask && keep == words.y_mask && m.y != 0.0f)
            fx *= m.x / m.y;
        // The factors scale the right bottom that EvaluateUvs found, and the clamp keeps the
        // window within the picture.
        sprite.uvMax = Vec2(Clamp01(fx * sprite.uvMax.x), Clamp01(fy * sprite.uvMax.y));
    }
    // The atlas mapping has to follow the links, which work in the picture's own 0..1 range;
    // linking or clamping afterwards would reach into neighbouring atlas entries.
    if (spriteTransform != nullptr)
    {
        sprite.uvMin = Transform(sprite.uvMin, *spriteTransform);
        sprite.uvMax = Transform(sprite.uvMax, *spriteTransform);
    }
    if (maskTransform != nullptr)
    {
        mask.uvMin = Transform(mask.uvMin, *maskTransform);
        mask.uvMax = Transform(mask.uvMax, *maskTransform);
    }
    else if (mask.name.IsEmpty() && atlasHandle && playContext != nullptr &&
             !playContext->baseMaskSlot.name.IsEmpty())
    {
        // An atlas object without a mask of its own takes the canvas's base mask coordinates,
        // replacing those from EvaluateUvs.
        mask.uvMin = playContext->baseMaskSlot.uvMin;
        mask.uvMax = playContext->baseMaskSlot.uvMax;
    }
}

void CAnimatixObject::ChooseRandomChild()
{
    // One choice is made per loop. Neither this method nor UpdateExternalAnimatix moves
    // lastLoopCount on, so both must have run before it is updated.
    if (!random_child_visible || loopCount == state.lastLoopCount || childOrder.empty())
        return;
    if (childOrder.size() == 1)
    {
        // A lone child is handled apart because the draw below looks for a child other than the
        // last one and would use up its tries.
        if (!children.empty() && children.front().second)
            children.front().second->state.enabled = true;
        return;
    }
    CAnimatixManager* manager = CAnimatixManager::GetCurrent();
    const int32_t count = int32_t(childOrder.size());
    int32_t chosen = state.chosenChildUid;
    // Two or more children: another comes within a few draws.
    for (int32_t tries = 0; tries < 10000 && chosen == state.chosenChildUid; ++tries)
        chosen = childOrder[size_t(manager != nullptr ? manager->RandomInt(0, count - 1) : tries % count)];
    state.chosenChildUid = chosen;
    // The flag is written on each child, so the one shown in the previous loop is switched off in
    // the same pass.
    for (auto& entry : children)
        if (entry.second)
            entry.second->state.enabled = entry.first == chosen;
}

void CAnimatixObject::BuildOutline(CState& parentState)
{
    const SAnimatixWords& words = AnimatixWords();
    Vec2 c = state.position;
    const float w2 = state.size.x * 0.5f, h2 = state.size.y * 0.5f;
    float ax = 0.0f, ay = 0.0f;
    // To turn about the anchor, the shift made by EvaluateSize is taken back and the rectangle is
    // offset instead: a left anchor at 100 with a width of 40 has c.x return from 120 to 100, and
    // the corners lie at 0 and 40 from it.
    if (rotation_relative_to_anchor)
    {
        if (anchor_vertical == words.top)
            c.y += h2, ay = -h2;
        else if (anchor_vertical == words.bottom)
            c.y -= h2, ay = h2;
        if (anchor_horizontal == words.left)
            c.x -= w2, ax = w2;
        else if (anchor_horizontal == words.right)
            c.x += w2, ax = -w2;
    }
    const float left = ax - w2, right = ax + w2, bottom = ay - h2, top = ay + h2;
    if (keep_inside_viewport)
    {
        CAnimatixManager* manager = CAnimatixManager::GetCurrent();
        const SAnimatixScreen screen = manager != nullptr ? manager->GetScreen() : SAnimatixScreen();
        const float X = screen.safeX, Y = screen.safeY, W = screen.safeWidth, H = screen.safeHeight;
        // The margins are shares of the safe area: 0.05 of a width of 1000 keeps 50 free on both
        // sides. The rectangle is tested as it lies before rotation.
        const float mx = W * inside_viewport_margin.x, my = H * inside_viewport_margin.y;
        float dx = 0.0f, dy = 0.0f;
        // The left and bottom edges are tested first, so an object too large for the area is lined
        // up with those and runs over on the opposite side.
        if (left + c.x < X + mx)
            dx = (X + mx) - (left + c.x);
        else if (right + c.x > X + W - mx)
            dx = (X + W - mx) - (right + c.x);
        if (bottom + c.y < Y + my)
            dy = (Y + my) - (bottom + c.y);
        else if (top + c.y > Y + H - my)
            dy = (Y + H - my) - (top + c.y);
        c = c + Vec2(dx, dy);
        // The stored position moves along with the pivot, so that InRectangle tests the place
        // where the object is drawn.
        state.position = state.position + Vec2(dx, dy);
    }
    const float cosR = state.cosRotation, sinR = state.sinRotation;
    // Turns an offset from the pivot and then adds the pivot, so its arguments must be relative to
    // c and not screen positions.
    auto place = [&](float x, float y) { return Vec2(x * cosR - y * sinR + c.x, x * sinR + y * cosR + c.y); };
    const CTextureSlot& sprite = state.spriteSlot;
    const CTextureSlot& mask = state.maskSlot;
    std::vector<SVertex>& outline = state.outline;
    if (outline.capacity() < 4)
        outline.reserve(4);
    // The last clipping may have left any number of corners, so the outline goes back to four
    // before they are written.
    outline.resize(4);
    const Vec2 lb = place(left, bottom), rbPos = place(right, bottom), rt = place(right, top), lt = place(left, top);
    // The corners run left bottom, right bottom, right top, left top. uvMin belongs to the
    // picture's top left, which is why the bottom corners take uvMax.y.
    outline[0] = {lb.x, lb.y, sprite.uvMin.x, sprite.uvMax.y, mask.uvMin.x, mask.uvMax.y};
    outline[1] = {rbPos.x, rbPos.y, sprite.uvMax.x, sprite.uvMax.y, mask.uvMax.x, mask.uvMax.y};
    outline[2] = {rt.x, rt.y, sprite.uvMax.x, sprite.uvMin.y, mask.uvMax.x, mask.uvMin.y};
    outline[3] = {lt.x, lt.y, sprite.uvMin.x, sprite.uvMin.y, mask.uvMin.x, mask.uvMin.y};

    // Fewer than three keys enclose no area, so the track is then ignored.
    if (clipping && clipping->GetNodes().Count() > 2)
    {
        TClipPolygon& polygon = Scratch().clip;
        polygon.Clear();
        const auto& keys = clipping->GetNodes();
        for (uint32_t i = 0; i < keys.Count(); ++i)
        {
            const Vec2 key = keys[i].position;
            // Keys are shares of the rectangle, with (0, 0) at the left bottom and (1, 1) at the
            // right top. They pass through place as well, so the clip shape turns with the object.
            const Vec2 at = place(ax + state.size.x * key.x - w2, ay + key.y * state.size.y - h2);
            SClipVertex& vertex = polygon.PushBack(SClipVertex{});
            vertex.x = at.x;
            vertex.y = at.y;
        }
        ClipOutline(outline, polygon);
    }

    CState* canvas = playContext;
    // At most one of the clips from here on applies, in this order: the canvas by the object's own
    // flag, its parent, the nearest ancestor that clips its children, and last the canvas by its
    // own flag.
    if (clip_to_viewport)
    {
        if (canvas != nullptr)
            ClipOutlineBy(outline, canvas->outline);
        return;
    }
    if (clip_to_parent)
    {
        ClipOutlineBy(outline, parentState.outline);
        return;
    }
    // The search stops at the nearest clipping ancestor and uses its outline as it stands, already
    // clipped by its own rules, so ancestors have to be built before their descendants.
    for (CAnimatixObject* up = parent.Get(); up != nullptr; up = up->parent.Get())
        if (up->clip_children)
        {
            ClipOutlineBy(outline, up->state.outline);
            return;
        }
    if (canvas != nullptr && canvas->clipToCanvas)
        ClipOutlineBy(outline, canvas->outline);
}
