#pragma once

// CObject: the root of every reflected object. Its class is registered with
// a class description (the registry makes objects by class name) and its
// properties are written and read through an IObjectSerializer.

#include "scene/reflection/ClassDescription.h"

#include <cstdint>

class IObjectSerializer;

class CObject
{
public:
    CObject() = default;
    virtual ~CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    // The registered class name ("CLensFlareGraph" ...).
    virtual const char* GetClassName() const = 0;
    // The class description's properties (empty without a registry).
    virtual const TPropertyList& GetProperties() const = 0;
    // An editor changed the property whose field is at field.
    virtual void OnPropertyChanged(const void* field) { (void)field; }
    // Class name, then the properties in list order.
    virtual void Write(IObjectSerializer& serializer) const;
    // The properties only: whoever made the object read its class name.
    virtual void Read(IObjectSerializer& serializer);
    // A stored property of this name had another type: storedType its name,
    // data its size bytes (null with size 0 for string and enum values).
    // The base ignores it.
    virtual void ConvertProperty(const SPropertyDescription& property, const String& storedType, const void* data,
                                 uint32_t size)
    {
        (void)property, (void)storedType, (void)data, (void)size;
    }
};

// The byte offset of field inside object, from the object's CObject part
// (what serializers are given as the object's start). Declarations measure
// their fields on a default-constructed probe of the class.
inline uint64_t FieldOffset(const CObject& object, const void* field)
{
    return uint64_t(static_cast<const uint8_t*>(field) - reinterpret_cast<const uint8_t*>(&object));
}

// Declares what a registered class needs of its description: the pointer
// the registry sets and the declaration step.
#define CORV_REFLECTED_CLASS(ClassName)                                                                   \
public:                                                                                                   \
    const char* GetClassName() const override { return #ClassName; }                                     \
    const TPropertyList& GetProperties() const override { return PropertiesOf(s_description); }          \
    static void DeclareProperties(CClassDescription& description, const CRTTIRegistry& registry);       \
    static inline const CClassDescription* s_description = nullptr;
