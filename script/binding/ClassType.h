#pragma once

// Class type records: one static record per engine class that scripts see.
// The record's address is the type tag of the class's script class, so an
// instance of that script class, or of a script class derived from it, is
// recognised by the VM's tag search (sq_getinstanceup with the record). The
// record also names the script class and gives the function that copies one
// native object of the class onto another.
//
// A bound type names its script class by specialising ScriptClassName (see
// CORV_SCRIPT_CLASS_NAME) in the header that binds it, and every unit that
// names ClassType<T> must see that name: ClassType<T> of a type without one
// does not compile. (A nameless record in one unit would be a second,
// different definition of the same record, and the linker may keep either.)
// Records are made on first use (during registration, before scripts run)
// and live for the whole process. A record may name the record of its
// class's base with the offset of that base inside the class (the engine's
// own records have none); the dispatchers then move a pointer of a derived
// class's instance to the base class they were bound for.

#include <cstdint>
#include <type_traits>

#include "squirrel.h"

namespace SqPlus
{
// Copies one value (destination, source).
using CopyVarFunc = void (*)(void* destination, const void* source);

// The text every dispatcher raises when its instance, or a marked instance
// argument, is no live object of the expected class.
constexpr const char* kInstanceTypeError = "Invalid Instance Type";

// Keyed wrappers. An instance of a keyed class holds, in place of its
// object's address, a key record (the object's id, or a serial) that the
// class's key service resolves at every use; an object that is gone
// resolves to null, so a kept wrapper is null after its object died, also
// when another object now lives at the same address. The service is set on
// the class's type record by whoever owns the objects (main thread) and
// removed before they go; without one every keyed instance is null. A
// keyed class binds no member variables (their records read the instance's
// own pointer).
class IInstanceKeys
{
public:
    virtual ~IInstanceKeys() = default;
    // The live object under key, or null.
    virtual void* Resolve(uint64_t key) = 0;
    // The key of a live object; false when it has none.
    virtual bool KeyOf(const void* object, uint64_t& key) = 0;
};

// What a keyed instance holds (owned by the instance: freed by its release
// hook).
struct SInstanceKey
{
    uint64_t key = 0;
};
SQInteger ReleaseInstanceKey(SQUserPointer pointer, SQInteger size);

// No script name declared for T (a type's own name comes from
// CORV_SCRIPT_CLASS_NAME).
template <class T>
struct ScriptClassName
{
    static constexpr const char* value = nullptr;
};

class ClassTypeBase
{
public:
    virtual ~ClassTypeBase() = default;
    virtual CopyVarFunc GetCopyFunction() = 0;
    virtual const char* GetScriptName() { return m_name; }

    // 1 when some record on the base chain has an offset, else 0 (cached).
    int32_t MayHaveOffset();
    // The offset from this record's class to target's along the base chain:
    // 0 without a base; this record's own offset when its base is target;
    // else this offset plus the base's offset to target. The pointer of a
    // base is the derived pointer minus this.
    int32_t OffsetToBase(const ClassTypeBase* target) const;
    ClassTypeBase* GetBase() const { return m_base; }
    // Whether any record made so far has an offset: without one no pointer
    // is ever adjusted and the dispatchers skip the test.
    static bool AnyHasOffset() { return s_anyOffset; }
    SQUserPointer GetTypeTag() { return static_cast<SQUserPointer>(this); }
    // Keyed classes: instances hold an SInstanceKey resolved by keys. A
    // class is keyed from its definition on (no keys yet: its instances
    // are null) and every class derived from it in script must be keyed
    // the same way.
    void SetKeyed(bool keyed) { m_keyed = keyed; }
    bool IsKeyed() const { return m_keyed; }
    void SetKeys(IInstanceKeys* keys) { m_keys = keys; }
    IInstanceKeys* GetKeys() const { return m_keys; }
    // The object an instance's user pointer stands for: itself for plain
    // classes, the resolved key (null when gone) for keyed ones.
    void* Resolve(SQUserPointer held) const
    {
        if (!m_keyed || !held)
            return held;
        return m_keys ? m_keys->Resolve(static_cast<const SInstanceKey*>(held)->key) : nullptr;
    }

