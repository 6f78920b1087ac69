#pragma once

#include "core/AVLtree.h"
#include "core/String.h"

#include <cstdint>

class CVar;

// The map from variable name to variable. Variables insert and remove
// themselves (CVar's constructor and destructor); the registry holds plain
// pointers and owns no variable. Names compare as interned Strings, so a
// walk over all variables follows no alphabetical order.
//
// Threads: main thread only (and static initialisation, before any other
// thread exists).
class CVarRegistry
{
public:
    typedef TConstKeyPair<String, CVar*> Entry;
    typedef TMap<String, CVar*> Map;

    // The program's registry: built on first use, so variables in any
    // translation unit may be built during static initialisation in any
    // order; it outlives every variable built after its first use.
    static CVarRegistry& Global();

    // Enters variable under its name, replacing any earlier entry of the name.
    void Insert(CVar* variable);
    // Removes the entry of the variable's name when that entry is this
    // variable (a variable replaced by a later one of the same name leaves
    // the later one in place).
    void Remove(CVar* variable);
    // The variable of that name, or null.
    CVar* Find(const String& name) const;
    // Sets every variable that is not read-only to its default text (each
    // set notifies as usual when the text changes), in registry order.
    void ResetToDefaults();

    uint32_t Count() const { return m_variables.Count(); }
    // Changes whenever an entry is entered or removed: a cache of Find's
    // answers is good while it stays the same.
    uint64_t GetGeneration() const { return m_generation; }
    // Every entry, for walks (AVLtree iterators survive changes of the map).
    const Map& GetVariables() const { return m_variables; }

private:
    Map m_variables;
    uint64_t m_generation = 0;
};

// The variable of that name in the program's registry, or null.
CVar* FindCVar(const String& name);

// Resets the program's variables: CVarRegistry::ResetToDefaults on the
// program's registry.
void ResetCVarsToDefaults();
