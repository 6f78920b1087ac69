// Building a physics system: parts, constraints, the part tree, links, the
// part shapes and their filter words, and placing it.
#include "physics/objects/PhysicsSystem.h"

#include "physics/HavokRes.h"
#include "physics/PhysicsCollisionFilter.h"
#include "physics/PhysicsLayers.h"
#include "physics/PhysicsWorld.h"
#include "physics/mesh/PhysicsShapeRes.h"
#include "physics/mesh/PhysicsShapeResManager.h"
#include "platform/physics/Constraint.h"
#include "platform/physics/MeshShapes.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shapes.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace
{
// Layers a system's low-resolution shapes may not take.
constexpr uint32_t kForbiddenLowLayers = 0x44052a1eu;
constexpr float kMaxLinearVelocity = 25.0f;
constexpr float kMaxLinearVelocityBullet = 50.0f;
constexpr float kMaxAngularVelocity = 10.0f;
// A floor, not a fixed value: bodies that allow a deeper penetration keep their own depth.
constexpr float kMinPenetrationDepth = 0.005f;
constexpr int32_t kMinQuality = 2;
constexpr int32_t kMaxQuality = 6;

// A body name is a head followed by dotted tokens: "s_wall.d_glass" has the head "s_wall". A name
// without a dot is all head.
std::string_view NameHead(std::string_view name)
{
    const size_t dot = name.find('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads b for the whole length of a. The casts
    // matter because tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The layer of a physics mesh's type for a system's asset shapes.
uint32_t AssetLayerBits(int32_t physicsType, uint32_t lo)
{
    switch (physicsType)
    {
    case 0:
        return LayerBit(23);
    case 2:
        return LayerBit(21);
    case 3:
        return LayerBit(22);
    case 4:
        return LayerBit(20);
    case 5:
        return LayerBit(28);
    // Type 1 and unlisted types take the system's own low layer bits.
    default:
        return lo;
    }
}
} // namespace

CPhysicsSystem::~CPhysicsSystem() { ReleaseAll(); }

// Runs at destruction, at the start of Init and when Init fails, so it must cope with a half-built
// system. Pointers are nulled as they are released, which makes a second call harmless.
void CPhysicsSystem::ReleaseAll()
{
    for (uint32_t i = 0; i < m_parts.size(); ++i)
    {
        SPhysicsPart& part = m_parts[i];
        if (part.listShape != nullptr)
            part.listShape->RemoveReference();
        if (part.meshShape != nullptr)
            part.meshShape->RemoveReference();
        part.listShape = nullptr;
        part.meshShape = nullptr;
        if (CPhysicsObjectDynamic* object = part.object)
        {
            // Cleared before the object is dealt with, so the part no longer points at something
            // being deleted. An object taken by an entity lives on without a body; the others
            // belong to the system and die here.
            part.object = nullptr;
            if (object->IsOwnedByEntity())
                object->ForgetSystem();
            else
                delete object;
        }
    }
    // Only after the loop, because the destructor of a deleted object still looks up its part and
    // body by index.
    m_parts.clear();
    m_constraints.clear();
    m_partConstraints.clear();
    m_children.clear();
    m_links.clear();
    // The bodies belong to this kit system, so its reference is dropped after the objects that
    // touch them are done.
    if (m_physicsSystem != nullptr)
        m_physicsSystem->RemoveReference();
    m_physicsSystem = nullptr;
    if (m_havokRes != nullptr)
        m_havokRes->Release();
    m_havokRes = nullptr;
    if (m_shapeRes != nullptr)
        m_shapeRes->Release();
    m_shapeRes = nullptr;
}

// The meshes lie in depth-first order, each followed by its children's subtrees, with only a child
// count to tell where they end. Counts {2, 0, 1, 0} are one valid tree; {2, 0} fails because the
// second child would lie past the end. The later tree walks rely on this check.
bool CPhysicsSystem::CheckTree(const CPhysicsShapeRes& shapes) const
{
    const uint32_t count = shapes.GetMeshCount();
    // Returns the index after the subtree at index, or count + 1 on error.
    auto walk = [&](auto& self, uint32_t index, uint32_t depth) -> uint32_t {
        // The depth limit also bounds the recursion in GetSubtreeSize, which has no check of its
        // own.
        if (depth > MaxPartDepth || index >= count)
            return count + 1;
        uint32_t next = index + 1;
        const uint32_t children = shapes.GetMesh(index).childCount;
        for (uint32_t k = 0; k < children; ++k)
        {
            if (next >= count)
                return count + 1;
            next = self(self, next, depth + 1);
            if (next > count)
                return next;
        }
        return next;
    };
    uint32_t index = 0;
    // The list may hold several trees one after another; each pass starts at the next root.
    while (index < count)
    {
        index = walk(walk, index, 0);
        if (index > count)
            return false;
    }
    return true;
}

// Everything that can fail is checked before any part is built. On false the system is empty
// again; on true the root parts have been appended to activeParts.
bool CPhysicsSystem::Init(const SPhysicsObjectResources& resources, const String& assetPath, const String& meshPath,
                          const kit::Vector4& position, const kit::Quaternion& rotation,
                          TDynArray<uint32_t>& activeParts, float massScale, int32_t qualityType)
{
    ReleaseAll();
    m_qualityType = qualityType;
    m_havokRes = resources.assets != nullptr ? resources.assets->Get(CPath(assetPath)) : nullptr;
    m_physicsSystem = m_havokRes != nullptr ? m_havokRes->ClonePhysicsSystem() : nullptr;
    m_shapeRes = resources.shapes != nullptr ? resources.shapes->Get(meshPath) : nullptr;
    if (m_physicsSystem == nullptr || m_shapeRes == nullptr || !CheckTree(*m_shapeRes))
    {
        ReleaseAll();
        return false;
    }
    m_systemGroup = resources.filter != nullptr ? resources.filter->TakeSystemGroup() : 0;
    // The order matters. Constraints and links need the bodies and types from BuildParts, the
    // shapes need the child table and depths from BuildChildren, and disabling needs the finished
    // list shapes. Place comes last because the initial transforms must be taken before the bodies
    // move.
    BuildParts(resources, massScale);
    BuildConstraints();
    BuildChildren();
    BuildLinks();
    BuildPartShapes(resources);
    DisableInitialChildren();
    Place(position, rotation, activeParts);
    return true;
}

void CPhysicsSystem::BuildParts(const SPhysicsObjectResources&, float massScale)
{
    // One part for each mesh, under the same index. The array must not grow later, as objects and
    // tables refer to parts by index.
    m_parts.assign(m_shapeRes->GetMeshCount(), SPhysicsPart());
    // A value outside the range falls back to the lowest quality and is not clamped to the nearer
    // end: 9 becomes 2, not 6.
    if (m_qualityType < kMinQuality || m_qualityType > kMaxQuality)
        m_qualityType = kMinQuality;
    for (kit::RigidBody* body : m_physicsSystem->GetRigidBodies())
    {
        const std::string& name = body->GetName();
        const int32_t mesh = m_shapeRes->FindMesh(String(name.c_str()));
        // A body without a mesh of its name, or with a name already taken, gets no part. It stays
        // in the kit system and is still moved by TransformSystem.
        if (mesh < 0 || m_parts[size_t(mesh)].body != nullptr)
            continue;
        body->SetMaxLinearVelocity(m_qualityType == kit::QUALITY_BULLET ? kMaxLinearVelocityBullet : kMaxLinearVelocity);
        body->SetMaxAngularVelocity(kMaxAngularVelocity);
        body->SetQualityType(kit::QualityType(m_qualityType));
        if (body->GetAllowedPenetrationDepth() < kMinPenetrationDepth)
            body->SetAllowedPenetrationDepth(kMinPenetrationDepth);
        // The inertia is scaled along with the mass, so the balance between turning and moving
        // stays the same: a scale of 2 takes mass 10 to 20 and doubles each inertia row. Bodies of
        // zero mass are left alone.
        if (massScale != 1.0f && body->GetMass() > 0.0f)
        {
            kit::Vector4 inertia[3];
            body->GetInertiaLocal(inertia);
            for (kit::Vector4& row : inertia)
                row = row * massScale;
            body->SetInertiaLocal(inertia);
            body->SetMass(body->GetMass() * massScale);
        }
        SPhysicsPart& part = m_parts[size_t(mesh)];
        part.body = body;
        part.childCount = m_shapeRes->GetMesh(uint32_t(mesh)).childCount;
        part.inverseInitialTransform = body->GetTransform().Inverse();
        // The mesh is stored in the entity's frame, while a body's shape is local to the body. For
        // an unrotated body at (0, 0, 2), a mesh point at (0, 0, 2) must land on the body's
        // origin.
        part.meshShape = kit::TransformShape::Create(*m_shapeRes->GetMoppShape(uint32_t(mesh)), part.inverseInitialTransform);
        // Taken now because BuildPartShapes replaces the body's shape with the list.
        part.assetShape = &body->GetShape();
        part.type = PPT_SHOOTABLE;
        part.state = PPS_NOT_ACTIVE;
        // The first letters of the name choose the behaviour, in either case. "dg_crate" is
        // destructible, does not collide at the same depth and uses the shared group; "sm_door" is
        // shootable with only the same-depth flag. Other first letters count as shootable.
        if (!name.empty())
        {
            const char first = char(std::tolower(static_cast<unsigned char>(name[0])));
            if (first == 's')
                part.type = PPT_SHOOTABLE;
            else if (first == 'd')
                part.type = PPT_DESTRUCTIBLE;
        }
        if (name.size() > 1)
        {
            const char second = char(std::tolower(static_cast<unsigned char>(name[1])));
            part.noCollideSameDepth = second == 'm' || second == 'g';
            part.sharedGroup = second == 'g';
        }
        // Made after part.body is set, because the constructor reads the body through the system.
        // The system owns the object until an entity takes it.
        part.object = new CPhysicsObjectDynamic(*this, uint32_t(mesh));
    }
    // Parts without a body still know their children for the tree walks.
    for (uint32_t i = 0; i < m_parts.size(); ++i)
        m_parts[i].childCount = m_shapeRes->GetMesh(i).childCount;
}

void CPhysicsSystem::BuildConstraints()
{
    const std::vector<kit::Constraint*>& constraints = m_physicsSystem->GetConstraints();
    // useCount is the number of ends present, and the constraint goes in at 2. One without a
    // second body starts at 1, since its other end is the world.
    for (kit::Constraint* constraint : constraints)
        m_constraints.push_back({constraint, constraint->GetBodyB() == nullptr ? 1u : 0u});
    for (SPhysicsPart& part : m_parts)
    {
        // Each part's constraints are a range in one shared array. A constraint between two parts
        // is listed under both.
        part.firstConstraint = uint32_t(m_partConstraints.size());
        if (part.body != nullptr)
            for (uint32_t k = 0; k < constraints.size(); ++k)
                if (&constraints[k]->GetBodyA() == part.body || constraints[k]->GetBodyB() == part.body)
                    m_partConstraints.push_back(k);
        part.constraintCount = uint32_t(m_partConstraints.size()) - part.firstConstraint;
    }
}

// Adds up the subtrees that follow the part. Counts {2, 0, 1, 0} give part 0 the size 1 + 1 + 2 =
// 4.
uint32_t CPhysicsSystem::GetSubtreeSize(uint32_t part) const
{
    uint32_t size = 1;
    uint32_t child = part + 1;
    for (uint32_t k = 0; k < m_parts[part].childCount && child < m_parts.size(); ++k)
    {
        const uint32_t sub = GetSubtreeSize(child);
        size += sub;
        child += sub;
    }
    return size;
}

// Finds a child by stepping over its earlier siblings' subtrees: with counts {2, 0, 1, 0}, child 1
// of part 0 is part 2. BuildChildren stores these answers for GetChildPartIndex.
int32_t CPhysicsSystem::GetChildPart(uint32_t part, uint32_t i) const
{
    if (part >= m_parts.size() || i >= m_parts[part].childCount)
        return -1;
    uint32_t child = part + 1;
    for (uint32_t k = 0; k < i; ++k)
        child += GetSubtreeSize(child);
    return child < m_parts.size() ? int32_t(child) : -1;
}

int32_t CPhysicsSystem::GetChildPartIndex(uint32_t part, int32_t i) const
{
    if (part >= m_parts.size() || i < 0 || uint32_t(i) >= m_parts[part].childCount)
        return -1;
    return int32_t(m_children[m_parts[part].firstChild + uint32_t(i)]);
}

void CPhysicsSystem::BuildChildren()
{
    for (uint32_t i = 0; i < m_parts.size(); ++i)
    {
        SPhysicsPart& part = m_parts[i];
        part.firstChild = uint32_t(m_children.size());
        for (uint32_t k = 0; k < part.childCount; ++k)
        {
            const int32_t child = GetChildPart(i, k);
            m_children.push_back(uint32_t(child));
            // Parents come before their children in the array, so the parent's depth is already
            // final here.
            m_parts[size_t(child)].depth = part.depth + 1;
        }
    }
}

String CPhysicsSystem::BodyName(uint32_t part) const
{
    const kit::RigidBody* body = m_parts[part].body;
    return body != nullptr ? String(body->GetName().c_str()) : String();
}

int32_t CPhysicsSystem::FindPartByName(const String& name) const
{
    // The wanted name is compared with the head only, so a name with a dot in it finds nothing.
    // The first match wins.
    const std::string_view wanted(name.GetText());
    for (uint32_t i = 0; i < m_parts.size(); ++i)
        if (m_parts[i].body != nullptr && EqualNoCase(NameHead(m_parts[i].body->GetName()), wanted))
            return int32_t(i);
    return -1;
}

void CPhysicsSystem::BuildLinks()
{
    for (uint32_t i = 0; i < m_parts.size(); ++i)
    {
        SPhysicsPart& part = m_parts[i];
        part.firstLink = uint32_t(m_links.size());
        if (part.body != nullptr)
        {
            std::string_view rest(part.body->GetName());
            size_t dot = rest.find('.');
            // Each token after the head names one destructible part: "s_wall.d_glass.d_frame"
            // links to the parts headed "d_glass" and "d_frame", in that order. A token without a
            // match adds no link.
            while (dot != std::string_view::npos)
            {
                rest = rest.substr(dot + 1);
                dot = rest.find('.');
                const std::string_view token = dot == std::string_view::npos ? rest : rest.substr(0, dot);
                for (uint32_t j = 0; j < m_parts.size(); ++j)
                    if (j != i && m_parts[j].body != nullptr && m_parts[j].type == PPT_DESTRUCTIBLE &&
                        EqualNoCase(NameHead(m_parts[j].body->GetName()), token))
                    {
                        m_links.push_back(j);
                        break;
                    }
            }
        }
        part.linkCount = uint32_t(m_links.size()) - part.firstLink;
    }
}

// Each list is laid out as own asset shape, children's asset shapes, own mesh, children's meshes.
// That makes 2c + 2 entries for c carried children, and DisableInitialChildren and
// UpdatePartCollisionLayers depend on this order.
void CPhysicsSystem::BuildPartShapes(const SPhysicsObjectResources& resources)
{
    const uint16_t assetGroup = m_havokRes->GetSystemGroup();
    for (uint32_t i = 0; i < m_parts.size(); ++i)
    {
        SPhysicsPart& part = m_parts[i];
        if (part.body == nullptr)
            continue;
        // A shootable part carries its children's shapes while they are on
        // it; children without a body have nothing to carry.
        bool carries = part.type == PPT_SHOOTABLE && part.childCount > 0;
        // One child without a body stops the part from carrying any of them.
        for (uint32_t k = 0; carries && k < part.childCount; ++k)
            carries = m_parts[m_children[part.firstChild + k]].body != nullptr;
        const uint32_t c = carries ? part.childCount : 0;

        const uint32_t group = part.sharedGroup ? assetGroup : m_systemGroup;
        const int32_t physicsType = m_shapeRes->GetMesh(i).physicsType;
        const uint32_t layerBits = physicsType == -1 ? m_collisionGroupLo : AssetLayerBits(physicsType, m_collisionGroupLo);
        const uint32_t own = part.body->GetCollisionFilterInfo();
        // A word from the asset keeps its other bits and changes only layer and group. Otherwise a
        // new one is packed: group 3, depth 1 and no same-depth flag give 0x30860 before the layer
        // is set.
        uint32_t assetWord;
        if (own != 0)
            assetWord = SetFilterSystemGroup(SetFilterLayerFromBits(own, layerBits), group);
        else
            assetWord = SetFilterLayerFromBits((uint32_t(group) << 16) | (part.depth << 11) | (part.depth << 6) |
                                                   (part.noCollideSameDepth ? 0u : 32u),
                                               layerBits);
        // Only the lowest layer counts: bits 0x28 give layer 3.
        const uint32_t meshLayer = LowestSetBitIndex(m_collisionGroupHi) & 31;
        // Takes a fresh group at every call, so with a filter each mesh shape in the list gets its
        // own group.
        auto meshWord = [&] {
            const uint32_t fresh = resources.filter != nullptr ? resources.filter->TakeSystemGroup() : 0;
            return SetFilterSystemGroup(SetFilterLayer(0, meshLayer), fresh);
        };

        std::vector<kit::ListShape::Child> children;
        std::vector<kit::Shape*> made;
        children.push_back({part.assetShape, assetWord});
        for (uint32_t k = 0; k < c; ++k)
        {
            const SPhysicsPart& child = m_parts[m_children[part.firstChild + k]];
            // The child's initial transform seen from the parent's body: with the parent at (0, 0,
            // 1) and the child at (0, 0, 3), both unrotated, the offset is (0, 0, 2).
            const kit::Transform relative = part.inverseInitialTransform * child.inverseInitialTransform.Inverse();
            made.push_back(kit::TransformShape::Create(*child.assetShape, relative));
            children.push_back({made.back(), assetWord});
        }
        children.push_back({part.meshShape, meshWord()});
        for (uint32_t k = 0; k < c; ++k)
        {
            const SPhysicsPart& child = m_parts[m_children[part.firstChild + k]];
            const kit::Transform relative = part.inverseInitialTransform * child.inverseInitialTransform.Inverse();
            made.push_back(kit::TransformShape::Create(*child.meshShape, relative));
            children.push_back({made.back(), meshWord()});
        }
        part.listShape = kit::ListShape::Create(children.data(), uint32_t(children.size()));
        // Drops the references from Create; the wrappers live on through the list.
        for (kit::Shape* shape : made)
            shape->RemoveReference();
        // Filtering now rests on the words of the list entries. The body's own word was read
        // above, before this reset.
        part.body->SetCollisionFilterInfo(0);
        part.body->SetShape(*part.listShape);
    }
}

void CPhysicsSystem::DisableInitialChildren()
{
    for (SPhysicsPart& part : m_parts)
    {
        // A part that carries nothing has 2 entries, so this size test lets through only lists
        // that hold the children's shapes.
        if (part.listShape == nullptr || part.type != PPT_SHOOTABLE || part.childCount == 0 ||
            part.listShape->GetChildCount() != 2 * part.childCount + 2)
            continue;
        const uint32_t c = part.childCount;
        // With two children the list has 6 entries, and 3, 1 and 2 go off. The part's own asset
        // shape and the children's meshes stay on; the children's meshes stand in for its own
        // mesh.
        part.listShape->SetChildEnabled(c + 1, false);
        for (uint32_t k = 1; k <= c; ++k)
            part.listShape->SetChildEnabled(k, false);
    }
}

void CPhysicsSystem::Activate(uint32_t part)
{
    // The state is a set of flags: three are cleared and the rest survive.
    m_parts[part].state = (m_parts[part].state & ~uint32_t(PPS_UNKNOWN | PPS_NOT_ACTIVE | PPS_DESTROYED)) | PPS_ACTIVE;
}

void CPhysicsSystem::Place(const kit::Vector4& position, const kit::Quaternion& rotation,
                           TDynArray<uint32_t>& activeParts)
{
    kit::Quaternion unit = rotation;
    unit.Normalise();
    TransformSystem(position, unit);
    uint32_t index = 0;
    while (index < m_parts.size())
    {
        if (m_parts[index].object != nullptr)
        {
            Activate(index);
            m_parts[index].isRoot = true;
            activeParts.PushBack(index);
        }
        // Skips the whole subtree to reach the next root, so children are not activated. Counts
        // {1, 0, 0} have the roots 0 and 2.
        index += GetSubtreeSize(index);
    }
}

// Moves the bodies by the same transform, so their places relative to each other hold. The move is
// applied on top of the present transforms; a second call adds to the first.
void CPhysicsSystem::TransformSystem(const kit::Vector4& position, const kit::Quaternion& rotation)
{
    const kit::Transform move = kit::Transform::FromQuaternion(rotation, position);
    for (kit::RigidBody* body : m_physicsSystem->GetRigidBodies())
    {
        const kit::Transform placed = move * body->GetTransform();
        body->SetPositionAndRotation(placed.translation, placed.rotation.ToQuaternion());
    }
}

void CPhysicsSystem::AddPart(CPhysicsWorld& world, uint32_t part)
{
    SPhysicsPart& p = m_parts[part];
    if (p.body == nullptr)
        return;
    world.QueueAddEntity(*p.body);
    for (uint32_t k = 0; k < p.constraintCount; ++k)
    {
        SPhysicsConstraint& constraint = m_constraints[m_partConstraints[p.firstConstraint + k]];
        // Equal to 2, not at least 2, so the constraint is queued once, when its last missing end
        // arrives. Calls to AddPart and RemovePart must pair up to keep the count right.
        if (++constraint.useCount == 2)
            world.QueueAddConstraint(*constraint.instance);
    }
}

void CPhysicsSystem::RemovePart(CPhysicsWorld& world, uint32_t part)
{
    SPhysicsPart& p = m_parts[part];
    if (p.body == nullptr)
        return;
    // Constraints leave before the body, so that none stays in the world with an end missing.
    for (uint32_t k = 0; k < p.constraintCount; ++k)
    {
        SPhysicsConstraint& constraint = m_constraints[m_partConstraints[p.firstConstraint + k]];
        // Compares the count before the decrement: going from 2 to 1 takes the constraint out,
        // going from 1 to 0 only counts.
        if (constraint.useCount > 0 && constraint.useCount-- == 2)
            world.RemoveConstraint(*constraint.instance);
    }
    world.RemoveEntity(*p.body);
}

void CPhysicsSystem::SetCollisionLayers(uint32_t hi, uint32_t lo)
{
    // One forbidden bit in lo rejects the whole call, and hi is then not stored either.
    if ((lo & kForbiddenLowLayers) != 0)
        return;
    // Only stored here. BuildPartShapes reads both values, so they must be set before Init to
    // shape its filter words.
    m_collisionGroupHi = hi;
    m_collisionGroupLo = lo;
}

void CPhysicsSystem::UpdatePartCollisionLayers(uint32_t part, uint32_t hi, uint32_t lo)
{
    SPhysicsPart& p = m_parts[part];
    if (p.listShape == nullptr)
        return;
    const uint32_t own = p.body->GetCollisionFilterInfo();
    // The count is even, 2 or 2c + 2, so halving it finds the border: of 6 entries, 0 to 2 take lo
    // and 3 to 5 take hi.
    const uint32_t count = p.listShape->GetChildCount();
    // The asset shapes are the first half, the mesh shapes the second.
    for (uint32_t k = 0; k < count; ++k)
        p.listShape->SetChildFilterWord(k, SetFilterLayerFromBits(own, k < count / 2 ? lo : hi));
}

// Rewrites the words of existing list shapes but leaves the stored layer bits as they were, so a
// later Init uses the stored ones.
void CPhysicsSystem::UpdateCollisionLayers(uint32_t hi, uint32_t lo)
{
    for (uint32_t i = 0; i < m_parts.size(); ++i)
        UpdatePartCollisionLayers(i, hi, lo);
}

String CPhysicsSystem::GetAssetPath() const
{
    return m_havokRes != nullptr ? m_havokRes->GetPath().ToString() : String();
}

// Called by the object's destructor. Only the pointer goes; the part keeps its body and shapes.
void CPhysicsSystem::ClearPartObject(uint32_t part)
{
    if (part < m_parts.size())
        m_parts[part].object = nullptr;
}
