#pragma once

// The one interface through which reflected objects write and read
// themselves: properties (driven by the class description), structure
// (named arrays, array elements and named blocks) and raw values. The binary
// object file (ObjectSerializerBinaryFile.h) and the script-table tree
// (ObjectSerializerScript.h) give the operations their own forms.
//
// Nothing reports a status: a reader that finds nothing leaves the
// destination as it was (ReadString gives "", ReadBeginArray 0); callers
// test what they read. Every opening operation is matched by its closing one
// in the same nesting order. One thread uses a serializer at a time.

#include "core/DynArray.h"
#include "core/String.h"
#include "scene/reflection/ClassDescription.h"

#include <cstdint>

class IObjectSerializer
{
public:
    virtual ~IObjectSerializer() = default;

    virtual void BeginProperties(const TPropertyList& properties) = 0;
    virtual void EndProperties() = 0;
    // object: the start of the object whose field property describes.
    virtual void WriteProperty(const void* object, const SPropertyDescription& property) = 0;
    // object is a CObject (the binary form may call its ConvertProperty).
    virtual void ReadProperty(class CObject& object, const SPropertyDescription& property) = 0;
    virtual void WriteString(const String& text) = 0;
    virtual String ReadString() = 0;
    virtual void WriteUInt(uint32_t value) = 0;
    virtual void ReadUInt(uint32_t& value) = 0;
    virtual void WriteInt(int32_t value) = 0;
    virtual void ReadInt(int32_t& value) = 0;
    virtual void WriteData(const void* data, uint32_t size) = 0;
    virtual void ReadData(void* data, uint32_t size) = 0;
    // Bytes a reader can still take; the largest value where the form has
    // no such bound. Readers of counted arrays check their counts with it.
    virtual uint64_t GetRemainingBytes() const { return UINT64_MAX; }
    virtual void BeginArray(const String& name, uint32_t count) = 0;
    virtual void EndArray() = 0;
    virtual void BeginArrayElement(uint32_t index) = 0;
    virtual void BeginBlock(const String& name) = 0;
    // Ends an element as well as a block.
    virtual void EndBlock() = 0;
    // The element count stored under name; 0 when none.
    virtual uint32_t ReadBeginArray(const String& name) = 0;
    virtual void ReadEndArray() = 0;
    virtual void ReadBeginArrayElement(uint32_t index) = 0;
    virtual void ReadBeginBlock(const String& name) = 0;
    virtual void ReadEndBlock() = 0;

protected:
    // Names of the open arrays, elements and blocks, innermost last (kept
    // by the script form only).
    TDynArray<String> m_names;
};
