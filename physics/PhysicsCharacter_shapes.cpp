// The character's shape slots, its list shape and the layer switches.
#include "physics/PhysicsCharacter.h"

#include "physics/PhysicsCollisionFilter.h"
#include "physics/PhysicsLayers.h"
#include "physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shapes.h"
#include "platform/physics/World.h"

namespace
{

constexpr uint32_t CharacterGhostLayer = 25;
constexpr uint32_t NoCollisionsLayer = 23;
constexpr uint32_t NoCollisionsBit = 1u << NoCollisionsLayer;

} // namespace

// Takes over the reference the shape was created with; RemoveShape and ClearShapes release it.
// Each shape takes its own system group from the filter, or 0 when there is none.
uint32_t CPhysicsCharacter::AddShape(kit::Shape* shape, uint32_t layerBits)
{
    uint32_t slot;
    if (!freeSlots.empty())
    {
        // The last freed slot is reused first: after removing slots 0 and then 2, the next shape
        // gets 2. Other shapes keep their slot indices.
        slot = freeSlots.back();
        freeSlots.pop_back();
    }
    else
    {
        slot = uint32_t(shapes.size());
        shapes.push_back(nullptr);
        shapeFilterWords.push_back(0);
    }
    CPhysicsCollisionFilter* filter = m_physics.GetFilter();
    const uint16_t group = filter != nullptr ? filter->TakeSystemGroup() : 0;
    // A description without a layer bit gets layer 0 (SetFilterLayerFromBits
    // would carry 32 into the sub-system id).
    const uint32_t word = SetFilterSystemGroup(0, group);
    shapes[slot] = shape;
    shapeFilterWords[slot] = layerBits != 0 ? SetFilterLayerFromBits(word, layerBits) : word;
    if (body != nullptr)
        RebuildShape();
    return slot;
}

uint32_t CPhysicsCharacter::AddCapsule(uint32_t layerBits, float radius, float height, float bottomOffset, int32_t)
{
    // height is measured from the origin, not from the raised bottom. Radius 0.4, height 1.8 and
    // offset 0.1 put the segment ends at z 0.5 and 1.4, so the capsule spans 0.1 to 1.8.
    return AddShape(kit::CapsuleShape::Create({0.0f, 0.0f, radius + bottomOffset}, {0.0f, 0.0f, height - radius}, radius),
                    layerBits);
}

uint32_t CPhysicsCharacter::AddCylinder(uint32_t layerBits, float radius, float height, float bottomOffset, int32_t)
{
    // The back-end's cylinder rounds its edge by its own collision margin
    // (0.04) where the kit asks for a convex radius of 0.05.
    return AddShape(kit::CylinderShape::Create({0.0f, 0.0f, bottomOffset}, {0.0f, 0.0f, height}, radius), layerBits);
}

uint32_t CPhysicsCharacter::AddPrism(uint32_t layerBits, float radius, float height, float bottomOffset, int32_t)
{
    kit::Vector4 points[26];
    kit::MakePrismPoints(radius, height, bottomOffset, points);
    return AddShape(kit::ConvexVerticesShape::Create(points, 26), layerBits);
}

// The list holds only filled slots, in slot order, so child and slot indices differ after a
// removal: with slot 1 of three freed, slot 2 is child 1. SetGhostMode and SwitchShapeLayers count
// children the same way and must stay in step with this loop.
void CPhysicsCharacter::RebuildShape()
{
    std::vector<kit::ListShape::Child> children;
    for (size_t slot = 0; slot < shapes.size(); ++slot)
        if (shapes[slot] != nullptr)
            children.push_back({shapes[slot], shapeFilterWords[slot]});
    // With no shape left, the previous list and the body's shape stay as they are.
    if (children.empty())
        return;
    kit::ListShape* rebuilt = kit::ListShape::Create(children.data(), uint32_t(children.size()));
    if (listShape != nullptr)
        listShape->RemoveReference();
    listShape = rebuilt;
    if (body != nullptr)
        body->GetRigidBody().SetShape(*listShape);
}

// Leaves listShape alone; the destructor releases it separately.
void CPhysicsCharacter::ClearShapes()
{
    for (kit::Shape* shape : shapes)
        if (shape != nullptr)
            shape->RemoveReference();
    shapes.clear();
    shapeFilterWords.clear();
    freeSlots.clear();
}

void CPhysicsCharacter::RemoveShape(uint32_t slot)
{
    if (slot >= shapes.size() || shapes[slot] == nullptr)
        return;
    shapes[slot]->RemoveReference();
    shapes[slot] = nullptr;
    freeSlots.push_back(slot);
    RebuildShape();
}

void CPhysicsCharacter::RefilterBody(bool onlyRemovesContacts)
{
    if (body == nullptr)
        return;
    kit::RigidBody& rigid = body->GetRigidBody();
    // The list's words were changed in place, so the body's shape is refreshed even outside a
    // world; only the pair filtering needs one.
    rigid.RefreshShape();
    if (kit::World* world = rigid.GetWorld())
        world->UpdateCollisionFilterOnBody(rigid, onlyRemovesContacts ? kit::REFILTER_DISABLE_ONLY : kit::REFILTER_FULL);
}

void CPhysicsCharacter::SetGhostMode(bool on)
{
    if (listShape == nullptr)
        return;
    uint32_t child = 0;
    for (size_t slot = 0; slot < shapes.size(); ++slot)
    {
        if (shapes[slot] == nullptr)
            continue;
        const uint32_t word = shapeFilterWords[slot];
        // Only the list's child word changes. The slot's word keeps the ghost layer, which is how
        // turning the mode off finds these shapes again and restores them.
        if (GetFilterLayer(word) == CharacterGhostLayer)
            listShape->SetChildFilterWord(child, on ? SetFilterLayer(word, NoCollisionsLayer) : word);
        ++child;
    }
    // Turning the mode on can only take contacts away, so the cheaper disable-only pass is enough;
    // turning it off may bring pairs back and needs the full one.
    RefilterBody(on);
}

void CPhysicsCharacter::SwitchShapeLayers(uint32_t layerBits, uint32_t layerMask)
{
    if (listShape == nullptr || layerBits == 0)
        return;
    bool changed = false;
    uint32_t child = 0;
    for (size_t slot = 0; slot < shapes.size(); ++slot)
    {
        if (shapes[slot] == nullptr)
            continue;
        const uint32_t word = shapeFilterWords[slot];
        // The match is on the slot's own layer, not on one set by an earlier switch. With mask bit
        // 25 and layer bit 23, shapes made on layer 25 move to 23, and a later call with the same
        // mask and bit 25 puts them back.
        if ((LayerBit(GetFilterLayer(word)) & layerMask) != 0)
        {
            listShape->SetChildFilterWord(child, SetFilterLayerFromBits(word, layerBits));
            changed = true;
        }
        ++child;
    }
    if (changed)
        RefilterBody((layerBits & NoCollisionsBit) != 0);
}
