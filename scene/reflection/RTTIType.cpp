/*
 * Moves single property values between object fields and the binary object file. Each Write emits
 * the property name, the type name and the value in that order, then enters the type in the file's
 * table; Read gets the position of a stored value and copies it into the field. Enumerations go
 * through two sorted tables, so files hold enumerator names while objects hold numbers.
 */
#include "scene/reflection/RTTIType.h"

#include "scene/reflection/ClassDescription.h"
#include "scene/reflection/ObjectSerializerBinaryFile.h"

#include <algorithm>
#include <cstring>

// A String needs assignment: its size here is the file constant 16, not the C++ size, so zeroing
// GetSize() bytes could miss part of it or run past it. For the other types GetSize() must equal
// the field's real width.
void CRTTITypeDefault::ClearValue(void* value) const
{
    if (m_isString)
        *static_cast<String*>(value) = String();
    else
        std::memset(value, 0, GetSize());
}

void CRTTITypeDefault::Write(CObjectSerializerBinaryFile& file, const void* object,
                             const SPropertyDescription& property) const
{
    file.WriteString(property.name);
    file.WriteString(GetName());
    if (m_isString)
        file.WriteString(*static_cast<const String*>(property.Field(object)));
    else
        file.WriteData(property.Field(object), GetSize());
    file.AddType(GetName(), GetSize());
}

void CRTTITypeDefault::Read(CObjectSerializerBinaryFile& file, void* object, const SPropertyDescription& property,
                            uint32_t position) const
{
    if (m_isString)
        *static_cast<String*>(property.Field(object)) = file.GetStringValue(position);
    else
        std::memcpy(property.Field(object), file.GetValue(position), GetSize());
}

void CRTTITypePtr::ClearValue(void* value) const
{
    // Clears 8 bytes, so the field has to be a 64-bit pointer.
    std::memset(value, 0, GetSize());
}

// Both tables get a copy of the entry, behind any equal ones, so of two enumerators sharing a
// value FindName returns the one added first. Inserting can move the entries, so pointers from
// FindName and FindValue may not survive a later call.
void CRTTIEnum::AddValue(const char* qualifiedName, int32_t value)
{
    const char* colon = std::strrchr(qualifiedName, ':');
    const SNameValue entry{String(colon != nullptr ? colon + 1 : qualifiedName), value};
    auto byName = std::upper_bound(m_byName.begin(), m_byName.end(), entry,
                                   [](const SNameValue& a, const SNameValue& b) { return a.name < b.name; });
    m_byName.Insert(uint32_t(byName - m_byName.begin()), entry);
    auto byValue = std::upper_bound(m_byValue.begin(), m_byValue.end(), entry,
                                    [](const SNameValue& a, const SNameValue& b) { return a.value < b.value; });
    m_byValue.Insert(uint32_t(byValue - m_byValue.begin()), entry);
}

const String* CRTTIEnum::FindName(int32_t value) const
{
    auto found = std::lower_bound(m_byValue.begin(), m_byValue.end(), value,
                                  [](const SNameValue& a, int32_t v) { return a.value < v; });
    return found != m_byValue.end() && found->value == value ? &found->name : nullptr;
}

const int32_t* CRTTIEnum::FindValue(const String& name) const
{
    auto found = std::lower_bound(m_byName.begin(), m_byName.end(), name,
                                  [](const SNameValue& a, const String& n) { return a.name < n; });
    return found != m_byName.end() && found->name == name ? &found->value : nullptr;
}

CRTTIEnumTyped::CRTTIEnumTyped(const char* enumName, const SEnumerator* enumerators, uint32_t count)
    : CRTTIEnum(String::Format("$%s", enumName))
{
    for (uint32_t i = 0; i < count; ++i)
        AddValue(enumerators[i].qualifiedName, enumerators[i].value);
}

void CRTTIEnumTyped::Write(CObjectSerializerBinaryFile& file, const void* object,
                           const SPropertyDescription& property) const
{
    int32_t value;
    std::memcpy(&value, property.Field(object), 4);
    const String* name = FindName(value);
    file.WriteString(property.name);
    file.WriteString(GetName());
    // A value without an enumerator still writes a string, so the record keeps its three parts.
    file.WriteString(name != nullptr ? *name : String());
    file.AddType(GetName(), 4);
}

void CRTTIEnumTyped::Read(CObjectSerializerBinaryFile& file, void* object, const SPropertyDescription& property,
                          uint32_t position) const
{
    // A stored name that matches no enumerator leaves the field as it was.
    if (const int32_t* value = FindValue(file.GetStringValue(position)))
        std::memcpy(property.Field(object), value, 4);
}
