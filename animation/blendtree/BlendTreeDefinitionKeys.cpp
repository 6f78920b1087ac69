/*
 * Reads typed values out of script definition tables. Each keyed read goes through
 * ReadDefinitionKey, which finds the key's row, fetches the value and turns one of the wrong type
 * into null. The typed readers then replace null with a default, so callers cannot tell a missing
 * key from a mistyped one.
 */
#include "animation/blendtree/BlendTreeDefinitionKeys.h"

namespace
{
// Checks the kind without converting: an integer 1 does not pass for a Bool key, but an integer 2
// passes for a Float key.
bool HasType(const CScriptObject& value, EDefinitionKeyType type)
{
    switch (type)
    {
    case EDefinitionKeyType::Bool:
        return value.GetKind() == CScriptObject::KIND_BOOL;
    case EDefinitionKeyType::Int:
        return value.GetKind() == CScriptObject::KIND_INTEGER;
    case EDefinitionKeyType::Float:
        return value.GetKind() == CScriptObject::KIND_INTEGER || value.GetKind() == CScriptObject::KIND_FLOAT;
    case EDefinitionKeyType::String:
        return value.IsString();
    case EDefinitionKeyType::Table:
        return value.IsTable();
    case EDefinitionKeyType::Array:
        return value.IsArray();
    case EDefinitionKeyType::TableOrArray:
        return value.IsTable() || value.IsArray();
    case EDefinitionKeyType::StringOrTable:
        return value.IsString() || value.IsTable();
    }
    return false;
}
} // namespace

CScriptObject ReadDefinitionKey(const CScriptObject& table, EDefinitionKey key)
{
    if (!table.IsTable())
        return CScriptObject();
    // The row decides the lookup: "Path" goes by its symbol, while "idle", whose symbol is Count,
    // goes by its text.
    const SDefinitionKey& row = GetDefinitionKey(key);
    // Through delegates: a definition may inherit keys from another table.
    CScriptObject value = row.symbol == EScriptSymbol::Count ? table.GetValue(CScriptKey(row.name))
                                                             : table.GetValue(CScriptKey(GetScriptSymbol(row.symbol)));
    return HasType(value, row.type) ? value : CScriptObject();
}

CScriptObject ReadDefinitionString(const CScriptObject& table, const char* name)
{
    if (!table.IsTable())
        return CScriptObject();
    CScriptObject value = table.GetValue(CScriptKey(name));
    return value.IsString() ? value : CScriptObject();
}

bool ReadDefinitionBool(const CScriptObject& table, EDefinitionKey key)
{
    const CScriptObject value = ReadDefinitionKey(table, key);
    // Defaults are stored as floats for all types, so any nonzero default means true.
    return value.IsNull() ? GetDefinitionKey(key).defaultValue != 0.0f : value.ToBool();
}

int64_t ReadDefinitionInt(const CScriptObject& table, EDefinitionKey key)
{
    const CScriptObject value = ReadDefinitionKey(table, key);
    // The float default is cut to an integer: a missing Event reads as 3, a missing MasterWeight
    // as -1.
    return value.IsNull() ? int64_t(GetDefinitionKey(key).defaultValue) : value.ToInteger();
}

float ReadDefinitionFloat(const CScriptObject& table, EDefinitionKey key)
{
    return ReadDefinitionFloat(table, key, GetDefinitionKey(key).defaultValue);
}

// The fallback replaces the row's default, also for a value of the wrong type; a stored 0 is kept.
float ReadDefinitionFloat(const CScriptObject& table, EDefinitionKey key, float fallback)
{
    const CScriptObject value = ReadDefinitionKey(table, key);
    return value.IsNull() ? fallback : value.ToFloat();
}

const char* ReadDefinitionText(const CScriptObject& table, EDefinitionKey key)
{
    // The table keeps the string alive after the handle goes.
    return ReadDefinitionKey(table, key).ToString();
}

// False also when the key is present but holds a value of the wrong type.
bool HasDefinitionKey(const CScriptObject& table, EDefinitionKey key) { return !ReadDefinitionKey(table, key).IsNull(); }
