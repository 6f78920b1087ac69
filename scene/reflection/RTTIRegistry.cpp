/*
 * Owns the reflected types and class descriptions in two arrays sorted by name and answers lookups
 * by binary search. Init fills both, types first, so the descriptions are constructed with a
 * registry that already holds the types. Registering and finding must order names by the same
 * String comparison, or a registered name could be missed. Shutdown deletes what the arrays hold,
 * after which pointers handed out by FindType and FindClass are dead.
 */
#include "scene/reflection/RTTIRegistry.h"

#include "scene/graph/FoliageGraph.h"
#include "scene/graph/LensFlareGraph.h"
#include "scene/graph/SectorGraph.h"
#include "scene/reflection/ClassDescription.h"
#include "scene/reflection/RTTIType.h"

#include <algorithm>
#include <iterator>

namespace
{
struct SBaseType
{
    const char* name;
    uint32_t size;
};

// The plain value types in registration order, with their file sizes.
constexpr SBaseType kBaseTypes[] = {
    {"Bool", 1},    {"Int8", 1},    {"UInt8", 1},  {"Int16", 2}, {"UInt16", 2},     {"Int", 4},
    {"UInt", 4},    {"Int64", 8},   {"UInt64", 8}, {"Float", 4}, {"Double", 8},     {"Vec2", 8},
    {"Vec3", 12},   {"Vec4", 16},   {"Quaternion", 16},          {"String", 16},
};
static_assert(std::size(kBaseTypes) == 16, "sixteen plain value types");

// Building the enum keeps just the text after the last ':', so the second entry is known as
// "ScaleZ". That text is what object files store: renaming an enumerator stops older files from
// matching, changing its number does not.
constexpr CRTTIEnumTyped::SEnumerator kFoliageScaling[] = {
    {"EFoliageScaling::None", int32_t(EFoliageScaling::None)},
    {"EFoliageScaling::ScaleZ", int32_t(EFoliageScaling::ScaleZ)},
    {"EFoliageScaling::ScaleXY", int32_t(EFoliageScaling::ScaleXY)},
    {"EFoliageScaling::Dissolve", int32_t(EFoliageScaling::Dissolve)},
};
static_assert(std::size(kFoliageScaling) == 4, "four foliage scaling modes");

template <typename Entry>
void InsertSorted(TDynArray<Entry>& array, const Entry& entry)
{
    // upper_bound places an equal name behind the ones already there, and FindSorted's lower_bound
    // stops at the first, so the earliest registration wins.
    auto at = std::upper_bound(array.begin(), array.end(), entry,
                               [](const Entry& a, const Entry& b) { return a.name < b.name; });
    array.Insert(uint32_t(at - array.begin()), entry);
}

template <typename Entry>
auto FindSorted(const TDynArray<Entry>& array, const String& name) -> decltype(Entry::value)
{
    auto found = std::lower_bound(array.begin(), array.end(), name,
                                  [](const Entry& a, const String& n) { return a.name < n; });
    // When the name is absent, lower_bound returns the next greater entry or the end, hence both
    // tests.
    return found != array.end() && found->name == name ? found->value : nullptr;
}

template <typename T>
void RegisterTyped(CRTTIRegistry& registry, const char* name)
{
    registry.RegisterClass(name, new CClassDescriptionTyped<T>(registry));
}
} // namespace

CRTTIRegistry::~CRTTIRegistry()
{
    Shutdown();
}

void CRTTIRegistry::Init()
{
    // 16 names in three forms plus the enum make 49 entries, so the array grows past this reserve.
    m_types.Reserve(32);
    for (const SBaseType& base : kBaseTypes)
    {
        const String name(base.name);
        // "Int" gives three entries: "Int", "*Int" and "@Int". Only "String" gets the flag that
        // makes its values travel as string records instead of raw bytes.
        RegisterType(base.name, new CRTTITypeDefault(name, base.size, name == String("String")));
        const String pointer = String::Format("*%s", base.name);
        RegisterType(pointer.GetText(), new CRTTITypePtr(pointer));
        const String array = String::Format("@%s", base.name);
        RegisterType(array.GetText(), new CRTTITypeArray(array));
    }
    // Found without the "$" that the enum writes into files.
    RegisterType("EFoliageScaling",
                 new CRTTIEnumTyped("EFoliageScaling", kFoliageScaling, uint32_t(std::size(kFoliageScaling))));

    m_classes.Reserve(32);
    RegisterTyped<CSectorRegular>(*this, "CSectorRegular");
    RegisterTyped<CSectorIntersection>(*this, "CSectorIntersection");
    RegisterTyped<CSectorConnection>(*this, "CSectorConnection");
    RegisterTyped<CSectorGraph>(*this, "CSectorGraph");
    RegisterTyped<CLensFlareElementBase>(*this, "CLensFlareElementBase");
    RegisterTyped<CLensFlareElement>(*this, "CLensFlareElement");
    RegisterTyped<CLensFlareElementStatic>(*this, "CLensFlareElementStatic");
    RegisterTyped<CLensFlareGraph>(*this, "CLensFlareGraph");
    RegisterTyped<CFoliageElement>(*this, "CFoliageElement");
    RegisterTyped<CFoliageGraph>(*this, "CFoliageGraph");
}

void CRTTIRegistry::Shutdown()
{
    for (auto& entry : m_classes)
        delete entry.value;
    m_classes.Clear();
    for (auto& entry : m_types)
        delete entry.value;
    // With both arrays emptied, the destructor can run this again after an explicit Shutdown
    // without deleting twice.
    m_types.Clear();
}

IRTTIType* CRTTIRegistry::RegisterType(const char* name, IRTTIType* type)
{
    // Shutdown deletes the pointer of every entry, so one object must not be registered under two
    // names.
    InsertSorted(m_types, SEntry<IRTTIType>{String(name), type});
    return type;
}

CClassDescription* CRTTIRegistry::RegisterClass(const char* name, CClassDescription* description)
{
    InsertSorted(m_classes, SEntry<CClassDescription>{String(name), description});
    return description;
}

const IRTTIType* CRTTIRegistry::FindType(const String& name) const
{
    return FindSorted(m_types, name);
}

const CClassDescription* CRTTIRegistry::FindClass(const String& name) const
{
    return FindSorted(m_classes, name);
}

CObject* CRTTIRegistry::CreateObject(const String& className) const
{
    const CClassDescription* description = FindClass(className);
    return description != nullptr ? description->Create() : nullptr;
}
