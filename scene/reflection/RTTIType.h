#pragma once

// Reflected value types: each knows its name, its byte size, how to clear a
// value and how to move a value of its kind into and out of a binary object
// file. The registry (RTTIRegistry.h) owns every type.
//
// Sizes are the object files' constants, not the C++ sizes: "String" is 16
// whatever our String handle measures, and pointer and array types are 8.
//
// Threads: built and destroyed on the main thread; read without locks by any
// thread in between.

#include "core/DynArray.h"
#include "core/String.h"

#include <cstdint>

class CObjectSerializerBinaryFile;
struct SPropertyDescription;

class IRTTIType
{
public:
    IRTTIType(const String& name, uint32_t size) : m_name(name), m_size(size) {}
    virtual ~IRTTIType() = default;
    IRTTIType(const IRTTIType&) = delete;
    IRTTIType& operator=(const IRTTIType&) = delete;

    // value: one value of this type (not null).
    virtual void ClearValue(void* value) const { (void)value; }
    // Writes the property record of object's field (object: start of the
    // reflected object) and enters the type into file's type table.
    virtual void Write(CObjectSerializerBinaryFile& file, const void* object,
                       const SPropertyDescription& property) const = 0;
    // Reads the stored value at position (a value-buffer offset, or a
    // string-value index for strings and enums) into object's field.
    virtual void Read(CObjectSerializerBinaryFile& file, void* object, const SPropertyDescription& property,
                      uint32_t position) const = 0;
    virtual bool IsEnum() const { return false; }
    virtual bool IsArray() const { return false; }

    const String& GetName() const { return m_name; }
    uint32_t GetSize() const { return m_size; }

private:
    String m_name;
    uint32_t m_size;
};

// A plain value ("Float", "Vec3", "String" ...): its bytes as they lie in
// memory, or a string record for "String".
class CRTTITypeDefault : public IRTTIType
{
public:
    CRTTITypeDefault(const String& name, uint32_t size, bool isString)
        : IRTTIType(name, size), m_isString(isString) {}
    void ClearValue(void* value) const override;
    void Write(CObjectSerializerBinaryFile& file, const void* object,
               const SPropertyDescription& property) const override;
    void Read(CObjectSerializerBinaryFile& file, void* object, const SPropertyDescription& property,
              uint32_t position) const override;

private:
    bool m_isString;
};

// "*Name": a pointer field; no file form.
class CRTTITypePtr : public IRTTIType
{
public:
    explicit CRTTITypePtr(const String& name) : IRTTIType(name, 8) {}
    void ClearValue(void* value) const override;
    void Write(CObjectSerializerBinaryFile&, const void*, const SPropertyDescription&) const override {}
    void Read(CObjectSerializerBinaryFile&, void*, const SPropertyDescription&, uint32_t) const override {}
};

// "@Name": an array field; no file form and nothing to clear.
class CRTTITypeArray : public IRTTIType
{
public:
    explicit CRTTITypeArray(const String& name) : IRTTIType(name, 8) {}
    void Write(CObjectSerializerBinaryFile&, const void*, const SPropertyDescription&) const override {}
    void Read(CObjectSerializerBinaryFile&, void*, const SPropertyDescription&, uint32_t) const override {}
    bool IsArray() const override { return true; }
};

// A 4-byte enumeration with its name-to-value and value-to-name tables.
class CRTTIEnum : public IRTTIType
{
public:
    explicit CRTTIEnum(const String& name) : IRTTIType(name, 4) {}
    bool IsEnum() const override { return true; }

    // Enters one enumerator; the name kept is the text after the last ':'.
    void AddValue(const char* qualifiedName, int32_t value);
    // The enumerator's name, or null when value has none.
    const String* FindName(int32_t value) const;
    // The value named name, or null when unknown.
    const int32_t* FindValue(const String& name) const;

private:
    struct SNameValue
    {
        String name;
        int32_t value;
    };
    // Sorted by the interned name's identity, and by value.
    TDynArray<SNameValue> m_byName;
    TDynArray<SNameValue> m_byValue;
};

// One enumeration of the program, named "$" + its name; written and read as
// its enumerators' names.
class CRTTIEnumTyped : public CRTTIEnum
{
public:
    struct SEnumerator
    {
        const char* qualifiedName;
        int32_t value;
    };
    CRTTIEnumTyped(const char* enumName, const SEnumerator* enumerators, uint32_t count);
    void Write(CObjectSerializerBinaryFile& file, const void* object,
               const SPropertyDescription& property) const override;
    void Read(CObjectSerializerBinaryFile& file, void* object, const SPropertyDescription& property,
              uint32_t position) const override;
};
