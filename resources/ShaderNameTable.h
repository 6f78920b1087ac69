#pragma once

#include "core/DynArray.h"
#include "core/String.h"

#include <cstdint>

// The names that shader reflection blocks refer to by 16-bit index. Saved
// and loaded with the shader cache so stored indices stay valid.
class CShaderNameTable
{
public:
    // The name at index, or the empty String when out of range.
    String Get(uint32_t index) const { return index < m_names.Count() ? m_names[index] : String(); }
    // The index of name, appended when absent.
    uint16_t IndexOf(const String& name);
    void Append(const String& name) { m_names.PushBack(name); }
    void Clear() { m_names.Clear(); }
    uint32_t Count() const { return m_names.Count(); }
    const TDynArray<String>& GetNames() const { return m_names; }

private:
    TDynArray<String> m_names;
};
