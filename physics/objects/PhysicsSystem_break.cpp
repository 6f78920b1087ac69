// A built physics system while it is played: breaking parts, placing the
// pieces, shape keys, states and the information tree.
#include "physics/objects/PhysicsSystem.h"

#include "physics/PhysicsConstraintListener.h"
#include "physics/PhysicsContactListener.h"
#include "physics/PhysicsWorld.h"
#include "platform/physics/Constraint.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shapes.h"

namespace
{
// Indexed by the state value itself: 1, 2, 4 and 8 have names and the other indices hold null,
// which PartInfo turns into an empty string.
const char* const kStateNames[] = {nullptr, "Unknown", "Not Active", nullptr, "Active", nullptr, nullptr, nullptr,
                                   "Destroyed"};
static_assert(sizeof(kStateNames) / sizeof(kStateNames[0]) == PPS_DESTROYED + 1, "one entry per state value");
const char* const kTypeNames[] = {"Unknown", "Shootable", "Destructible"};
static_assert(sizeof(kTypeNames) / sizeof(kTypeNames[0]) == PPT_DESTRUCTIBLE + 1, "one entry per part type");
} // namespace

// A destructible part breaks at once, whatever the slot: its children are activated and placed,
// then its linked parts are broken in turn. A shootable part loses only the child in slot, and is
// destroyed when the last one has gone. With three children, the first two successful calls return
// false although each appends a child to activated; the third returns true. Callers therefore have
// to read the two lists as well as the result.
bool CPhysicsSystem::BreakPart(uint32_t index, int32_t slot, TDynArray<uint32_t>& destroyed,
                               TDynArray<uint32_t>& activated)
{
    if (index >= m_parts.size())
        return false;
    SPhysicsPart& part = m_parts[index];
    // The low four bits hold the state and bit 16 is kept apart from them, hence the mask. A part
    // that is inactive, destroyed or already processed is left alone.
    if ((part.state & 15) != PPS_ACTIVE || (part.state & PPS_BREAK_PROCESSED) != 0)
        return false;
    if (part.type == PPT_DESTRUCTIBLE)
    {
        part.state |= PPS_BREAK_PROCESSED;
        for (uint32_t k = 0; k < part.childCount; ++k)
        {
            const uint32_t child = m_children[part.firstChild + k];
            Activate(child);
            PlaceChild(index, k);
            activated.PushBack(child);
        }
        // The state must change before the links are followed. If two parts link to each other,
        // the call that comes back here finds this one no longer active and returns, which ends
        // the recursion.
        part.state = (part.state & ~15u) | PPS_DESTROYED;
        destroyed.PushBack(index);
        // Slot -1 names no child, so a link can break a destructible part but leaves a shootable
        // one as it is.
        for (uint32_t k = 0; k < part.linkCount; ++k)
            BreakPart(m_links[part.firstLink + k], -1, destroyed, activated);
        return true;
    }
    if (part.type != PPT_SHOOTABLE)
        return false;
    if (part.childCount == 0 || slot < 0 || uint32_t(slot) >= part.childCount)
        return false;
    const uint32_t child = m_children[part.firstChild + uint32_t(slot)];
    // A child that has already come off is no longer in the not active state. Testing this keeps a
    // second hit on the same slot from counting twice in brokenCount.
    if ((m_parts[child].state & 15) != PPS_NOT_ACTIVE)
        return false;
    BreakOffChild(index, uint32_t(slot));
    Activate(child);
    PlaceChild(index, uint32_t(slot));
    activated.PushBack(child);
    if (part.brokenCount < part.childCount)
        return false;
    part.state = (part.state & ~15u) | PPS_DESTROYED | PPS_BREAK_PROCESSED;
    destroyed.PushBack(index);
    return true;
}

// Takes one child's two shapes out of the part's list and counts the loss. With c = 3 and slot 1
// the list has 8 entries, and entries 2 (asset shape) and 6 (mesh shape) are switched off. The
// count goes up even when the part has no list of that layout, because BreakPart compares it with
// childCount.
void CPhysicsSystem::BreakOffChild(uint32_t index, uint32_t slot)
{
    SPhysicsPart& part = m_parts[index];
    const uint32_t c = part.childCount;
    if (part.listShape != nullptr && part.listShape->GetChildCount() == 2 * c + 2)
    {
        // Entry 0 is still enabled only at the first break. There the part's own asset shape gives
        // way to the separate shapes of its children. Doing this again at a later break would
        // bring back the shapes of children already gone, and doing it after the two lines below
        // would bring back this one.
        if (part.listShape->IsChildEnabled(0))
        {
            part.listShape->SetChildEnabled(0, false);
            for (uint32_t k = 1; k <= c; ++k)
                part.listShape->SetChildEnabled(k, true);
        }
        part.listShape->SetChildEnabled(slot + 1, false);
        part.listShape->SetChildEnabled(slot + c + 2, false);
        part.body->RefreshShape();
    }
    ++part.brokenCount;
}

