#pragma once
// The kit's group filter: which pairs of bodies collide, decided on their
// 32-bit filter words {layer 0-4, sub-system id 5-9, don't-collide-with id
// 10-14, system group 16-31}, and which bodies a ray may hit.
//
// Pair rule: when both words have the same non-zero system group, the pair
// collides unless the sub-system id of either equals the don't-collide-with
// id of the other; otherwise it collides when the first word's layer mask
// has the bit of the second word's layer. A world installs one filter as its
// broadphase filter; the filter then decides every pair the world makes
// (fixed and keyframed bodies never pair with each other whatever it says).
//
// Ray tests (virtual, for a derived filter to replace): by default the same
// pair rule with the ray's word standing for a body. A list shape's children
// are tested with their own words.
//
// Threads: the tests run inside steps and queries (under the world's lock);
// the masks change on the thread that owns the world, between steps.

#include "platform/physics/Base.h"
#include "platform/physics/Math.h"

#include <cstdint>

namespace kit
{

class ListShape;
class RigidBody;

struct RayInput
{
    Vector4 from;
    Vector4 to;
    // Handed to the filter's ray tests.
    uint32_t filterInfo = 0;
};

class GroupFilter : public ReferencedObject
{
public:
    // Every layer collides with every layer.
    GroupFilter();

    // The pair rule of the filter words.
    bool IsCollisionEnabled(uint32_t wordA, uint32_t wordB) const;
    // Whether layer a's mask has layer b's bit (layers 0 to 31).
    bool IsCollisionEnabledLayers(uint32_t a, uint32_t b) const;
    // Sets (enable) or clears (disable) in the mask of every layer of
    // layersA the bits of layersB, and in every mask of layersB the bits of
    // layersA.
    void EnableCollisionsUsingBitfield(uint32_t layersA, uint32_t layersB);
    void DisableCollisionsUsingBitfield(uint32_t layersA, uint32_t layersB);
    void EnableCollisionsBetween(uint32_t layerA, uint32_t layerB);
    void DisableCollisionsBetween(uint32_t layerA, uint32_t layerB);
    uint32_t GetLayerMask(uint32_t layer) const { return m_masks[layer & 31]; }

    // May a ray hit a collidable (a body, a list child, a phantom) of this
    // word? Both tests below ask it.
    virtual bool IsRayWordEnabled(const RayInput& ray, uint32_t word) const;
    // May a ray hit this body (its own word)?
    bool IsRayCollidableEnabled(const RayInput& ray, const RigidBody& body) const;
    // May a ray hit this child of a body's list shape?
    bool IsRayShapeChildEnabled(const RayInput& ray, const ListShape& list, uint32_t child) const;

protected:
    ~GroupFilter() override = default;

private:
    uint32_t m_masks[32];
};

} // namespace kit
