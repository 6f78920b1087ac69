// The transform hierarchy's structure, local writes, dirty marking and
// on-demand recomputation.
#include "world/TransformManager.h"

#include "world/Entity.h"
#include "world/TransformWalk.h"

#include <vector>

namespace
{
// The state of a fresh slot. ReleaseNode writes it back, which is why CreateNode need not reset a
// slot taken from the free list.
const STransformRecord kIdentityRecord{};

// v scaled to unit length; (1, 0, 0) when it is not longer than 1e-7.
Vec3 NormalisedOrX(Vec3 v)
{
    return v.Normalise() > kGeomEpsilon ? v : Vec3(1.0f, 0.0f, 0.0f);
}

// The chain of nodes an on-demand recomputation cleans, bottom up. Chains
// are short; a deep one spills to the heap.
class CDirtyChain
{
public:
    // The first 32 nodes go into the inline array; entry 35 is then found at m_spill[3].
    void Push(uint32_t node)
    {
        if (m_count < kInline)
            m_inline[m_count] = node;
        else
            m_spill.push_back(node);
        ++m_count;
    }
    uint32_t Count() const { return m_count; }
    uint32_t operator[](uint32_t i) const { return i < kInline ? m_inline[i] : m_spill[i - kInline]; }

private:
    static constexpr uint32_t kInline = 32;
    uint32_t m_inline[kInline];
    std::vector<uint32_t> m_spill;
    uint32_t m_count = 0;
};
} // namespace

CTransformManager::CTransformManager(CJobManager& jobs, IVisibilityScene& scene) : m_jobs(jobs), m_scene(scene) {}

CTransformManager::~CTransformManager() = default;

uint32_t CTransformManager::CreateNode(CEntity* owner)
{
    uint32_t node;
    if (!m_freeList.Empty())
    {
        node = m_freeList.Back();
        m_freeList.PopBack();
    }
    else
    {
        // Records, links, owners, stamps and dirty bits are parallel arrays indexed by the node,
        // so they must grow together.
        node = m_records.Count();
        m_records.PushBack(kIdentityRecord);
        m_links.PushBack(STransformLinks());
        m_owners.PushBack(nullptr);
        m_stamps.PushBack(0);
        m_dirty.Resize(node + 1);
        m_dirty.UnsetAtomic(node);
    }
    // Any value other than the current stamp will do: it lets ListChanged list the node during the
    // present update, even if the slot's former user was already listed in it.
    m_stamps[node] = int16_t(m_updateStamp - 1);
    m_owners[node] = owner;
    return node;
}

// The parent's child list and the children's parent fields are not touched, so the node must be
// out of the hierarchy beforehand; otherwise they would still name a slot that CreateNode can hand
// out again.
void CTransformManager::ReleaseNode(uint32_t node)
{
    if (node == NO_NODE)
        return;
    m_freeList.PushBack(node);
    m_records[node] = kIdentityRecord;
    m_links[node] = STransformLinks();
    m_dirty.UnsetAtomic(node);
    m_owners[node] = nullptr;
}

// Siblings form a singly linked list, so removing any but the first child means walking to its
// predecessor: in A, B, C, unlinking B makes A point to C. The node keeps its own firstChild, so
// its subtree moves along with it.
void CTransformManager::UnlinkChild(uint32_t node, uint32_t parent)
{
    STransformLinks& links = m_links[node];
    links.parent = NO_NODE;
    if (m_links[parent].firstChild == node)
        m_links[parent].firstChild = links.nextSibling;
    else
    {
        uint32_t sibling = m_links[parent].firstChild;
        while (sibling != NO_NODE && m_links[sibling].nextSibling != node)
            sibling = m_links[sibling].nextSibling;
        if (sibling != NO_NODE)
            m_links[sibling].nextSibling = links.nextSibling;
    }
    links.nextSibling = NO_NODE;
}

// Puts the node at the front, so children are walked latest first. The old nextSibling is
// overwritten, hence SetParent unlinks the node before calling this.
void CTransformManager::LinkChild(uint32_t node, uint32_t parent)
{
    m_links[node].parent = parent;
    m_links[node].nextSibling = m_links[parent].firstChild;
    m_links[parent].firstChild = node;
}

// NO_NODE as parent makes the node a root. The local transform is kept, so the world pose follows
// the new parent.
void CTransformManager::SetParent(uint32_t node, uint32_t parent)
{
    if (m_links[node].parent != NO_NODE)
        UnlinkChild(node, m_links[node].parent);
    if (parent != NO_NODE)
        LinkChild(node, parent);
    // Cleared first so that the marking descends even into a dirty node.
    m_dirty.UnsetAtomic(node);
    MarkDirty(node);
}

// Like the two setters below, this writes only the local part; the world matrix keeps its old
// value until a recomputation.
void CTransformManager::SetLocalTransform(uint32_t node, const Vec3& position, const Quaternion& rotation)
{
    m_records[node].localPosition = position;
    m_records[node].localRotation = rotation;
    MarkDirty(node);
}

