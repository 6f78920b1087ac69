#pragma once

// The draw gathering: one walk over an updated tree turns every shown
// object's clipped outline into screen-space triangles (SAnimatixTriangle),
// written layer by layer into the draw-item buffer, hands each text to the
// font drawing and collects the UI windows whose animated frame lies in the
// tree (each ends a layer). The buffer holds kLayerCount layers of
// kItemsPerLayer items; what does not fit is dropped, never written past
// it, and said once per tree.
//
// Threads: a buffer is used by one thread at a time; the Animatix renderer
// owns one.

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "animatix/AnimatixObject.h"
#include "core/Ptr.h"
#include "ui/UIWindow.h"

class CTextureRes;

// One triangle of a sprite, text or video plane in screen space.
struct SAnimatixTriangle
{
    CTextureRes* texture = nullptr;
    CTextureRes* maskTexture = nullptr;
    CTextureRes* refractionTexture = nullptr;
    CTextureRes* normalTexture = nullptr;
    // Position in pixels, texture and mask coordinates.
    CAnimatixObject::SVertex vertices[3];
    float depth[3] = {0.0f, 0.0f, 0.0f};
    // 0xAARRGGBB, alpha included.
    uint32_t color = 0;
    float intensity = 1.0f;
    float specularIntensity = 0.0f;
    float specularPower = 0.0f;
    float rotation = 0.0f;
    // The text record drawn into the text target before the item; 0 none.
    uint32_t textBatch = 0;
    // The video whose planes the item shows; 0 none.
    uint32_t video = 0;
    // Negative: no alpha test.
    float alphaTestRef = -1.0f;
};
// The buffer never runs destructors on its items.
static_assert(std::is_trivially_destructible_v<SAnimatixTriangle>);

class CAnimatixDrawItems
{
public:
    static constexpr uint32_t kLayerCount = 2;
    static constexpr uint32_t kItemsPerLayer = 8192;
    using WindowList = std::vector<Ptr<CUIWindow>>;

    CAnimatixDrawItems();
    CAnimatixDrawItems(const CAnimatixDrawItems&) = delete;
    CAnimatixDrawItems& operator=(const CAnimatixDrawItems&) = delete;

    // Gathers the updated tree of root: counts gets the items of each layer
    // (layers not reached: 0), windows (emptied first) the UI windows in
    // visiting order. Returns the number of layers used, at most
    // kLayerCount.
    uint32_t GatherTriangles(CAnimatixObject& root, uint32_t counts[kLayerCount], WindowList& windows);
    // The items of a layer, as gathered by the last call.
    const SAnimatixTriangle* GetLayer(uint32_t layer) const { return m_items.get() + layer * kItemsPerLayer; }
    // Items the last call dropped because they did not fit.
    uint32_t GetDroppedCount() const { return m_dropped; }

private:
    void Walk(CAnimatixObject& object);
    void GatherItems(CAnimatixObject& object);
    // The next free item of the current layer, made as a copy of prototype;
    // null (counted as dropped) when it is full or the layer lies beyond the
    // buffer.
    SAnimatixTriangle* Next(const SAnimatixTriangle& prototype);

    struct SStorageDelete
    {
        void operator()(SAnimatixTriangle* items) const { ::operator delete(items); }
    };
    // Storage only: an item is made when Next hands it out, so the buffer
    // (several megabytes) takes memory only as far as trees fill it.
    std::unique_ptr<SAnimatixTriangle[], SStorageDelete> m_items;
    uint32_t* m_counts = nullptr;
    WindowList* m_windows = nullptr;
    uint32_t m_layer = 0;
    uint32_t m_dropped = 0;
    bool m_outline = false;
};
