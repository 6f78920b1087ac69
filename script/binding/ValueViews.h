#pragma once

// Value views: instances of a value class (a "CPPVec" or "CPPQuat") that
// stand for a value living inside another object, such as an agent's own
// position. Reading a view's members reads the live value; writing one
// hands the changed value to the object's owner, which takes it (or
// refuses it) as its own setter would. A view holds a key, not an address:
// the owner resolves it at every use, so a view kept after its object died
// is null (its members raise the instance-type error, natives given it
// receive the neutral value), also when another object lives at the same
// address.
//
// A view class is a script subclass of the value class, made on each VM
// the first time a view is pushed and kept in the VM's registry table;
// its type tag is the view's record, which the value class lists (see
// ClassTypeBase::AddView) so that natives taking the value resolve views
// too. Scripts see an instance of the value class (instanceof holds).
//
// Records are static and live for the whole process; the owner sets the
// keys while its objects exist and removes them before they go. Threads:
// the thread running scripts.

#include <cstddef>
#include <cstdint>

#include "script/binding/ClassType.h"

namespace SqPlus
{
// The owner's side of a view class.
class IValueViewKeys : public IInstanceKeys
{
public:
    // The live value under key (Resolve), or null when its object is gone.
    // Takes a value written through a view of key (a copy of the live
    // value with the member changed); the owner applies it as its setter
    // would, or keeps the value it has.
    virtual void Store(uint64_t key, const void* value) = 0;
    // Views are made from keys (Push), never from objects.
    bool KeyOf(const void*, uint64_t&) override { return false; }
};

class CValueViewClass final : public ClassTypeBase
{
public:
    // A view of values of valueRecord's class, each valueSize bytes (at
    // most kMaxValueSize). Made once per process (a static).
    CValueViewClass(ClassTypeBase* valueRecord, size_t valueSize);
    CValueViewClass(const CValueViewClass&) = delete;
    CValueViewClass& operator=(const CValueViewClass&) = delete;

    static constexpr size_t kMaxValueSize = 64;

    CopyVarFunc GetCopyFunction() override { return m_value->GetCopyFunction(); }
    const char* GetScriptName() override { return m_value->GetScriptName(); }
    // Null removes them (every view is then null).
    void SetKeys(IValueViewKeys* keys);

    // Pushes a new view of key; false (stack as before) when the value
    // class is not registered on the VM.
    bool Push(HSQUIRRELVM vm, uint64_t key);

private:
    friend struct SValueViewNatives;
    ClassTypeBase* m_value;
    size_t m_size;
    IValueViewKeys* m_viewKeys = nullptr;
};
}
