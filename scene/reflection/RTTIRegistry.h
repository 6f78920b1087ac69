#pragma once

// The registry of reflected value types and class descriptions, found by
// name. Init fills it once (every value type, then the ten class
// descriptions of the node-graph family); Shutdown empties it. In between it
// is only read, without locks, by whichever thread loads or saves reflected
// objects.
//
// One registry is live at a time: each class's description pointer (what
// its objects' GetProperties reads) is set by Init and cleared by Shutdown.

#include "core/DynArray.h"
#include "core/String.h"

#include <cstdint>

class CClassDescription;
class CObject;
class IRTTIType;

class CRTTIRegistry
{
public:
    CRTTIRegistry() = default;
    ~CRTTIRegistry();
    CRTTIRegistry(const CRTTIRegistry&) = delete;
    CRTTIRegistry& operator=(const CRTTIRegistry&) = delete;

    // Registers the 48 plain, pointer and array types, the enum
    // "EFoliageScaling" and the ten class descriptions. Called once.
    void Init();
    // Deletes every class description, then every type.
    void Shutdown();

    // Ownership passes to the registry; a name already present gets a
    // second entry after the first, and lookups find the first.
    IRTTIType* RegisterType(const char* name, IRTTIType* type);
    CClassDescription* RegisterClass(const char* name, CClassDescription* description);

    // The type registered under name, or null.
    const IRTTIType* FindType(const String& name) const;
    const CClassDescription* FindClass(const String& name) const;
    // A new default object of the class registered under className (owned
    // by the caller), or null when no such class is registered.
    CObject* CreateObject(const String& className) const;

    uint32_t GetTypeCount() const { return m_types.Count(); }
    uint32_t GetClassCount() const { return m_classes.Count(); }

private:
    template <typename T>
    struct SEntry
    {
        String name;
        T* value;
    };
    TDynArray<SEntry<CClassDescription>> m_classes;
    TDynArray<SEntry<IRTTIType>> m_types;
};
