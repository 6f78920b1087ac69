#include "script/binding/ClassType.h"

namespace SqPlus
{
SQInteger ReleaseInstanceKey(SQUserPointer pointer, SQInteger)
{
    delete static_cast<SInstanceKey*>(pointer);
    return 0;
}

void ClassTypeBase::AddView(const ClassTypeBase* view)
{
    // Views are few and made once per process (static records).
    if (m_viewCount < kMaxViews && FindView(const_cast<ClassTypeBase*>(view)) == nullptr)
        m_views[m_viewCount++] = view;
}

void* ResolveViewed(HSQUIRRELVM vm, SQInteger idx, const ClassTypeBase& record, SQUserPointer up)
{
    // The instance's own class tag: a view's record, or the value class's
    // (a script subclass of either has none and holds a value of its own).
    SQUserPointer tag = nullptr;
    sq_gettypetag(vm, idx, &tag);
    if (const ClassTypeBase* view = record.FindView(tag))
        return view->Resolve(up);
    return record.Resolve(up);
}

int32_t ClassTypeBase::MayHaveOffset()
{
    if (m_mayHaveOffset < 0)
        m_mayHaveOffset = m_offset != 0 ? 1 : m_base ? m_base->MayHaveOffset() : 0;
    return m_mayHaveOffset;
}

int32_t ClassTypeBase::OffsetToBase(const ClassTypeBase* target) const
{
    if (!m_base)
        return 0;
    if (m_base == target)
        return m_offset;
    return m_offset + m_base->OffsetToBase(target);
}

void* AdjustToBase(HSQUIRRELVM vm, SQInteger idx, ClassTypeBase& record, void* object)
{
    SQUserPointer tag = nullptr;
    if (SQ_FAILED(sq_gettypetag(vm, idx, &tag)) || !tag || tag == record.GetTypeTag())
        return object;
    ClassTypeBase* own = static_cast<ClassTypeBase*>(tag);
    if (own->MayHaveOffset() != 1)
        return object;
    return static_cast<uint8_t*>(object) - own->OffsetToBase(&record);
}
}
