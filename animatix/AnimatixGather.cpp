// The draw gathering walk: fans of the outlines, the depth slabs and their
// walls, the text records and the layer split at UI windows.
#include "animatix/AnimatixGather.h"

#include "animatix/AnimatixManager.h"
#include "animatix/AnimatixText.h"
#include "core/MessageSink.h"
#include "ui/UIWindow.h"

namespace
{
// One corner of a slab: an outline vertex at a depth.
struct SCorner
{
    // Points into the object's outline instead of copying from it, so a corner must not outlive
    // that outline or a change to it.
    const CAnimatixObject::SVertex* vertex;
    float depth;
};
} // namespace

// Raw storage for 2 * 8192 = 16384 items with no constructor run; a slot holds no object until
// Next has made one in it.
CAnimatixDrawItems::CAnimatixDrawItems()
    : m_items(static_cast<SAnimatixTriangle*>(::operator new(sizeof(SAnimatixTriangle) * kLayerCount * kItemsPerLayer)))
{
}

SAnimatixTriangle* CAnimatixDrawItems::Next(const SAnimatixTriangle& prototype)
{
    // The layer is tested first, because m_counts has no entry for a layer past the last.
    if (m_layer >= kLayerCount || m_counts[m_layer] >= kItemsPerLayer)
    {
        ++m_dropped;
        return nullptr;
    }
    // The count moves on after the index is taken: with 5 items in layer 1 the new one goes to
    // slot 1 * 8192 + 5 = 8197 and the count becomes 6.
    return new (&m_items[m_layer * kItemsPerLayer + m_counts[m_layer]++]) SAnimatixTriangle(prototype);
}

uint32_t CAnimatixDrawItems::GatherTriangles(CAnimatixObject& root, uint32_t counts[kLayerCount],
                                             WindowList& windows)
{
    for (uint32_t i = 0; i < kLayerCount; ++i)
        counts[i] = 0;
    windows.clear();
    // The caller owns counts and windows; they are borrowed for the walk, and both pointers are
    // nulled before returning.
    m_counts = counts;
    m_windows = &windows;
    m_layer = 0;
    m_dropped = 0;
    // The root's flag decides the text style for the whole tree; the walk does not look at the
    // same flag on the objects below.
    m_outline = root.sprite_outline_enabled;
    Walk(root);
    if (m_dropped > 0 && !root.state.overflowReported)
    {
        root.state.overflowReported = true;
        ReportMessage("2D animation \"%s\" draws more than %u triangles in a layer or more than %u layers: %u "
                      "dropped",
                      root.fileName.GetText(), kItemsPerLayer, kLayerCount, m_dropped);
    }
    uint32_t total = 0;
    for (uint32_t i = 0; i < kLayerCount; ++i)
        total += counts[i];
    if (CAnimatixManager* manager = CAnimatixManager::GetCurrent())
        manager->CountItemsGathered(total);
    m_counts = nullptr;
    m_windows = nullptr;
    // m_layer has counted the windows met: none gives 1 layer, one gives 2, and three still give 2
    // because of the cap.
    return m_layer < kLayerCount ? m_layer + 1 : kLayerCount;
}

