/*
 * Builds the property lists that class descriptions hand out, and the shared range objects
 * attached to their entries. Properties are kept in the order of the Declare calls, so bases come
 * first only if they are declared first.
 */
#include "scene/reflection/ClassDescription.h"

#include "scene/reflection/RTTIRegistry.h"

void CClassDescription::Declare(const CRTTIRegistry& registry, const char* name, uint64_t offset,
                                const char* typeName, int32_t flags, std::shared_ptr<const SPropertyRange> range)
{
    SPropertyDescription property;
    property.name = String(name);
    property.offset = offset;
    // An unknown type name does not stop the declaration: the property is still listed, with a
    // null type that users must test for.
    property.type = registry.FindType(String(typeName));
    property.range = std::move(range);
    // Exactly the properties with a range carry the range flag.
    property.flags = property.range != nullptr ? flags | PROPERTY_FLAG_RANGE : flags;
    m_properties.PushBack(property);
}

const TPropertyList& PropertiesOf(const CClassDescription* description)
{
    // Static, so the reference returned for a null description outlives the call.
    static const TPropertyList empty;
    return description != nullptr ? description->GetProperties() : empty;
}

std::shared_ptr<const SPropertyRange> MakeFloatRange(float min, float max)
{
    auto range = std::make_shared<SPropertyRange>();
    range->min[0] = min;
    range->max[0] = max;
    return range;
}

std::shared_ptr<const SPropertyRange> MakeIntRange(int32_t min, int32_t max)
{
    auto range = std::make_shared<SPropertyRange>();
    range->intMin = min;
    range->intMax = max;
    // A float holds every integer only up to 16777216; intMin and intMax stay exact beyond that.
    range->min[0] = float(min);
    range->max[0] = float(max);
    return range;
}

std::shared_ptr<const SPropertyRange> MakeVec2Range(float min, float max)
{
    auto range = std::make_shared<SPropertyRange>();
    range->min[0] = range->min[1] = min;
    range->max[0] = range->max[1] = max;
    return range;
}
