/*
 * Keeps curves under integer ids and, for those loaded from XML, under their text, and forwards
 * calls made by id to the curve when it is of the expected kind. Separately it holds queues of 2D,
 * 3D and 4D curves whose tables UpdateDirtyCurves rebuilds in one pass. The queues store raw
 * pointers, and each queued curve points back through m_queuedIn so that its destructor can leave
 * the queue. Code that changes a queue must keep both sides in step.
 */
#include "core/curves/CurvesManager.h"

namespace
{
CCurvesManager* g_curvesManager = nullptr;

template <typename Curve, typename Array>
void Enqueue(Array& queue, Curve* curve)
{
    if (!curve)
        return;
    // A curve may be queued once only, because Dequeue removes just the first match.
    for (Curve* queued : queue)
        if (queued == curve)
            return;
    queue.PushBack(curve);
}

template <typename Curve, typename Array>
bool Dequeue(Array& queue, Curve* curve)
{
    if (!curve)
        return false;
    for (uint32_t i = 0; i < queue.Count(); ++i)
    {
        if (queue[i] != curve)
            continue;
        // The last entry fills the gap, so removal shifts nothing but does not keep the queue's
        // order.
        queue[i] = queue.Back();
        queue.PopBack();
        return true;
    }
    return false;
}

template <typename Curve, typename Array, typename Scale>
void RebuildQueue(Array& queue, const Scale& scale)
{
    for (Curve* curve : queue)
    {
        // A curve that a query has built since it was queued is already up to date and is skipped.
        if (uint32_t(curve->GetVersion()) != curve->GetBuiltVersion())
        {
            curve->SetBuiltVersion(uint32_t(curve->GetVersion()));
            curve->RebuildSamples(scale);
        }
    }
}
} // namespace

CCurvesManager::CCurvesManager(const ICurveTextFormat* textFormat) : m_textFormat(textFormat) {}

CCurvesManager::~CCurvesManager()
{
    // Curves can outlive the manager through handles held elsewhere. Clearing the back pointers
    // first keeps their destructors, and those run by emptying the maps below, from calling into a
    // manager that is going away.
    for (CCurve4D* curve : m_queue4D)
        curve->m_queuedIn = nullptr;
    for (CCurve3D* curve : m_queue3D)
        curve->m_queuedIn = nullptr;
    for (CCurve2D* curve : m_queue2D)
        curve->m_queuedIn = nullptr;
    m_queue4D.Clear();
    m_queue3D.Clear();
    m_queue2D.Clear();
    m_byText.Clear();
    m_byId.Clear();
}

ICurve::Handle& CCurvesManager::Entry(int32_t id)
{
    // Insert serves lookup and creation alike: StoreNew relies on it to make the entry for a fresh
    // id. GetCurve and GetCurve3D, being const, use Find instead.
    return m_byId.Insert(id)->value;
}

template <typename Kind>
Kind* CCurvesManager::EntryAs(int32_t id)
{
    // An empty entry and a curve of another kind both come out as null, which is why the callers
    // fall back to a default value or do nothing.
    return dynamic_cast<Kind*>(Entry(id).Get());
}

int32_t CCurvesManager::StoreNew(const ICurve::Handle& curve)
{
    // The counter only rises, and ClearAllCurves leaves it alone, so an old id does not come to
    // name a newer curve.
    const int32_t id = m_nextId++;
    Entry(id) = curve;
    return id;
}

template <typename Kind>
Ptr<Kind, PtrGuardianMultiThreadsUnsafe> CCurvesManager::CurveFromXML(const String& text)
{
    using KindHandle = Ptr<Kind, PtrGuardianMultiThreadsUnsafe>;
    if (text.IsEmpty())
        return KindHandle();
    // The same text returns the same curve object, not a copy. If the text was first loaded as
    // another kind, the cast fails and the handle is empty.
    if (const auto* cached = m_byText.Find(text))
        return KindHandle(dynamic_cast<Kind*>(cached->value.Get()));
    if (!m_textFormat)
        return KindHandle();
    KindHandle curve(new Kind());
    // A failed load is not cached, so the next request with this text tries again.
    if (!m_textFormat->LoadFromXMLText(*curve, text))
        return KindHandle();
    m_byText.Insert(text)->value = ICurve::Handle(curve);
    return curve;
}

