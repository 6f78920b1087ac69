#pragma once
// CTransformManager: the local and world transforms of every attached
// entity and of a few ownerless auxiliary nodes (skeleton attachment
// points, the camera's sky anchor), as a forest of nodes addressed by
// 32-bit indices (NO_NODE, all bits set, means none).
//
// Per node: a record {world matrix, its rigid inverse, local position,
// local rotation}, links {parent, next sibling, first child}, a dirty bit
// (the world matrix is out of date), an owner entity or null, and the
// update stamp at which the node last went onto the changed list. A child's
// world matrix is its local matrix times its parent's world matrix (points
// are row vectors). Local transforms are written freely; world matrices are
// recomputed lazily, on demand for one node (ComputeWorldMatrix recomputes
// its dirty ancestors first) or once a frame for every dirty node in job
// batches (Update); owners whose world transform changed are collected on
// the changed list and told by NotifyChanged.
//
// Invariants: a free node has the identity record, no links, a clear bit
// and no owner; every descendant of a dirty node is dirty; an owned node is
// on the changed list at most once per update stamp. Cycles are caller
// errors: they are not detected (the dirty scan never picks their nodes as
// roots; on-demand recomputation stops at a node it has just cleaned).
// Indices other than NO_NODE must name live nodes: nothing is checked
// (ReleaseNode ignores NO_NODE).
//
// Threads: structure (create, release, parent) belongs to the thread that
// attaches entities and must not overlap Update or the notification.
// Dirty bits change by atomic read-modify-writes of their 64-bit words, so
// marking and recomputation may run on job threads for disjoint subtrees.
// Appending to the changed list (with the node stamp) is locked, because a
// transform-prepare job may recompute owned nodes below a skeleton
// attachment while other prepare jobs read the list; the jobs copy their
// range under the same lock. Update and the notification run on the main
// thread; only their batches run on job threads, and each batch is waited
// for before the next step.

#include "core/BitSet64.h"
#include "core/DynArray.h"
#include "core/Matrix44.h"
#include "core/Memory.h"
#include "core/Mutex.h"
#include "core/Quaternion.h"
#include "core/Vec3.h"
#include "world/TransformJobs.h"

#include <cstdint>

class CEntity;
class CJobManager;
class IVisibilityScene;

struct alignas(16) STransformRecord
{
    Matrix44 world;
    Matrix44 inverseWorld;
    Vec3 localPosition;
    float pad = 0.0f;
    Quaternion localRotation;
};

struct STransformLinks
{
    uint32_t parent = 0xFFFFFFFFu;
    uint32_t nextSibling = 0xFFFFFFFFu;
    uint32_t firstChild = 0xFFFFFFFFu;
};

class CTransformManager
{
public:
    static constexpr uint32_t NO_NODE = 0xFFFFFFFFu;
    using TTransformArrayAlloc = TaggedAllocator<MEMTAG_TRANSFORM_MGR>;

    // jobs runs the per-frame batches; scene takes the bounds changes after
    // the tick jobs. Neither is owned; both must outlive the manager.
    CTransformManager(CJobManager& jobs, IVisibilityScene& scene);
    ~CTransformManager();
    CTransformManager(const CTransformManager&) = delete;
    CTransformManager& operator=(const CTransformManager&) = delete;

    // ---- Structure

    // A clean root with the identity record and owner (null: ownerless);
    // the most recently released index first, else a new one. Its stamp is
    // the update stamp minus one, so its first recomputation lists it.
    uint32_t CreateNode(CEntity* owner);
    // Back to the free list as the identity, links cleared, bit clear, no
    // owner. It neither unlinks the node from its parent nor detaches its
    // children: callers unparent it and deal with the children first.
    void ReleaseNode(uint32_t node);
    // Moves node under parent (NO_NODE: makes it a root), inserted at the
    // head of the parent's children; then marks node and subtree dirty, even
    // when it already was. The local transform stays; the world transform
    // becomes local times the new parent's.
    void SetParent(uint32_t node, uint32_t parent);
    // The two halves of SetParent alone, without dirty marking.
    void LinkChild(uint32_t node, uint32_t parent);
    void UnlinkChild(uint32_t node, uint32_t parent);

    // ---- Local transforms (each marks the node dirty)

    void SetLocalTransform(uint32_t node, const Vec3& position, const Quaternion& rotation);
    void SetLocalPosition(uint32_t node, const Vec3& position);
    void SetLocalRotation(uint32_t node, const Quaternion& rotation);

    // ---- Dirty state and recomputation

