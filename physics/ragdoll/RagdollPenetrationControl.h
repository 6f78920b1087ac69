#pragma once
// CRagdollPenetrationControl: finds the bone segments of one ragdoll
// instance that cross level geometry (a ray along every segment from a
// parent bone to its child against the level around the ragdoll), takes the
// bodies of the penetrating bones out of collision so that they can pass
// back, pushes the body at the root of each penetrating segment back along
// the surface normal with a bounded impulse, and restores the bodies'
// layers once the segments are clear; the instance then removes it.
//
// The control keeps an AABB phantom (layer 9, no system group) over the
// ragdoll's bones in the kit world, added and removed directly (not through
// the physics world's deferred lists), so it is made and destroyed only on
// serial paths or in the owner's pre-tick late step, never while the world
// steps. The rays carry the mask of the level layers (kRayLayers); keyframed
// and fixed bodies are never corrected.
//
// The control finds its instance by index: moving an instance to another
// slot destroys and recreates it (CRagdoll::MoveInstance).
//
// Threads: main thread (the owner's pre-tick late step, serial paths).

#include "core/Vec4.h"
#include "platform/anim/QsTransform.h"
#include "platform/physics/Math.h"

#include <cstdint>
#include <vector>

namespace kit
{
class Phantom;
class RigidBody;
} // namespace kit

class CRagdoll;
class CRagdollInstance;

struct SRagdollPenetration
{
    int16_t parentBone = -1;
    int16_t childBone = -1;
    kit::Vector4 point;
    kit::Vector4 normal;
};

class CRagdollPenetrationControl
{
public:
    // The layers a segment ray may hit: level static, level dynamic low
    // resolution, character attachments low resolution, static obstacles
    // and their low-resolution layer, pickables low resolution.
    static constexpr uint32_t kRayLayers = 0x8034028u;
    static constexpr uint32_t kPhantomWord = 9;
    static constexpr uint32_t kNoCollisionLayer = 23;

    // Arms the control and adds its phantom to the kit world.
    CRagdollPenetrationControl(CRagdoll& ragdoll, uint8_t instanceIndex);
    // Restores the instance's layers, takes the phantom out, releases it.
    ~CRagdollPenetrationControl();
    CRagdollPenetrationControl(const CRagdollPenetrationControl&) = delete;
    CRagdollPenetrationControl& operator=(const CRagdollPenetrationControl&) = delete;

    void Rearm();
    // Casts the segments' rays (all of them when forced, else only below
    // bones that penetrated last time; none when nothing did); answers
    // whether any bone penetrates.
    bool Check(bool force);
    // Corrects the penetrating bodies and restores the others' layers.
    void Apply();
    // The box over every checked segment (not enlarged); the empty box
    // (+max float .. -max float) without one. pose: world transforms.
    void ComputeBounds(const anim::QsTransform* pose, kit::Aabb& out) const;

    uint32_t GetPenetratingBones() const { return m_penetratingBones; }
    uint32_t GetDescendantBones() const { return m_descendantBones; }
    uint32_t GetCheckedBones() const { return m_checkedBones; }
    const std::vector<SRagdollPenetration>& GetPenetrations() const { return m_penetrations; }
    kit::Phantom* GetPhantom() const { return m_phantom; }

private:
    CRagdollInstance& Instance() const;
    void CorrectBody(kit::RigidBody& body, int32_t bone, bool root);
    // Replaces the phantom by one of the box (the kit's box phantoms do not
    // resize).
    void PlacePhantom(const kit::Aabb& box);

    CRagdoll& m_ragdoll;
    kit::Phantom* m_phantom = nullptr;
    uint32_t m_penetratingBones = 0;
    uint32_t m_descendantBones = 0;
    std::vector<SRagdollPenetration> m_penetrations;
    uint32_t m_checkedBones = 0;
    uint32_t m_boneCount = 0;
    uint8_t m_instanceIndex;
};