CCurvesManager::Curve2DHandle CCurvesManager::GetCurve2DFromXML(const String& text)
{
    return CurveFromXML<CCurve2D>(text);
}

CCurvesManager::CurveColorHandle CCurvesManager::GetCurveColorFromXML(const String& text)
{
    return CurveFromXML<CCurveColor>(text);
}

int32_t CCurvesManager::CreateCurve2D(const String& text)
{
    Curve2DHandle curve = GetCurve2DFromXML(text);
    // Creating twice from one text gives two ids for one shared curve, so a change made through
    // either id shows under both.
    return curve ? StoreNew(ICurve::Handle(curve)) : -1;
}

int32_t CCurvesManager::CreateCurveColor(const String& text)
{
    CurveColorHandle curve = GetCurveColorFromXML(text);
    return curve ? StoreNew(ICurve::Handle(curve)) : -1;
}

int32_t CCurvesManager::CreateCurve3D(int32_t sampleCount)
{
    return StoreNew(ICurve::Handle(new CCurve3D(sampleCount)));
}

int32_t CCurvesManager::CreateCurveQuaternion(int32_t sampleCount)
{
    return StoreNew(ICurve::Handle(new CCurveQuaternion(sampleCount)));
}

bool CCurvesManager::DeleteCurve(int32_t id)
{
    if (ICurve* curve = Entry(id).Get())
        curve->Clear();
    return m_byId.Remove(id);
}

void CCurvesManager::ClearAllCurves()
{
    // Curves are released here, not emptied as DeleteCurve does: one still held through a handle
    // elsewhere keeps its nodes. Those destroyed leave their update queue by themselves.
    m_byId.Clear();
    m_byText.Clear();
}

void CCurvesManager::AddNode3D(int32_t id, const Vec3& position, bool isBreak, float positionTime)
{
    if (CCurve3D* curve = EntryAs<CCurve3D>(id))
        curve->AddPlainKey(position, isBreak, positionTime);
}

void CCurvesManager::SetNode3D(int32_t id, int32_t index, const Vec3& position, bool isBreak, float positionTime)
{
    if (CCurve3D* curve = EntryAs<CCurve3D>(id))
        curve->SetPlainKey(index, position, isBreak, positionTime);
}

void CCurvesManager::MakeCurve3DSmooth(int32_t id, float tension, bool closed)
{
    if (CCurve3D* curve = EntryAs<CCurve3D>(id))
        curve->MakeSmooth(tension, closed);
}

void CCurvesManager::DrawCurve3D(int32_t id, const Vec3& offset, uint32_t colour)
{
    CCurve3D* curve = EntryAs<CCurve3D>(id);
    if (curve && m_drawer)
        curve->Draw(*m_drawer, offset, colour);
}

Vec2 CCurvesManager::GetValue2D(int32_t id, float t)
{
    if (CCurve2D* curve = EntryAs<CCurve2D>(id))
        return curve->Evaluate(t, Vec2(1.0f, 1.0f));
    return Vec2();
}

Vec3 CCurvesManager::GetValue3D(int32_t id, float t)
{
    if (CCurve3D* curve = EntryAs<CCurve3D>(id))
        return curve->Evaluate(t, Vec3(1.0f, 1.0f, 1.0f));
    return Vec3();
}

Quaternion CCurvesManager::GetTangentOrientation(int32_t id, float t, const Vec3& up)
{
    if (CCurve3D* curve = EntryAs<CCurve3D>(id))
        return curve->GetTangentOrientation(t, up);
    return Quaternion::Identity();
}

void CCurvesManager::AddNodeQuaternion(int32_t id, const Quaternion& rotation)
{
    if (CCurveQuaternion* curve = EntryAs<CCurveQuaternion>(id))
        curve->AddKey(Vec4(rotation.x, rotation.y, rotation.z, rotation.w), false, false, false, Vec4(), Vec4(),
                      -1.0f);
}

void CCurvesManager::AddNodeQuaternionWithLengthPosition(int32_t id, const Quaternion& rotation, float length)
{
    if (CCurveQuaternion* curve = EntryAs<CCurveQuaternion>(id))
        curve->AddPlainKey(Vec4(rotation.x, rotation.y, rotation.z, rotation.w), false, length);
}

