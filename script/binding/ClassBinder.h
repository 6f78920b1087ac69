#pragma once

// Defining script classes for engine types and binding their functions and
// variables. DefineClass makes the script class of T (tagged with T's type
// record) in the root table; DefineCreatableClass also gives it a default
// constructor that makes a T owned by the instance (deleted by the release
// hook when the VM frees the instance, also when the VM closes). A
// ClassBinder defines the class at once and then binds on it:
//
//   SqPlus::ClassBinder<CThing>(nullptr, "CBase")
//       .BindMember(&CThing::Move, "Move")
//       .BindStatic(&CThing::Count, "Count");
//
// Each bound function is a native closure of its dispatcher with one free
// variable holding the bound pointer; it has no argument check (the
// dispatcher converts, Marshal.h). Binding on a class whose definition
// failed makes nothing. Bind right after defining: the VM refuses new slots
// once a class has instances. Registration runs on the thread that starts
// the VM.

#include <cstring>
#include <type_traits>

#include "script/binding/Marshal.h"

namespace SqPlus
{
template <class T>
SQInteger ReleaseHook(SQUserPointer pointer, SQInteger)
{
    delete static_cast<T*>(pointer);
    return 0;
}

// Makes object the C++ value of the instance a constructor native is
// making (stack slot 1), owned by it: deleted when the VM frees the
// instance.
template <class T>
void OwnInstance(HSQUIRRELVM vm, T* object)
{
    sq_setinstanceup(vm, 1, object);
    sq_setreleasehook(vm, 1, &ReleaseHook<T>);
}

// The default constructor native of a creatable class.
template <class T>
SQInteger DefaultConstruct(HSQUIRRELVM vm)
{
    T* object = new T();
    sq_setinstanceup(vm, 1, object);
    sq_setreleasehook(vm, 1, &ReleaseHook<T>);
    return 0;
}

namespace detail
{
// Stores under name in the class (an ordinary, not static, slot) a native
// closure of dispatcher whose free variables pushFree(vm) pushes, answering
// their count. Nothing without a VM, a class or a name; the stack is
// restored.
template <class PushFree>
void StoreClosure(const CScriptObject& classObject, const char* name, SQFUNCTION dispatcher, PushFree pushFree)
{
    HSQUIRRELVM vm = CurrentVM;
    if (!vm || classObject.IsNull() || !name)
        return;
    const SQInteger top = sq_gettop(vm);
    classObject.Push();
    sq_pushstring(vm, name, -1);
    const SQInteger freeVariables = pushFree(vm);
    sq_newclosure(vm, dispatcher, freeVariables);
    sq_newslot(vm, -3, SQFalse);
    sq_settop(vm, top);
}
} // namespace detail

// Stores under name in the class a native closure of dispatcher with no
// free variable (a dispatcher that knows its function at compile time).
inline void BindPlainClosure(const CScriptObject& classObject, const char* name, SQFUNCTION dispatcher)
{
    detail::StoreClosure(classObject, name, dispatcher, [](HSQUIRRELVM) -> SQInteger { return 0; });
}

// Stores under name in the class a native closure of dispatcher whose one
// free variable is a user data holding size bytes of payload (the bound
// function), tagged with BoundPayloadTag(size). Nothing for a payload
// larger than kMaxBoundPayload.
inline void BindClosure(const CScriptObject& classObject, const char* name, SQFUNCTION dispatcher,
                        const void* payload, size_t size)
{
    if (size > kMaxBoundPayload)
        return;
    detail::StoreClosure(classObject, name, dispatcher, [&](HSQUIRRELVM vm) -> SQInteger {
        std::memcpy(sq_newuserdata(vm, size), payload, size);
        sq_settypetag(vm, -1, BoundPayloadTag(size));
        return 1;
    });
}

namespace detail
{
template <class T>
CScriptObject Define(HSQUIRRELVM vm, const char* name, const char* baseName, bool creatable)
{
    CScriptObject classObject;
    if (!vm)
        return classObject;
    const SQInteger top = sq_gettop(vm);
    const bool created = CreateClass(vm, classObject, ClassType<T>::Get(), name, baseName);
    // Only a type made without arguments can have the default constructor.
    if constexpr (std::is_default_constructible_v<T>)
        if (created && creatable)
        {
            classObject.Push();
            RegisterNativeFunction(&DefaultConstruct<T>, "constructor");
            sq_poptop(vm);
        }
    sq_settop(vm, top);
    return classObject;
}
}

template <class T>
CScriptObject DefineClass(HSQUIRRELVM vm, const char* name, const char* baseName = nullptr)
{
    return detail::Define<T>(vm, name, baseName, false);
}

template <class T>
CScriptObject DefineCreatableClass(HSQUIRRELVM vm, const char* name, const char* baseName = nullptr)
{
    return detail::Define<T>(vm, name, baseName, true);
}

template <class T>
class ClassBinder
{
public:
    // name: the script class name (null: T's own); creatable: with a
    // default constructor.
    explicit ClassBinder(const char* name = nullptr, const char* baseName = nullptr, bool creatable = false)
        : m_vm(CurrentVM), m_name(name ? name : ScriptClassName<T>::value), m_baseName(baseName)
    {
        if (m_name)
            m_class = creatable ? DefineCreatableClass<T>(m_vm, m_name, baseName) : DefineClass<T>(m_vm, m_name, baseName);
    }

    const CScriptObject& GetClassObject() const { return m_class; }

    template <class MemberFunction>
    ClassBinder& BindMember(MemberFunction function, const char* name)
    {
        static_assert(std::is_member_function_pointer_v<MemberFunction>);
        Bind(&DirectCallInstanceMemberFunction<T, MemberFunction>::Dispatch, &function, sizeof function, name);
        return *this;
    }

    template <class Function>
    ClassBinder& BindStatic(Function function, const char* name)
    {
        static_assert(std::is_pointer_v<Function> && std::is_function_v<std::remove_pointer_t<Function>>);
        Bind(&DirectCallFunction<Function>::Dispatch, &function, sizeof function, name);
        return *this;
    }

    // A member variable of type V (int64_t, float or bool) at the given
    // offset in T.
    template <class V>
    ClassBinder& BindVar(size_t offset, const char* name, uint16_t access = VAR_ACCESS_READ_WRITE)
    {
        SqPlus::BindVar<V>(m_class, ClassType<T>::Get(), offset, name, access);
        return *this;
    }

private:
    void Bind(SQFUNCTION dispatcher, const void* pointer, size_t size, const char* name)
    {
        BindClosure(m_class, name, dispatcher, pointer, size);
    }

    HSQUIRRELVM m_vm;
    const char* m_name;
    const char* m_baseName;
    CScriptObject m_class;
};
}