// Applies to the child's initial pose the movement the parent has made since its own initial pose.
// Along one axis, with the parent built at 10 and the child at 12, a parent now at 15 puts the
// child at 15 - 10 + 12 = 17. Nothing moves if either body is missing.
void CPhysicsSystem::PlaceChild(uint32_t index, uint32_t slot)
{
    const SPhysicsPart& part = m_parts[index];
    SPhysicsPart& child = m_parts[m_children[part.firstChild + slot]];
    if (part.body == nullptr || child.body == nullptr)
        return;
    const kit::Transform placed =
        part.body->GetTransform() * part.inverseInitialTransform * child.inverseInitialTransform.Inverse();
    child.body->SetPositionAndRotation(placed.translation, placed.rotation.ToQuaternion());
}

void CPhysicsSystem::SetListChildEnabled(uint32_t index, uint32_t listIndex, bool enabled)
{
    SPhysicsPart& part = m_parts[index];
    if (part.listShape == nullptr || listIndex >= part.listShape->GetChildCount())
        return;
    part.listShape->SetChildEnabled(listIndex, enabled);
    part.body->RefreshShape();
}

void CPhysicsSystem::SetChildAssetShapeEnabled(uint32_t index, uint32_t slot, bool enabled)
{
    SetListChildEnabled(index, slot + 1, enabled);
}

void CPhysicsSystem::SetChildMeshShapeEnabled(uint32_t index, uint32_t slot, bool enabled)
{
    SetListChildEnabled(index, slot + m_parts[index].childCount + 2, enabled);
}

// A part without a list shape reports its children as enabled, here and in the mesh variant below.
bool CPhysicsSystem::IsChildAssetShapeEnabled(uint32_t index, uint32_t slot) const
{
    const SPhysicsPart& part = m_parts[index];
    return part.listShape == nullptr || part.listShape->IsChildEnabled(slot + 1);
}

bool CPhysicsSystem::IsChildMeshShapeEnabled(uint32_t index, uint32_t slot) const
{
    const SPhysicsPart& part = m_parts[index];
    return part.listShape == nullptr || part.listShape->IsChildEnabled(slot + part.childCount + 2);
}

// Only the children's mesh shapes give a slot. With c = 3, keys 5, 6 and 7 become slots 0, 1 and
// 2; the part's own shapes (0 and 4) and the children's asset shapes (1 to 3) give -1.
int32_t CPhysicsSystem::ChildSlotFromShapeKey(uint32_t index, int32_t key) const
{
    if (index >= m_parts.size())
        return -1;
    const SPhysicsPart& part = m_parts[index];
    const int32_t c = int32_t(part.childCount);
    if (part.type != PPT_SHOOTABLE || c == 0 || key < c + 2 || key > 2 * c + 1)
        return -1;
    return key - c - 2;
}

int32_t CPhysicsSystem::ChildPartFromShapeKey(uint32_t index, int32_t key) const
{
    const int32_t slot = ChildSlotFromShapeKey(index, key);
    return slot < 0 ? -1 : GetChildPartIndex(index, slot);
}

// Replaces the low four bits only. A processed break stays recorded, so BreakPart still refuses a
// part whose state was merely set back to active here.
uint32_t CPhysicsSystem::SetPartState(uint32_t index, uint32_t state)
{
    if (index < m_parts.size())
        m_parts[index].state = (m_parts[index].state & ~15u) | (state & 15u);
    return index;
}

void CPhysicsSystem::CollectActiveParts(TDynArray<uint32_t>& out) const
{
    for (uint32_t i = 0; i < m_parts.size(); ++i)
        if ((m_parts[i].state & 15) == PPS_ACTIVE)
            out.PushBack(i);
}

void CPhysicsSystem::DeleteDestroyedObjects(CPhysicsContactListener* contacts)
{
    for (SPhysicsPart& part : m_parts)
    {
        if ((part.state & 15) != PPS_DESTROYED || part.object == nullptr)
            continue;
        CPhysicsObjectDynamic* object = part.object;
        // The subscription has to be ended while the object still exists, since the object's info
        // holds it.
        if (contacts != nullptr && object->info.contactSubscription != nullptr && part.body != nullptr)
            contacts->UnregisterEntity(*part.body);
        delete object;
        // Cleared so that a second call skips the part; from then on the information tree shows it
        // under an empty name.
        part.object = nullptr;
    }
}