void CTransformManager::SetLocalPosition(uint32_t node, const Vec3& position)
{
    m_records[node].localPosition = position;
    MarkDirty(node);
}

void CTransformManager::SetLocalRotation(uint32_t node, const Quaternion& rotation)
{
    m_records[node].localRotation = rotation;
    MarkDirty(node);
}

void CTransformManager::MarkDirty(uint32_t node)
{
    // Test and set are two steps: a concurrent double marking only repeats work.
    WalkSubtree(m_links, node, [this](uint32_t n) {
        // A dirty node's descendants are already dirty, so the walk need not go below it. Repeated
        // writes to one node therefore cost a single test.
        if (m_dirty.Test(n))
            return false;
        m_dirty.SetAtomic(n);
        return true;
    });
}

void CTransformManager::ComputeRecord(uint32_t node, const STransformRecord* parent)
{
    STransformRecord& record = m_records[node];
    Matrix44 local = QuaternionToMatrix(record.localRotation);
    local.SetTranslation(record.localPosition);
    // Local comes first in the product, then the parent's world matrix, which must already be up
    // to date.
    if (parent != nullptr)
        Matrix44::MultiplyAffine(local, parent->world, record.world);
    else
        record.world = local;
    // The rigid inverse suffices because the local matrices are built from rotation and
    // translation alone; it relies on unit rotations.
    record.inverseWorld = MatrixRigidInverse(record.world);
}

// Lists a node at most once per update stamp, and only if it has an owner to notify. The stamp is
// tested and written under the same lock as the push, so two threads recomputing one node cannot
// both list it.
void CTransformManager::ListChanged(uint32_t node)
{
    if (m_owners[node] == nullptr)
        return;
    CMutexLock lock(m_changedLock);
    if (m_stamps[node] == m_updateStamp)
        return;
    m_stamps[node] = m_updateStamp;
    m_changed.PushBack(node);
}

void CTransformManager::ComputeWorldMatrix(uint32_t node)
{
    // Clean the node and its dirty ancestors bottom up (a cycle ends at the
    // node just cleaned), then compute them top down.
    CDirtyChain chain;
    m_dirty.UnsetAtomic(node);
    chain.Push(node);
    // The climb can stop at the first clean ancestor: had anything above it changed, the marking
    // would have made it dirty too. Other children of the cleaned ancestors keep their own dirty
    // bits and are recomputed later.
    for (uint32_t parent = m_links[node].parent; parent != NO_NODE && m_dirty.Test(parent);
         parent = m_links[parent].parent)
    {
        m_dirty.UnsetAtomic(parent);
        chain.Push(parent);
    }
    // The last entry pushed is the topmost node, so each parent's record is finished before its
    // child reads it.
    for (uint32_t i = chain.Count(); i-- > 0;)
    {
        const uint32_t n = chain[i];
        const uint32_t parent = m_links[n].parent;
        ComputeRecord(n, parent != NO_NODE ? &m_records[parent] : nullptr);
        ListChanged(n);
    }
}

void CTransformManager::UpdateIfDirty(uint32_t node)
{
    if (m_dirty.Test(node))
        ComputeWorldMatrix(node);
}

void CTransformManager::ForceUpdateWithDescendants(uint32_t node)
{
    // Each leaf's recomputation cleans the dirty chain above it, so the
    // whole subtree ends recomputed.
    WalkSubtree(m_links, node, [this](uint32_t n) {
        m_dirty.SetAtomic(n);
        // For a node A with leaves B and C, B's turn computes A and then B; C's turn finds A clean
        // and computes only C.
        if (m_links[n].firstChild == NO_NODE)
            ComputeWorldMatrix(n);
        return true;
    });
}

// Reads the world matrix as last computed, without checking the dirty bit; call UpdateIfDirty
// first when the current pose matters.
Quaternion CTransformManager::GetWorldOrientation(uint32_t node) const
{
    const Matrix44& world = m_records[node].world;
    Matrix44 basis;
    const Vec3 row0 = NormalisedOrX(world.GetRow(0));
    const Vec3 row1 = NormalisedOrX(world.GetRow(1));
    basis.SetRow(0, row0);
    basis.SetRow(1, row1);
    // The third row is derived from the first two rather than read, which drops scale and
    // mirroring: rows (2, 0, 0) and (0, 3, 0) become the x and y axes and yield (0, 0, 1).
    basis.SetRow(2, NormalisedOrX(Cross(row0, row1)));
    return MatrixToQuaternion(basis);
}

void CTransformManager::GetWorldPositionRotation(uint32_t node, Vec3& position, Quaternion& rotation) const
{
    position = GetWorldPosition(node);
    rotation = GetWorldOrientation(node);
}
