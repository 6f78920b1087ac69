/*
 * Maps names to variables for the console and for resets. Insert and Remove advance a generation
 * number, which tells holders of cached Find answers to look again; changing a value does not.
 */
#include "console/CVarRegistry.h"

#include "console/CVar.h"
#include "console/CVarsDestroyer.h"
#include "console/definitions/CVarDefinitions.h"

// Variables are found by name, not through their objects, so whatever links
// the registry must link every definition too.
[[gnu::used]] static CVar* const* const s_allDefinitions = AllCVarDefinitions;

namespace
{
bool s_shuttingDown = false;
}

void ReleaseCVarsDestroyer() { s_shuttingDown = true; }
bool AreCVarsShuttingDown() { return s_shuttingDown; }

CVarRegistry& CVarRegistry::Global()
{
    static CVarRegistry registry;
    return registry;
}

void CVarRegistry::Insert(CVar* variable)
{
    m_variables.Insert(variable->GetName()).value->value = variable;
    ++m_generation;
}

void CVarRegistry::Remove(CVar* variable)
{
    // Once shutdown is marked, entries stay behind while their variables die; other registries
    // still remove theirs.
    if (s_shuttingDown && this == &Global())
        return;
    Entry* entry = m_variables.Find(variable->GetName());
    // If B replaced A under the same name, destroying A finds B here and leaves it.
    if (entry && entry->value == variable)
    {
        m_variables.Remove(variable->GetName());
        ++m_generation;
    }
}

CVar* CVarRegistry::Find(const String& name) const
{
    Entry* entry = m_variables.Find(name);
    return entry ? entry->value : nullptr;
}

void CVarRegistry::ResetToDefaults()
{
    for (Map::Iterator it(m_variables); !it.AtEnd(); it.Next())
    {
        CVar* variable = it->value;
        // Callbacks run during this walk, so a variable reset earlier can end with a value that a
        // later callback gave it.
        if (!variable->IsReadOnly())
            variable->SetString(variable->GetDefault());
    }
}

CVar* FindCVar(const String& name) { return CVarRegistry::Global().Find(name); }

void ResetCVarsToDefaults() { CVarRegistry::Global().ResetToDefaults(); }
