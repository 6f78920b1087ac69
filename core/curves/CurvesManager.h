#pragma once

// CCurvesManager: the registry of shared curves. Scripts create curves and
// address them by integer ids; engine objects that receive a curve as XML
// text get the one curve cached under that very text (equal texts, one
// object). Three queues hold the 2D, 3D and 4D curves whose tables must be
// rebuilt; UpdateDirtyCurves rebuilds them once a frame on the main thread.
//
// Ownership: both maps hold counted references; the queues hold none (a
// queued curve leaves its queue when it is destroyed, and the manager's
// destruction unlinks the curves still queued). A curve sits in the queues
// of at most one manager: queueing it with another moves it.
// Threads: the main thread only; no locks.
//
// Ids: the next id starts at 0 and only grows. The operations that address
// an id (all but GetCurve and GetCurve3D) find-or-insert it, so an id never
// created gets an empty entry that stays until DeleteCurve or
// ClearAllCurves; an empty entry or a curve of another kind yields the
// query's fallback value and makes editing and drawing do nothing.

#include "core/AVLtree.h"
#include "core/DynArray.h"
#include "core/Memory.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "core/curves/Curve2D.h"
#include "core/curves/Curve3D.h"
#include "core/curves/Curve4D.h"
#include "core/curves/CurveColor.h"
#include "core/curves/CurveQuaternion.h"
#include "core/curves/ICurve.h"
#include "core/curves/ICurveLineDrawer.h"
#include "core/curves/ICurveTextFormat.h"

#include <cstdint>

class CCurvesManager
{
public:
    using Curve2DHandle = Ptr<CCurve2D, PtrGuardianMultiThreadsUnsafe>;
    using Curve3DHandle = Ptr<CCurve3D, PtrGuardianMultiThreadsUnsafe>;
    using CurveColorHandle = Ptr<CCurveColor, PtrGuardianMultiThreadsUnsafe>;

    // textFormat reads curve texts for the text cache (null: every text is
    // refused); it must outlive the manager.
    explicit CCurvesManager(const ICurveTextFormat* textFormat = nullptr);
    ~CCurvesManager();
    CCurvesManager(const CCurvesManager&) = delete;
    CCurvesManager& operator=(const CCurvesManager&) = delete;

    // The drawer DrawCurve3D draws with (null: nothing is drawn).
    void SetLineDrawer(ICurveLineDrawer* drawer) { m_drawer = drawer; }

    // ---- Ids (the scripts' operations)

    // A new id for the shared curve of text, or -1 (no id used) when the
    // text gives no curve of the kind.
    int32_t CreateCurve2D(const String& text);
    int32_t CreateCurveColor(const String& text);
    // A new id for an empty curve of sampleCount samples (-1: the default).
    int32_t CreateCurve3D(int32_t sampleCount);
    int32_t CreateCurveQuaternion(int32_t sampleCount);
    // Calls the curve's Clear hook and removes the entry; true when an entry
    // was removed.
    bool DeleteCurve(int32_t id);
    // Releases every id entry, then every cached text; queues and the next id
    // stay.
    void ClearAllCurves();

    void AddNode3D(int32_t id, const Vec3& position, bool isBreak, float positionTime);
    void SetNode3D(int32_t id, int32_t index, const Vec3& position, bool isBreak, float positionTime);
    void MakeCurve3DSmooth(int32_t id, float tension, bool closed);
    void DrawCurve3D(int32_t id, const Vec3& offset, uint32_t colour);
    // (0, 0) without a 2D curve; the range of the curve applies.
    Vec2 GetValue2D(int32_t id, float t);
    // Zero without a 3D curve.
    Vec3 GetValue3D(int32_t id, float t);
    // The identity without a 3D curve.
    Quaternion GetTangentOrientation(int32_t id, float t, const Vec3& up);
    void AddNodeQuaternion(int32_t id, const Quaternion& rotation);
    void AddNodeQuaternionWithLengthPosition(int32_t id, const Quaternion& rotation, float length);
    // The identity without a quaternion curve.
    Quaternion GetValueQuaternion(int32_t id, float t);

    // ---- Lookups and the text cache (engine callers)

    // The curve under id, or an empty handle; adds no entry.
    ICurve::Handle GetCurve(int32_t id) const;
    Curve3DHandle GetCurve3D(int32_t id) const;
    // The shared curve for text: the cached one, or a new one read from the
    // text and cached. Empty handle for the empty text, an unreadable text,
    // or a text cached as the other kind.
    Curve2DHandle GetCurve2DFromXML(const String& text);
    CurveColorHandle GetCurveColorFromXML(const String& text);

    // Appends the curve to its kind's queue unless null or already queued.
    void QueueCurve2D(CCurve2D* curve);
    void QueueCurve3D(CCurve3D* curve);
    void QueueCurve4D(CCurve4D* curve);
    // Removes the curve (the queue's last element takes its place); null or
    // absent: nothing.
    void UnqueueCurve2D(CCurve2D* curve);
    void UnqueueCurve3D(CCurve3D* curve);
    void UnqueueCurve4D(CCurve4D* curve);
    // Rebuilds the queued curves whose nodes changed (4D, then 3D, then 2D)
    // with unit weights and empties the queues.
    void UpdateDirtyCurves();

    int32_t GetNextId() const { return m_nextId; }
    uint32_t GetQueuedCount2D() const { return m_queue2D.Count(); }
    uint32_t GetQueuedCount3D() const { return m_queue3D.Count(); }
    uint32_t GetQueuedCount4D() const { return m_queue4D.Count(); }
    // Whether id has an entry (empty or not).
    bool HasEntry(int32_t id) const { return m_byId.Contains(id); }

private:
    using IdMap = AVLtree<TConstKeyPair<int32_t, ICurve::Handle>, int32_t, TaggedAllocator<MEMTAG_CURVE>>;
    using TextMap = AVLtree<TConstKeyPair<String, ICurve::Handle>, String, TaggedAllocator<MEMTAG_CURVE>>;

    // Find-or-insert of id's entry.
    ICurve::Handle& Entry(int32_t id);
    template <typename Kind>
    Kind* EntryAs(int32_t id);
    template <typename Kind>
    Ptr<Kind, PtrGuardianMultiThreadsUnsafe> CurveFromXML(const String& text);
    int32_t StoreNew(const ICurve::Handle& curve);

    const ICurveTextFormat* m_textFormat;
    ICurveLineDrawer* m_drawer = nullptr;
    IdMap m_byId;
    TextMap m_byText;
    int32_t m_nextId = 0;
    TDynArray<CCurve4D*, TaggedAllocator<MEMTAG_CURVE>> m_queue4D;
    TDynArray<CCurve3D*, TaggedAllocator<MEMTAG_CURVE>> m_queue3D;
    TDynArray<CCurve2D*, TaggedAllocator<MEMTAG_CURVE>> m_queue2D;
};

// The program's curves manager, made by start-up; null until then and in
// tests, which make their own. Main thread only.
CCurvesManager* GetCurvesManager();
void SetCurvesManager(CCurvesManager* manager);
