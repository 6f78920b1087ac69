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

int32_t ClassTypeBase::HasBaseOffset()
{
    if (m_mayHaveOffset < 0)
    {
        m_mayHaveOffset = 0;
        for (ClassTypeBase* record = this; record; record = record->m_base)
            if (record->m_offset != 0)
                m_mayHaveOffset = 1;
    }
    return m_mayHaveOffset;
}
}
