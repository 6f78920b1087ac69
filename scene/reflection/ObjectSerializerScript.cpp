/*
 * Turns reflected objects into a tree of script tables and arrays and reads such a tree back. Both
 * directions work on a stack, m_values, whose bottom is the table given to the constructor and
 * whose top receives or supplies the next property. Writing pushes a new container for each nested
 * array, element or block, and CloseTop hangs it into its parent once filled. Reading pushes the
 * child it looked up, and PopTop discards it. Begin and end calls must pair up, or later
 * properties land on the wrong level.
 */
#include "scene/reflection/ObjectSerializerScript.h"

#include "core/Vec2.h"
#include "core/Vec3.h"
#include "scene/graph/Object.h"
#include "script/ScriptSymbol.h"

#include <cstring>

namespace
{
// The seven type names that have a script form.
enum class EScriptForm
{
    None,
    Bool,
    Int,
    UInt,
    Float,
    String,
    Vec2,
    Vec3,
};

// The whole type name has to match, so "Int8", "*Int" and "$EFoliageScaling" give None, as does a
// null type. WriteProperty and ReadProperty skip such properties silently.
EScriptForm FormOf(const IRTTIType* type)
{
    if (type == nullptr)
        return EScriptForm::None;
    static const struct
    {
        const char* name;
        EScriptForm form;
    } kForms[] = {{"Bool", EScriptForm::Bool},     {"Int", EScriptForm::Int},   {"UInt", EScriptForm::UInt},
                  {"Float", EScriptForm::Float},   {"String", EScriptForm::String},
                  {"Vec2", EScriptForm::Vec2},     {"Vec3", EScriptForm::Vec3}};
    static_assert(std::size(kForms) == 7, "seven script forms");
    for (const auto& entry : kForms)
        if (std::strcmp(type->GetName().GetText(), entry.name) == 0)
            return entry.form;
    return EScriptForm::None;
}

// A member key by script symbol; by name when no symbol table exists.
CScriptKey SymbolKey(EScriptSymbol symbol, const char* name)
{
    const CScriptObject& handle = GetScriptSymbol(symbol);
    return handle.IsNull() ? CScriptKey(name) : CScriptKey(handle);
}

// A "Vector" instance of v, or null when the root table has no such class.
CScriptObject MakeVector(float x, float y, float z)
{
    const CScriptObject vectorClass = CScriptObject::GetRootTable().GetValue("Vector");
    CScriptObject vector = CScriptObject::CreateInstance(vectorClass);
    if (vector.IsNull())
        return vector;
    vector.SetValue(SymbolKey(EScriptSymbol::X, "X"), x);
    vector.SetValue(SymbolKey(EScriptSymbol::Y, "Y"), y);
    vector.SetValue(SymbolKey(EScriptSymbol::Z, "Z"), z);
    return vector;
}

// A table, array, string or instance counts as true even when empty; an integer is false only at
// 0. Kinds not listed read as false.
bool ReadScriptBool(const CScriptObject& value)
{
    switch (value.GetKind())
    {
    case CScriptObject::KIND_BOOL:
        return value.ToBool();
    case CScriptObject::KIND_INTEGER:
        return value.ToInteger() != 0;
    case CScriptObject::KIND_TABLE:
    case CScriptObject::KIND_ARRAY:
    case CScriptObject::KIND_STRING:
    case CScriptObject::KIND_INSTANCE:
        return true;
    default:
        return false;
    }
}
} // namespace

CObjectSerializerScript::CObjectSerializerScript(const CScriptObject& table)
{
    m_values.Reserve(2);
    // This bottom entry is never removed by CloseTop or PopTop, so Back() and Top() need no check
    // for an empty stack.
    m_values.PushBack(table);
}

void CObjectSerializerScript::WriteProperty(const void* object, const SPropertyDescription& property)
{
    const void* field = property.Field(object);
    CScriptObject& table = m_values.Back();
    const CScriptKey key(property.name);
    switch (FormOf(property.type))
    {
    case EScriptForm::None:
        return;
    case EScriptForm::Bool:
        table.SetValue(key, *static_cast<const uint8_t*>(field) != 0);
        return;
    case EScriptForm::Int:
    case EScriptForm::UInt:
    {
        // A "UInt" of 2^31 and above becomes a negative script integer.
        int32_t value;
        std::memcpy(&value, field, 4);
        table.SetValue(key, int(value));
        return;
    }
    case EScriptForm::Float:
        table.SetValue(key, *static_cast<const float*>(field));
        return;
    case EScriptForm::String:
        table.SetValue(key, static_cast<const String*>(field)->GetText());
        return;
    case EScriptForm::Vec2:
    {
        const Vec2& v = *static_cast<const Vec2*>(field);
        table.SetValue(key, MakeVector(v.x, v.y, 0.0f));
        return;
    }
    case EScriptForm::Vec3:
    {
        const Vec3& v = *static_cast<const Vec3*>(field);
        table.SetValue(key, MakeVector(v.x, v.y, v.z));
        return;
    }
    }
}

