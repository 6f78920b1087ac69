/*
 * Stores and restores an object by walking its class's property list in order; the class name is
 * written first, but Read starts after it, because whoever creates the object has already used
 * that name.
 */
#include "scene/graph/Object.h"

#include "scene/reflection/ObjectSerializer.h"

void CObject::Write(IObjectSerializer& serializer) const
{
    const TPropertyList& properties = GetProperties();
    serializer.WriteString(String(GetClassName()));
    serializer.BeginProperties(properties);
    for (const SPropertyDescription& property : properties)
        serializer.WriteProperty(this, property);
    serializer.EndProperties();
}

void CObject::Read(IObjectSerializer& serializer)
{
    const TPropertyList& properties = GetProperties();
    serializer.BeginProperties(properties);
    for (const SPropertyDescription& property : properties)
        serializer.ReadProperty(*this, property);
    serializer.EndProperties();
}
