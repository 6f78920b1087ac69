#include "script/binding/ValueViews.h"

#include <cstring>

#include "script/binding/SqPlusCore.h"

namespace SqPlus
{
// The view classes' _get and _set.
struct SValueViewNatives
{
    // The view the instance at 1 is, and its key; null for an instance of
    // a script subclass of a view class (it holds a value of its own).
    static CValueViewClass* ViewOf(HSQUIRRELVM vm, SQUserPointer& up)
    {
        SQUserPointer tag = nullptr;
        if (SQ_FAILED(sq_getinstanceup(vm, 1, &up, nullptr)) || SQ_FAILED(sq_gettypetag(vm, 1, &tag)) || !up)
            return nullptr;
        // Only view records are the tag of a class whose _get is this one
        // and who has a tag at all.
        auto* view = static_cast<ClassTypeBase*>(tag);
        return view != nullptr && view->IsKeyed() ? static_cast<CValueViewClass*>(view) : nullptr;
    }

    static SQInteger Get(HSQUIRRELVM vm)
    {
        SQUserPointer up = nullptr;
        CValueViewClass* view = ViewOf(vm, up);
        if (!view)
            return GetInstanceVar(vm);
        auto* live = static_cast<uint8_t*>(view->Resolve(up));
        if (!live)
            return sq_throwerror(vm, kInstanceTypeError);
        return GetInstanceVarAt(vm, live);
    }

    // A view is made by its owner only: constructing one from its class
    // would give it a value where a key belongs.
    static SQInteger Construct(HSQUIRRELVM vm)
    {
        return sq_throwerror(vm, "a view is made by the object it shows");
    }

    static SQInteger Set(HSQUIRRELVM vm)
    {
        SQUserPointer up = nullptr;
        CValueViewClass* view = ViewOf(vm, up);
        if (!view)
            return SetInstanceVar(vm);
        const auto* live = static_cast<const uint8_t*>(view->Resolve(up));
        if (!live || !view->m_viewKeys)
            return sq_throwerror(vm, kInstanceTypeError);
        // The member is written into a copy, which the owner then takes
        // (so its own checks and side effects run).
        alignas(std::max_align_t) uint8_t copy[CValueViewClass::kMaxValueSize];
        std::memcpy(copy, live, view->m_size);
        const SQInteger result = SetInstanceVarAt(vm, copy);
        if (result >= 0)
            view->m_viewKeys->Store(static_cast<const SInstanceKey*>(up)->key, copy);
        return result;
    }
};

CValueViewClass::CValueViewClass(ClassTypeBase* valueRecord, size_t valueSize)
    : ClassTypeBase(nullptr), m_value(valueRecord), m_size(valueSize <= kMaxValueSize ? valueSize : 0)
{
    SetKeyed(true);
    m_value->AddView(this);
}

void CValueViewClass::SetKeys(IValueViewKeys* keys)
{
    m_viewKeys = keys;
    ClassTypeBase::SetKeys(keys);
}

bool CValueViewClass::Push(HSQUIRRELVM vm, uint64_t key)
{
    const char* valueName = m_value->GetScriptName();
    if (!vm || !valueName)
        return false;
    const SQInteger top = sq_gettop(vm);
    // The view class of this VM: registry[record], made on first use.
    sq_pushregistrytable(vm);
    sq_pushuserpointer(vm, GetTypeTag());
    if (SQ_FAILED(sq_rawget(vm, -2)))
    {
        sq_pushroottable(vm);
        sq_pushstring(vm, valueName, -1);
        if (SQ_FAILED(sq_rawget(vm, -2)) || sq_gettype(vm, -1) != OT_CLASS)
        {
            sq_settop(vm, top);
            return false;
        }
        if (SQ_FAILED(sq_newclass(vm, SQTrue)))
        {
            sq_settop(vm, top);
            return false;
        }
        sq_settypetag(vm, -1, GetTypeTag());
        const SQFUNCTION natives[] = {&SValueViewNatives::Get, &SValueViewNatives::Set,
                                      &SValueViewNatives::Construct};
        const char* names[] = {"_get", "_set", "constructor"};
        for (int i = 0; i < 3; ++i)
        {
            sq_pushstring(vm, names[i], -1);
            sq_newclosure(vm, natives[i], 0);
            sq_newslot(vm, -3, SQFalse);
        }
        // Stack: registry, root, view class (the value class was taken).
        sq_pushuserpointer(vm, GetTypeTag());
        sq_push(vm, -2);
        sq_rawset(vm, -5);
        sq_remove(vm, -2);
    }
    // Stack: registry, view class.
    if (SQ_FAILED(sq_createinstance(vm, -1)))
    {
        sq_settop(vm, top);
        return false;
    }
    sq_setinstanceup(vm, -1, new SInstanceKey{key});
    sq_setreleasehook(vm, -1, &ReleaseInstanceKey);
    sq_remove(vm, -2);
    sq_remove(vm, -2);
    return true;
}
}