void CAnimatixDrawItems::GatherItems(CAnimatixObject& object)
{
    const CAnimatixObject::CState& state = object.state;
    const std::vector<CAnimatixObject::SVertex>& outline = state.outline;
    if (!object.sprite_render || state.spriteSlot.texture == nullptr || outline.size() < 3)
        return;
    CAnimatixManager* manager = CAnimatixManager::GetCurrent();
    const bool showsText = manager != nullptr && state.spriteSlot.texture == manager->GetDynamicTexture() &&
        !state.text.IsEmpty();

    SAnimatixTriangle common;
    common.texture = state.spriteSlot.texture;
    common.maskTexture = state.maskSlot.texture;
    const CAnimatixObject::CState* canvas = object.playContext;
    // The play context's base mask steps in only when the object names no mask of its own; a named
    // mask whose texture is null stays null.
    if (state.maskSlot.name.IsEmpty() && canvas != nullptr && !canvas->baseMaskSlot.name.IsEmpty())
        common.maskTexture = canvas->baseMaskSlot.texture;
    common.refractionTexture = state.refractionSlot.texture;
    common.normalTexture = state.normalSlot.texture;
    // The cast truncates: an alpha of 0.5 gives 127.5, then 127, so the top byte is 0x7F.
    const uint32_t alpha = uint32_t(int32_t(state.alpha * 255.0f)) << 24;
    // Text items stay white because the text's colour travels in the text record below; the alpha
    // still applies here.
    common.color = alpha | (showsText ? 0xFFFFFFu : (state.color & 0xFFFFFFu));
    common.intensity = state.intensity;
    common.specularIntensity = state.specularIntensity;
    common.specularPower = state.specularPower;
    common.rotation = state.rotation;
    common.alphaTestRef = state.alphaTestEnabled ? state.alphaTestRef : -1.0f;

    // The object's items lie together in the current layer from here on,
    // to be given the text batch and the video.
    SAnimatixTriangle* const first =
        m_layer < kLayerCount ? &m_items[m_layer * kItemsPerLayer + m_counts[m_layer]] : nullptr;
    // Counts what Next really handed out. A full layer stays full during the walk, so these items
    // are contiguous from first.
    uint32_t gathered = 0;
    auto emit = [&](SCorner a, SCorner b, SCorner c) {
        SAnimatixTriangle* item = Next(common);
        if (item == nullptr)
            return;
        const SCorner corners[3] = {a, b, c};
        for (int i = 0; i < 3; ++i)
        {
            item->vertices[i] = *corners[i].vertex;
            item->depth[i] = corners[i].depth;
        }
        ++gathered;
    };
    const float half = state.depth * 0.5f;
    const size_t k = outline.size();
    if (state.depth == 0.0f)
    {
        // The flat fan, nearly every object: the prototype's depths are 0.
        for (size_t i = 2; i < k; ++i)
        {
            SAnimatixTriangle* item = Next(common);
            // Going on instead of leaving the loop lets Next count each triangle that does not
            // fit.
            if (item == nullptr)
                continue;
            item->vertices[0] = outline[0];
            item->vertices[1] = outline[i - 1];
            item->vertices[2] = outline[i];
            ++gathered;
        }
    }
    else
    {
        // Each fan triangle gives two faces, at 5 and -5 for a depth of 10. With a border, its
        // outer edge c1-c2 also gets a wall of two triangles.
        for (size_t i = 2; i < k; ++i)
        {
            const auto* c0 = &outline[0];
            const auto* c1 = &outline[i - 1];
            const auto* c2 = &outline[i];
            emit({c0, half}, {c1, half}, {c2, half});
            emit({c0, -half}, {c1, -half}, {c2, -half});
            if (state.depthBorder)
            {
                emit({c1, half}, {c1, -half}, {c2, -half});
                emit({c1, half}, {c2, half}, {c2, -half});
            }
        }
    }
    // The loop walls the edges between vertices 1 and k - 1, which leaves the two edges that meet
    // at vertex 0. A bordered quad gets 4 face and 4 wall triangles from the loop and 4 more here,
    // 12 in all.
    if (state.depth != 0.0f && state.depthBorder)
    {
        // The fan's first edge (c0, c1 of the first pair) and its last edge
        // (c2, c0 of the last pair) close the slab.
        const auto* c0 = &outline[0];
        const auto* first = &outline[1];
        const auto* last = &outline[k - 1];
        emit({c0, half}, {c0, -half}, {first, -half});
        emit({c0, half}, {first, half}, {first, -half});
        emit({last, half}, {last, -half}, {c0, -half});
        emit({last, half}, {c0, half}, {c0, -half});
    }
    // first may be null here, and it is not touched when nothing was gathered. Leaving now also
    // avoids drawing a text that no item would show.
    if (gathered == 0)
        return;

    uint32_t batch = 0;
    IAnimatixFonts* fonts = manager != nullptr ? manager->GetServices().fonts : nullptr;
    if (showsText && fonts != nullptr)
    {
        SAnimatixTextDraw draw;
        const float line = fonts->GetLineHeight(state.sizedFont);
        // With button icons and a line height of 30 the text's y becomes -6.
        draw.position = Vec2(0.0f, state.hasButtonIcons ? -0.2f * line : 0.0f);
        // Made opaque because the item's colour already carries the object's alpha: 0x00336699
        // becomes 0xFF336699.
        draw.colour = state.color | 0xFF000000u;
        draw.text = state.displayText.GetText();
        draw.font = state.sizedFont;
        // The object's own border wins over the tree's outline flag.
        draw.style = state.layoutBorder ? 3 : (m_outline ? 5 : 1);
        draw.align = state.layoutAlign;
        draw.layer = 48;
        draw.scale = state.textScale;
        draw.depth = 0.0f;
        draw.attributes = state.charAttributes.empty() ? nullptr : state.charAttributes.data();
        draw.lineSpacing = state.layoutGapMult;
        draw.smallBreakMode = state.smallBreakMode;
        draw.uvMin = state.spriteSlot.uvMin;
        draw.uvMax = state.spriteSlot.uvMax;
        batch = fonts->DrawText(draw);
    }
    for (uint32_t i = 0; i < gathered; ++i)
    {
        first[i].textBatch = batch;
        first[i].video = uint32_t(state.videoId);
    }
}

void CAnimatixDrawItems::Walk(CAnimatixObject& object)
{
    // A hidden object takes its external object, its window and its children out of the walk with
    // it.
    if (!object.IsVisible())
        return;
    GatherItems(object);
    if (object.state.externalObject)
        Walk(*object.state.externalObject);
    if (object.window)
    {
        m_windows->push_back(object.window);
        // Counts on past the last layer, so later items are dropped and counted while later
        // windows are still collected.
        ++m_layer;
        if (m_layer < kLayerCount)
            m_counts[m_layer] = 0;
    }
    // The drawing order is most often the children's own (by uid): the
    // child at the same place is taken without a search when its uid is the
    // one asked.
    const auto childAt = [&object](size_t i) {
        const int32_t uid = object.childOrder[i];
        if (i < object.children.size() && object.children[i].first == uid)
            return object.children[i].second.Get();
        return object.GetChild(uid);
    };
    if (object.childOrder.size() == 1)
    {
        if (CAnimatixObject* child = childAt(0))
            Walk(*child);
        return;
    }
    // Backwards through the order: uids 4, 7, 9 are walked as 9, 7, 4, so the first in the list is
    // gathered last. Testing i before the decrement lets an unsigned index end at 0.
    for (size_t i = object.childOrder.size(); i-- > 0;)
        if (CAnimatixObject* child = childAt(i))
            Walk(*child);
}