    // Sets the bit and marks the children, depth first in sibling order;
    // nothing when the bit is already set (even over clean descendants).
    void MarkDirty(uint32_t node);
    // Recomputes node now, after its dirty ancestors (highest first); an
    // owned node goes onto the changed list once per stamp.
    void ComputeWorldMatrix(uint32_t node);
    void UpdateIfDirty(uint32_t node);
    // Recomputes node and its whole subtree, leaving them clean.
    void ForceUpdateWithDescendants(uint32_t node);
    bool IsDirty(uint32_t node) const { return m_dirty.Test(node); }

    // ---- Reading (no recomputation: a dirty node gives its last values)

    const Matrix44& GetWorldMatrix(uint32_t node) const { return m_records[node].world; }
    const Matrix44& GetInverseWorldMatrix(uint32_t node) const { return m_records[node].inverseWorld; }
    const Vec3& GetLocalPosition(uint32_t node) const { return m_records[node].localPosition; }
    const Quaternion& GetLocalRotation(uint32_t node) const { return m_records[node].localRotation; }
    Vec3 GetWorldPosition(uint32_t node) const { return m_records[node].world.GetTranslation(); }
    // The rotation of the normalised world basis (a row shorter than 1e-7
    // becomes (1, 0, 0); row 2 is rebuilt from the cross product).
    Quaternion GetWorldOrientation(uint32_t node) const;
    void GetWorldPositionRotation(uint32_t node, Vec3& position, Quaternion& rotation) const;
    uint32_t GetParent(uint32_t node) const { return m_links[node].parent; }
    uint32_t GetFirstChild(uint32_t node) const { return m_links[node].firstChild; }
    uint32_t GetNextSibling(uint32_t node) const { return m_links[node].nextSibling; }
    CEntity* GetOwner(uint32_t node) const { return m_owners[node]; }
    // Signed 16-bit, starts at -1, +1 (wrapping) per Update; compare for
    // equality only.
    int16_t GetUpdateStamp() const { return m_updateStamp; }
    // Nodes ever created (live and free).
    uint32_t GetNodeCount() const { return m_records.Count(); }
    uint32_t GetFreeNodeCount() const { return m_freeList.Count(); }
    // The changed list: nodes whose owner will be told (main thread, outside
    // the batches).
    const TDynArray<uint32_t, TTransformArrayAlloc>& GetChangedList() const { return m_changed; }

    // ---- Per frame (main thread)

    // Recomputes every dirty world matrix in update-job batches over the
    // independent dirty subtrees, lists the owners of the dirty nodes, and
    // advances the update stamp.
    void Update();
    // Tells every owner on the changed list (OnTransformChanged here, then
    // TransformPrepare and TransformTick in job batches), lets the scene
    // flush the queued bounds changes, and empties the list.
    void NotifyChanged();
    // The same restricted to owners in the world's render-layer-2 list (the
    // entities that run while the game is paused); the others are dropped.
    void NotifyChangedPaused();

    // Jobs the last batch of each kind used (diagnostics and tests).
    uint32_t GetLastJobCount(ETransformJobKind kind) const { return m_lastJobCount[kind]; }

private:
    friend class CTransformUpdateJob;
    friend class CTransformTickJobBase;

    void ComputeRecord(uint32_t node, const STransformRecord* parent);
    void ListChanged(uint32_t node);
    void Notify(bool paused);
    // The jobs' bodies.
    void UpdateRoot(uint32_t root);
    uint32_t CopyChanged(uint32_t first, uint32_t end, uint32_t* out);

    CJobManager& m_jobs;
    IVisibilityScene& m_scene;
    int16_t m_updateStamp = -1;
    TDynArray<STransformRecord, TTransformArrayAlloc> m_records;
    TDynArray<STransformLinks, TTransformArrayAlloc> m_links;
    CBitSet64 m_dirty;
    TDynArray<CEntity*, TTransformArrayAlloc> m_owners;
    TDynArray<int16_t, TTransformArrayAlloc> m_stamps;
    TDynArray<uint32_t, TTransformArrayAlloc> m_changed;
    TDynArray<uint32_t, TTransformArrayAlloc> m_freeList;
    TDynArray<uint32_t, TTransformArrayAlloc> m_updateRoots;
    TJobArray<CTransformUpdateJob> m_updateJobs;
    TJobArray<CTransformTickJob> m_tickJobs;
    TJobArray<CTransformTickPrepareJob> m_prepareJobs;
    // Guards appends to m_changed and the node stamps off the main thread.
    CMutex m_changedLock;
    uint32_t m_lastJobCount[TJK_COUNT] = {};
};