Quaternion CCurvesManager::GetValueQuaternion(int32_t id, float t)
{
    if (CCurveQuaternion* curve = EntryAs<CCurveQuaternion>(id))
    {
        // The weights only fill the parameter; CalculateQuaternion ignores the scale.
        const Vec4 v = curve->Evaluate(t, Vec4(1.0f, 1.0f, 1.0f, 1.0f));
        return Quaternion(v.w, v.x, v.y, v.z);
    }
    return Quaternion::Identity();
}

ICurve::Handle CCurvesManager::GetCurve(int32_t id) const
{
    if (const auto* entry = m_byId.Find(id))
        return entry->value;
    return ICurve::Handle();
}

CCurvesManager::Curve3DHandle CCurvesManager::GetCurve3D(int32_t id) const
{
    if (const auto* entry = m_byId.Find(id))
        return Curve3DHandle(dynamic_cast<CCurve3D*>(entry->value.Get()));
    return Curve3DHandle();
}

void CCurvesManager::QueueCurve2D(CCurve2D* curve)
{
    // A curve has a single back pointer and so can sit in one manager's queue only. Without
    // leaving the old queue first, its destructor could no longer remove it from there.
    if (curve && curve->m_queuedIn && curve->m_queuedIn != this)
        curve->m_queuedIn->UnqueueCurve2D(curve);
    Enqueue(m_queue2D, curve);
    if (curve)
        curve->m_queuedIn = this;
}

void CCurvesManager::QueueCurve3D(CCurve3D* curve)
{
    if (curve && curve->m_queuedIn && curve->m_queuedIn != this)
        curve->m_queuedIn->UnqueueCurve3D(curve);
    Enqueue(m_queue3D, curve);
    if (curve)
        curve->m_queuedIn = this;
}

void CCurvesManager::QueueCurve4D(CCurve4D* curve)
{
    if (curve && curve->m_queuedIn && curve->m_queuedIn != this)
        curve->m_queuedIn->UnqueueCurve4D(curve);
    Enqueue(m_queue4D, curve);
    if (curve)
        curve->m_queuedIn = this;
}

void CCurvesManager::UnqueueCurve2D(CCurve2D* curve)
{
    // The back pointer is reset only if the curve was found here; otherwise it may name another
    // manager whose queue still holds the curve.
    if (Dequeue(m_queue2D, curve))
        curve->m_queuedIn = nullptr;
}

void CCurvesManager::UnqueueCurve3D(CCurve3D* curve)
{
    if (Dequeue(m_queue3D, curve))
        curve->m_queuedIn = nullptr;
}

void CCurvesManager::UnqueueCurve4D(CCurve4D* curve)
{
    if (Dequeue(m_queue4D, curve))
        curve->m_queuedIn = nullptr;
}

void CCurvesManager::UpdateDirtyCurves()
{
    // Each kind is rebuilt with unit weights, detached and then cleared. The back pointers have to
    // be reset while the queue still lists the curves. A curve changed after this pass must be
    // queued again to be rebuilt by the next one.
    RebuildQueue<CCurve4D>(m_queue4D, Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    for (CCurve4D* curve : m_queue4D)
        curve->m_queuedIn = nullptr;
    m_queue4D.Clear();
    RebuildQueue<CCurve3D>(m_queue3D, Vec3(1.0f, 1.0f, 1.0f));
    for (CCurve3D* curve : m_queue3D)
        curve->m_queuedIn = nullptr;
    m_queue3D.Clear();
    RebuildQueue<CCurve2D>(m_queue2D, Vec2(1.0f, 1.0f));
    for (CCurve2D* curve : m_queue2D)
        curve->m_queuedIn = nullptr;
    m_queue2D.Clear();
}

CCurvesManager* GetCurvesManager()
{
    return g_curvesManager;
}

void SetCurvesManager(CCurvesManager* manager)
{
    // Only the pointer is stored. The manager's destructor does not reset it, so the owner has to
    // install null or another manager before destroying this one if GetCurvesManager may still be
    // called.
    g_curvesManager = manager;
}