    // Value views (ValueViews.h): keyed script subclasses of a value class
    // whose instances stand for a value living in another object. The
    // value class lists its views so that its instance lookups resolve a
    // view's key; a class with none pays nothing for them.
    void AddView(const ClassTypeBase* view);
    bool HasViews() const { return m_viewCount != 0; }
    // The view whose type tag is tag, or null.
    const ClassTypeBase* FindView(SQUserPointer tag) const
    {
        for (uint32_t i = 0; i < m_viewCount; ++i)
            if (m_views[i] == tag)
                return m_views[i];
        return nullptr;
    }

protected:
    explicit ClassTypeBase(const char* name, ClassTypeBase* base = nullptr, int32_t offset = 0)
        : m_base(base), m_name(name), m_offset(offset)
    {
        if (offset != 0)
            s_anyOffset = true;
    }

private:
    static inline bool s_anyOffset = false;
    ClassTypeBase* m_base = nullptr;
    const char* m_name;
    int32_t m_offset = 0;
    int32_t m_mayHaveOffset = -1;
    bool m_keyed = false;
    IInstanceKeys* m_keys = nullptr;
    static constexpr uint32_t kMaxViews = 4;
    const ClassTypeBase* m_views[kMaxViews] = {};
    uint32_t m_viewCount = 0;
};

// The object an instance of record's class, found at idx with record's tag
// holding up, stands for when the class has views: a view instance's value
// (null when its object is gone), else record->Resolve(up).
void* ResolveViewed(HSQUIRRELVM vm, SQInteger idx, const ClassTypeBase& record, SQUserPointer up);

// object, the native object of the instance at idx, as a pointer to
// record's class: moved by the offset from the instance's own class record
// when that is another record whose chain may have one. Every type tag
// that the binding sets is a class type record.
void* AdjustToBase(HSQUIRRELVM vm, SQInteger idx, ClassTypeBase& record, void* object);

template <class T>
class ClassTypeCopyImpl : public ClassTypeBase
{
public:
    CopyVarFunc GetCopyFunction() override { return &Copy; }
    static void Copy(void* destination, const void* source)
    {
        if constexpr (std::is_copy_assignable_v<T>)
            *static_cast<T*>(destination) = *static_cast<const T*>(source);
    }

protected:
    using ClassTypeBase::ClassTypeBase;
};

template <class T>
class ClassType : public ClassTypeCopyImpl<T>
{
    static_assert(ScriptClassName<T>::value != nullptr,
                  "ClassType<T> needs T's script class name: include the header that binds T "
                  "(its CORV_SCRIPT_CLASS_NAME), or declare one there");

public:
    // The record of T, made on first use.
    static ClassType* Get()
    {
        static ClassType record;
        return &record;
    }

private:
    ClassType() : ClassTypeCopyImpl<T>(ScriptClassName<T>::value) {}
};

// The engine pointer held by the instance at idx when its class chain carries
// T's record; null for anything else (null, no instance, another class, an
// instance holding nothing, a keyed instance whose object is gone, a view
// whose object is gone). The VM's last error then says why; nothing is
// raised.
template <class T>
T* GetInstance(HSQUIRRELVM vm, SQInteger idx)
{
    SQUserPointer up = nullptr;
    ClassType<T>* record = ClassType<T>::Get();
    if (SQ_FAILED(sq_getinstanceup(vm, idx, &up, record->GetTypeTag())))
        return nullptr;
    void* object = record->HasViews() ? ResolveViewed(vm, idx, *record, up) : record->Resolve(up);
    if (object && ClassTypeBase::AnyHasOffset())
        object = AdjustToBase(vm, idx, *record, object);
    return static_cast<T*>(object);
}
}

// Names the script class of an engine type (at namespace scope).
#define CORV_SCRIPT_CLASS_NAME(Type, Name)           \
    template <>                                      \
    struct SqPlus::ScriptClassName<Type>             \
    {                                                \
        static constexpr const char* value = Name;   \
    }
