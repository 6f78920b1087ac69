#pragma once

#include <cstddef>
#include <cstdint>

#include "core/DynArray.h"
#include "core/String.h"
#include "script/IScriptValueInput.h"
#include "squirrel.h"

// Rebuilds binary script values (format: script/ScriptValueFormat.h) in a
// VM, from any input: the one set of reading rules behind the memory reader
// of the save loader and the file reader of the scripts.
//
// A reader lives for one top-level value; its class cache (class name ->
// class, filled on first use of a name) is freed with it. It must run on the
// thread that owns the VM at that moment. Reading runs script code: each
// rebuilt instance's `constructor`, and `Deserialize` where the class has it.
class CScriptValueReader
{
public:
    // vm and input are borrowed and must outlive the reader. The version is
    // 2 until DetectVersion or SetVersion says otherwise.
    CScriptValueReader(HSQUIRRELVM vm, IScriptValueInput& input);
    ~CScriptValueReader();
    CScriptValueReader(const CScriptValueReader&) = delete;
    CScriptValueReader& operator=(const CScriptValueReader&) = delete;

    // Call once, at the start of the input: a leading u32 0xBAADF00D means
    // version 2 with the value after it; anything else (also an input of
    // fewer than four bytes) means version 1 from the first byte.
    void DetectVersion();
    void SetVersion(uint32_t version) { m_version = version == 1 ? 1 : 2; }
    uint32_t GetVersion() const { return m_version; }

    // Reads one element, recursively. True: the rebuilt value was pushed on
    // the VM stack. False: the element or one inside it was damaged, cut
    // short, nested deeper than the format allows, not data (kinds 7 to 14
    // and 16) or named a class that the root table no longer holds; the
    // stack is as it was found and everything built so far is released.
    bool ReadValue();

    // The class stored in the root table under name. False, out untouched,
    // when there is no such slot or its value is not a class. out carries no
    // reference of its own beyond the reader's lifetime.
    bool FindClass(const String& name, HSQOBJECT& out);

private:
    struct CachedClass
    {
        String name;
        HSQOBJECT object;
    };

    bool ReadElement(uint32_t depth);
    bool ReadTag(uint16_t& kind);
    bool ReadCount(size_t itemSize, int32_t& count);
    bool ReadText(bool asString);
    bool ReadTable(uint32_t depth);
    bool ReadArray(uint32_t depth);
    bool ReadInstance(uint32_t depth);
    bool ReadInstanceBody(SQInteger instance, uint32_t depth);

    HSQUIRRELVM m_vm;
    IScriptValueInput& m_input;
    uint32_t m_version = 2;
    // Sorted by name identity.
    TDynArray<CachedClass> m_classCache;
};