bool CPhysicsSystem::IsAnyTopLevelActive() const
{
    uint32_t index = 0;
    while (index < m_parts.size())
    {
        if (m_parts[index].body != nullptr && m_parts[index].body->IsActive())
            return true;
        // Parts are stored in pre-order, so adding the subtree size leads to the next top-level
        // part. A root at 0 with a subtree of 4 parts is followed by the root at 4.
        index += GetSubtreeSize(index);
    }
    return false;
}

uint32_t CPhysicsSystem::PlaceRootByName(const String& name, const kit::Vector4& position,
                                         const kit::Quaternion& rotation)
{
    uint32_t index = 0;
    while (index < m_parts.size())
    {
        const SPhysicsPart& part = m_parts[index];
        if (part.object != nullptr && BodyName(index) == name)
        {
            part.object->SetTransform(position, rotation);
            Activate(index);
            return index;
        }
        index += GetSubtreeSize(index);
    }
    return 0;
}

// Recurses through the children; the depth limit that Init enforces also bounds this recursion.
SPhysicsPartInfo CPhysicsSystem::PartInfo(uint32_t index, bool animated) const
{
    const SPhysicsPart& part = m_parts[index];
    SPhysicsPartInfo info;
    const uint32_t state = part.state & 15;
    if (state < sizeof(kStateNames) / sizeof(kStateNames[0]) && kStateNames[state] != nullptr)
        info.state = String(kStateNames[state]);
    if (part.type <= PPT_DESTRUCTIBLE)
        info.type = String(kTypeNames[part.type]);
    info.animated = animated;
    for (uint32_t k = 0; k < part.childCount; ++k)
    {
        const int32_t child = GetChildPart(index, k);
        if (child >= 0)
            info.children.push_back({m_parts[size_t(child)].object != nullptr ? BodyName(uint32_t(child)) : String(),
                                     PartInfo(uint32_t(child), animated)});
    }
    return info;
}

void CPhysicsSystem::GetSystemInfo(std::vector<std::pair<String, SPhysicsPartInfo>>& out, bool animated) const
{
    out.clear();
    for (uint32_t i = 0; i < m_parts.size(); ++i)
        if (m_parts[i].isRoot)
            out.emplace_back(m_parts[i].object != nullptr ? BodyName(i) : String(), PartInfo(i, animated));
}

// Appends to out without clearing it. A constraint between two bodies of the same entity is added
// once, and a missing second body counts as not owned.
void CPhysicsSystem::CollectEntityConstraints(const CEntity& entity, std::vector<kit::Constraint*>& out) const
{
    auto owned = [&entity](const kit::RigidBody* body) {
        const CPhysicsEntityInfo* info = body != nullptr ? GetEntityInfo(body->GetUserData()) : nullptr;
        return info != nullptr && info->owner == &entity;
    };
    for (const SPhysicsConstraint& constraint : m_constraints)
        if (constraint.useCount != 0 &&
            (owned(&constraint.instance->GetBodyA()) || owned(constraint.instance->GetBodyB())))
            out.push_back(constraint.instance);
}

// The list is gathered anew at each call, so the constraint behind a given n can change when use
// counts do.
kit::Constraint* CPhysicsSystem::GetEntityConstraint(const CEntity& entity, uint32_t n) const
{
    std::vector<kit::Constraint*> constraints;
    CollectEntityConstraints(entity, constraints);
    return n < constraints.size() ? constraints[n] : nullptr;
}

bool CPhysicsSystem::TrackEntityContacts(CPhysicsWorld& world, CPhysicsObject& object, float minDistance,
                                         float minAngularSpeed, uint8_t flags, uint8_t axis) const
{
    kit::RigidBody* body = object.GetRigidBody();
    CPhysicsContactListener* contacts = world.GetContactListener();
    if (body == nullptr || contacts == nullptr)
        return false;
    return contacts->RegisterEntity(*body, minDistance, 0.0f, flags, minAngularSpeed, axis);
}

// The result tells whether the entity had constraints in use, not what the listener made of them.
bool CPhysicsSystem::TrackEntityConstraints(CPhysicsWorld& world, const CEntity& entity, float minInterval,
                                            float threshold, bool compareDirections, bool useAngularVelocity) const
{
    CPhysicsConstraintListener* listener = world.GetConstraintListener();
    if (listener == nullptr)
        return false;
    std::vector<kit::Constraint*> constraints;
    CollectEntityConstraints(entity, constraints);
    for (kit::Constraint* constraint : constraints)
        listener->TrackConstraint(*constraint, minInterval, threshold, compareDirections, useAngularVelocity);
    return !constraints.empty();
}
