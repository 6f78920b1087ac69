/*
 * Finds a name by linear search and appends it when absent, so indices already handed out do not
 * change.
 */
#include "resources/ShaderNameTable.h"

uint16_t CShaderNameTable::IndexOf(const String& name)
{
    for (uint32_t i = 0; i < m_names.Count(); ++i)
        if (m_names[i] == name)
            return uint16_t(i);
    m_names.PushBack(name);
    return uint16_t(m_names.Count() - 1);
}
