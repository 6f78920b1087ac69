#pragma once

#include <cstddef>
#include <cstdint>

#include "core/DynArray.h"
#include "core/String.h"
#include "script/dispatch/IScriptValueOutput.h"
#include "script/dispatch/IScriptValueWarnings.h"
#include "squirrel.h"

// Writes script values in the binary format of script/ScriptValueFormat.h
// (always version 2), streaming each element straight to the output.
//
// A writer lives for one top-level value; its class-name cache (class ->
// root-table key, filled on first use of a class) is freed with it. It must
// run on the thread that owns the VM at that moment, and runs script code:
// `Serialize` of the instances whose class has it. The stack is left as
// found.
//
// Values that the format cannot keep are handled so that what is written
// always stays readable:
// - a function, class, thread, userdata, user pointer, generator or weak
//   reference inside a table, array or instance is written as null, with a
//   warning that names its kind and key; a pair whose key is such a value is
//   left out, also with a warning;
// - an instance whose class is not stored in the root table under a string
//   key is written as null and its element reports false (with a warning
//   when it is inside a container);
// - a container or instance met again inside itself, or nested deeper than
//   the format allows, is written as null and the whole write reports false.
class CScriptValueWriter
{
public:
    // vm, output and warnings (optional) are borrowed and must outlive the
    // writer.
    CScriptValueWriter(HSQUIRRELVM vm, IScriptValueOutput& output,
                       IScriptValueWarnings* warnings = nullptr);
    CScriptValueWriter(const CScriptValueWriter&) = delete;
    CScriptValueWriter& operator=(const CScriptValueWriter&) = delete;

    // The version-2 magic that starts a stream.
    void WriteMagic();

    // Appends one element for the value at stack index, recursively. True
    // when the value was written whole: false for a root value that is not
    // data (written, as the format says, as its text, which no reader
    // accepts), for an instance whose class cannot be named, and for a
    // value that contains itself or nests too deep. Containers do not fail
    // for elements they hold that were written as null with a warning.
    bool WriteValue(SQInteger index);

    // The root-table key of a class object. False, name untouched, when no
    // root-table slot holds this very class or its key is not a string.
    bool FindClassName(const HSQOBJECT& classObject, String& name);

    // Whether any write to the output came back short since construction.
    bool HasOutputFailed() const { return m_outputFailed; }

private:
    struct CachedName
    {
        const void* identity;
        String name;
    };

    bool WriteElement(SQInteger index, SQInteger keyIndex);
    bool WriteNotData(SQInteger index, SQInteger keyIndex, uint16_t kind);
    bool WriteTable(SQInteger index);
    bool WriteArray(SQInteger index);
    bool WriteInstance(SQInteger index, SQInteger keyIndex);
    void WriteInstanceMembers(SQInteger instance);
    void WritePair(SQInteger key, SQInteger value);
    bool EnterContainer(SQInteger index);
    void LeaveContainer() { m_path.PopBack(); }
    void WriteTag(uint16_t kind);
    void WriteText(const char* text, uint32_t length);
    void WriteBytes(const void* bytes, size_t count);
    void Warn(const char* what, uint16_t kind, SQInteger keyIndex);

    HSQUIRRELVM m_vm;
    IScriptValueOutput& m_output;
    IScriptValueWarnings* m_warnings;
    bool m_outputFailed = false;
    bool m_structureFailed = false;
    // Containers and instances from the root down to the element in hand.
    TDynArray<const void*> m_path;
    // Sorted by identity.
    TDynArray<CachedName> m_nameCache;
};
