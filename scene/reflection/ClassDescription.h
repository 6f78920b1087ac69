#pragma once

// Class descriptions: how to create an object of a reflected class by name,
// and which of its fields are properties (name, offset, value type, editor
// range and flags), its bases' properties first. The registry owns them.

#include "core/DynArray.h"
#include "core/String.h"
#include "scene/reflection/RTTIType.h"

#include <cstdint>
#include <memory>

class CObject;
class CRTTIRegistry;

// Editor flags of a property; read only by editing tools.
enum EPropertyFlags : int32_t
{
    PROPERTY_FLAG_POSITION = 1,
    PROPERTY_FLAG_COLOR = 2,
    PROPERTY_FLAG_TEXTURE = 4,
    PROPERTY_FLAG_RANGE = 8,
};

// An editor range: min/max pairs per component (one pair for "Int", "UInt"
// and "Float", two for "Vec2" ...). "Int" ranges keep their integers in
// intMin/intMax.
struct SPropertyRange
{
    float min[4] = {};
    float max[4] = {};
    int32_t intMin = 0;
    int32_t intMax = 0;
};

struct SPropertyDescription
{
    String name;
    uint64_t offset = 0;
    const IRTTIType* type = nullptr;            // not owned; null if the type name was unknown
    std::shared_ptr<const SPropertyRange> range;  // may be null
    int32_t flags = 0;

    // The field inside object.
    void* Field(void* object) const { return static_cast<uint8_t*>(object) + offset; }
    const void* Field(const void* object) const { return static_cast<const uint8_t*>(object) + offset; }
};

using TPropertyList = TDynArray<SPropertyDescription>;

class CClassDescription
{
public:
    virtual ~CClassDescription() = default;
    // A new default-constructed object, owned by the caller.
    virtual CObject* Create() const = 0;
    const TPropertyList& GetProperties() const { return m_properties; }

    // Used while a description is built: appends a property whose type is
    // looked up by typeName in registry (null when not registered).
    void Declare(const CRTTIRegistry& registry, const char* name, uint64_t offset, const char* typeName,
                 int32_t flags = 0, std::shared_ptr<const SPropertyRange> range = nullptr);

private:
    TPropertyList m_properties;
};

// The description of class T: T::DeclareProperties(description, registry)
// declares the properties; Create makes a T. While the description lives,
// T::s_description points at it (what T::GetProperties reads).
template <typename T>
class CClassDescriptionTyped : public CClassDescription
{
public:
    explicit CClassDescriptionTyped(const CRTTIRegistry& registry)
    {
        T::DeclareProperties(*this, registry);
        T::s_description = this;
    }
    ~CClassDescriptionTyped() override
    {
        if (T::s_description == this)
            T::s_description = nullptr;
    }
    CObject* Create() const override { return new T(); }
};

// The properties of a class whose description may not exist (no registry
// built): an empty list then.
const TPropertyList& PropertiesOf(const CClassDescription* description);

// Range helpers for the declarations.
std::shared_ptr<const SPropertyRange> MakeFloatRange(float min, float max);
std::shared_ptr<const SPropertyRange> MakeIntRange(int32_t min, int32_t max);
std::shared_ptr<const SPropertyRange> MakeVec2Range(float min, float max);
