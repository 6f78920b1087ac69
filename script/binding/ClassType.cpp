#include "script/binding/ClassType.h"

namespace SqPlus
{
SQInteger ReleaseInstanceKey(SQUserPointer pointer, SQInteger)
{
    delete static_cast<SInstanceKey*>(pointer);
    return 0;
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