void CObjectSerializerScript::ReadProperty(CObject& object, const SPropertyDescription& property)
{
    const EScriptForm form = FormOf(property.type);
    if (form == EScriptForm::None)
        return;
    const CScriptObject value = Top().GetValue(CScriptKey(property.name));
    // An absent or null slot leaves the field as it was, so the object keeps its defaults for
    // properties the table lacks.
    if (value.IsNull())
        return;
    void* field = property.Field(&object);
    switch (form)
    {
    case EScriptForm::None:
        return;
    case EScriptForm::Bool:
        *static_cast<uint8_t*>(field) = ReadScriptBool(value) ? 1 : 0;
        return;
    case EScriptForm::Int:
    case EScriptForm::UInt:
    {
        // Puts back the 32 bits WriteProperty stored: a "UInt" of 4294967295 is written as -1 and
        // read from -1 as 4294967295.
        const int32_t number = int32_t(value.ToInteger());
        std::memcpy(field, &number, 4);
        return;
    }
    case EScriptForm::Float:
        *static_cast<float*>(field) = value.ToFloat();
        return;
    case EScriptForm::String:
        *static_cast<String*>(field) = value.ToStringConverted();
        return;
    case EScriptForm::Vec2:
    {
        Vec2& v = *static_cast<Vec2*>(field);
        v.x = value.GetValue(SymbolKey(EScriptSymbol::X, "X")).ToFloat();
        v.y = value.GetValue(SymbolKey(EScriptSymbol::Y, "Y")).ToFloat();
        return;
    }
    case EScriptForm::Vec3:
    {
        Vec3& v = *static_cast<Vec3*>(field);
        v.x = value.GetValue(SymbolKey(EScriptSymbol::X, "X")).ToFloat();
        v.y = value.GetValue(SymbolKey(EScriptSymbol::Y, "Y")).ToFloat();
        v.z = value.GetValue(SymbolKey(EScriptSymbol::Z, "Z")).ToFloat();
        return;
    }
    }
}

void CObjectSerializerScript::WriteString(const String& text)
{
    // The text goes to the "className" slot of the top table whatever it means to the caller, so a
    // second call on the same level replaces the first.
    m_values.Back().SetValue(SymbolKey(EScriptSymbol::className, "className"), text.GetText());
}

String CObjectSerializerScript::ReadString()
{
    const CScriptObject value = Top().GetValue(SymbolKey(EScriptSymbol::className, "className"));
    return value.IsString() ? String(value.ToString()) : String();
}

void CObjectSerializerScript::BeginArray(const String& name, uint32_t count)
{
    (void)count;
    m_names.PushBack(name);
    // Starts with no elements because CloseTop appends each one; sized to count up front, the
    // elements would land behind that many empty slots.
    m_values.PushBack(CScriptObject::CreateArray(0));
}

void CObjectSerializerScript::BeginArrayElement(uint32_t index)
{
    // The index is pushed as a name to keep m_names level with m_values, since CloseTop pops one
    // of each. An array parent ignores it, so element order comes from the order of the closes.
    m_names.PushBack(String::Format("%d", int32_t(index)));
    m_values.PushBack(CScriptObject::CreateTable());
}

void CObjectSerializerScript::BeginBlock(const String& name)
{
    m_names.PushBack(name);
    m_values.PushBack(CScriptObject::CreateTable());
}

// For an array "nodes" with one element the stacks grow to {root, array, table} and {"nodes",
// "0"}. The first close appends the table to the array, the second stores the array as
// root["nodes"]. A parent that is neither array nor table drops the child, but the stacks still
// shrink.
void CObjectSerializerScript::CloseTop()
{
    // The bottom table is never closed; an unmatched close does nothing.
    if (m_values.Count() < 2)
        return;
    CScriptObject& parent = m_values[m_values.Count() - 2];
    const CScriptObject& child = m_values.Back();
    if (parent.IsArray())
        parent.ArrayAppend(child);
    else if (parent.IsTable() && !m_names.Empty())
        parent.SetValue(CScriptKey(m_names.Back()), child);
    // parent and child refer to entries of m_values, so the pop has to wait until the child is
    // stored.
    m_values.PopBack();
    if (!m_names.Empty())
        m_names.PopBack();
}

// Reading pushes no names, so unlike CloseTop this leaves m_names alone.
void CObjectSerializerScript::PopTop()
{
    if (m_values.Count() >= 2)
        m_values.PopBack();
}

uint32_t CObjectSerializerScript::ReadBeginArray(const String& name)
{
    // Pushed even when the slot is missing or no array, because the matching ReadEndArray pops one
    // level regardless; without the push it would remove the caller's own table. The count is then
    // 0.
    m_values.PushBack(Top().GetValue(CScriptKey(name)));
    return Top().IsArray() ? uint32_t(Top().GetSize()) : 0;
}

void CObjectSerializerScript::ReadBeginArrayElement(uint32_t index)
{
    m_values.PushBack(Top().GetValue(CScriptKey(int64_t(index))));
}

void CObjectSerializerScript::ReadBeginBlock(const String& name)
{
    m_values.PushBack(Top().GetValue(CScriptKey(name)));
}
