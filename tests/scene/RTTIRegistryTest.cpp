// The type registry, the value types and the ten class descriptions: the
// names, sizes and property lists that object files and script tables
// depend on.
#include "SceneFixtures.h"

#include "core/Quaternion.h"
#include "scene/graph/FoliageGraph.h"
#include "scene/graph/LensFlareGraph.h"
#include "scene/graph/SectorGraph.h"
#include "scene/reflection/RTTIType.h"

#include <cstring>

namespace
{
struct SBase
{
    const char* name;
    uint32_t size;
};
// Sizes are in bytes and apply to the plain type; the pointer and array forms are checked against
// 8 separately. Another base type with the same three forms would move the type count below by
// three.
const SBase kBases[] = {{"Bool", 1},   {"Int8", 1},  {"UInt8", 1},  {"Int16", 2},      {"UInt16", 2},
                        {"Int", 4},    {"UInt", 4},  {"Int64", 8},  {"UInt64", 8},     {"Float", 4},
                        {"Double", 8}, {"Vec2", 8},  {"Vec3", 12},  {"Vec4", 16},      {"Quaternion", 16},
                        {"String", 16}};
} // namespace

TEST_F(RegistryTest, EachBaseNameGivesItsPlainPointerAndArrayType)
{
    // Sixteen base names in three forms make 48, and the one enum brings the count to 49.
    EXPECT_EQ(registry.GetTypeCount(), 49u);
    for (const SBase& base : kBases)
    {
        SCOPED_TRACE(base.name);
        const IRTTIType* plain = registry.FindType(String(base.name));
        const IRTTIType* pointer = registry.FindType(String::Format("*%s", base.name));
        const IRTTIType* array = registry.FindType(String::Format("@%s", base.name));
        ASSERT_TRUE(plain && pointer && array);
        EXPECT_STREQ(plain->GetName().GetText(), base.name);
        EXPECT_EQ(plain->GetSize(), base.size);
        EXPECT_EQ(pointer->GetSize(), 8u);
        EXPECT_EQ(array->GetSize(), 8u);
        EXPECT_FALSE(plain->IsArray() || pointer->IsArray() || plain->IsEnum());
        EXPECT_TRUE(array->IsArray());
    }
    EXPECT_EQ(registry.FindType(String("Nothing")), nullptr);
}

TEST_F(RegistryTest, TheEnumIsFoundWithoutTheDollarItWrites)
{
    // The cast yields null both for an unknown name and for a type of another kind, so the one
    // assertion below covers both.
    const auto* type = dynamic_cast<const CRTTIEnum*>(registry.FindType(String("EFoliageScaling")));
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->GetName().GetText(), "$EFoliageScaling");
    EXPECT_EQ(type->GetSize(), 4u);
    EXPECT_TRUE(type->IsEnum());
    // The dollar belongs to the reported name and not to the lookup key. Property lists are
    // compared by reported name, so they show $EFoliageScaling, while a lookup has to leave the
    // dollar off.
    EXPECT_EQ(registry.FindType(String("$EFoliageScaling")), nullptr);
    const char* names[] = {"None", "ScaleZ", "ScaleXY", "Dissolve"};
    for (int32_t i = 0; i < 4; ++i)
    {
        ASSERT_NE(type->FindName(i), nullptr);
        EXPECT_STREQ(type->FindName(i)->GetText(), names[i]);
        EXPECT_EQ(*type->FindValue(String(names[i])), i);
    }
    // The values run from 0 to 3, so 7 has no name and gives null instead of the nearest entry.
    EXPECT_EQ(type->FindName(7), nullptr);
    EXPECT_EQ(type->FindValue(String("EFoliageScaling::None")), nullptr);
}

TEST_F(RegistryTest, ClearValuePerKind)
{
    String text("kept");
    registry.FindType(String("String"))->ClearValue(&text);
    EXPECT_TRUE(text.IsEmpty());

    // Four nonzero components, so one that ClearValue skipped would show up in the byte
    // comparison.
    Quaternion q(0.5f, 1.0f, 2.0f, 3.0f);
    registry.FindType(String("Quaternion"))->ClearValue(&q);
    const uint8_t zeros[16] = {};
    EXPECT_EQ(std::memcmp(&q, zeros, 16), 0);  // not the identity rotation

    void* pointer = &q;
    // ClearValue gets the address of the pointer variable, not the pointer itself, and sets that
    // variable to null.
    registry.FindType(String("*Vec3"))->ClearValue(&pointer);
    EXPECT_EQ(pointer, nullptr);

    uint64_t arrayField = 42;
    registry.FindType(String("@Vec3"))->ClearValue(&arrayField);
    int32_t enumField = 2;
    registry.FindType(String("EFoliageScaling"))->ClearValue(&enumField);
    // Array and enum types leave the field as it was: 42 and 2 survive the call. Code that wants
    // such a field reset has to do it itself.
    EXPECT_EQ(arrayField, 42u);
    EXPECT_EQ(enumField, 2);
}

TEST_F(RegistryTest, CreateObjectMakesEveryRegisteredClassAndNothingElse)
{
    const char* names[] = {"CSectorRegular",        "CSectorIntersection", "CSectorConnection",
                           "CSectorGraph",          "CLensFlareElementBase", "CLensFlareElement",
                           "CLensFlareElementStatic", "CLensFlareGraph",   "CFoliageElement",
                           "CFoliageGraph"};
    EXPECT_EQ(registry.GetClassCount(), 10u);
    for (const char* name : names)
    {
        // The caller owns what CreateObject returns, so the unique_ptr frees the object at the end
        // of the pass.
        std::unique_ptr<CObject> object(registry.CreateObject(String(name)));
        ASSERT_NE(object, nullptr) << name;
        EXPECT_STREQ(object->GetClassName(), name);
    }
    // Names that are not registered give null. The last one differs from a registered name in the
    // case of its first letter, so the lookup is case-sensitive.
    for (const char* name : {"CGraph", "CGraphItem", "CSector", "", "cLensFlareGraph"})
        EXPECT_EQ(registry.CreateObject(String(name)), nullptr) << name;
}

TEST_F(RegistryTest, DefaultsOfNewObjects)
{
    auto foliage = Create<CFoliageElement>("CFoliageElement");
    EXPECT_STREQ(foliage->m_spawnMesh.GetText(), "*");
    EXPECT_EQ(foliage->m_scaleWithDistanceMode, EFoliageScaling::Dissolve);
    EXPECT_EQ(Create<CFoliageGraph>("CFoliageGraph")->m_seed, 305419896);
    auto graph = Create<CLensFlareGraph>("CLensFlareGraph");
    EXPECT_EQ(graph->m_layoutWidth, 4);
    EXPECT_EQ(graph->m_layoutHeight, 1);
}

TEST_F(RegistryTest, PropertyListsOfTheClasses)
{
    // The type is the name that GetName reports, with the dollar for an enum, not the key given to
    // FindType. In flags, the value 8 marks a property with a range, which the loop below checks
    // against the range pointer.
    struct SProperty
    {
        const char* name;
        const char* type;
        int32_t flags;
    };
    const std::vector<SProperty> element = {
        {"editorPos", "Vec2", 1},   {"customTexture", "String", 4}, {"imageIndex", "UInt", 0},
        {"size", "Float", 8},       {"color", "Vec3", 2},           {"glowSource", "Bool", 0},
        {"useGlow", "Bool", 0},     {"glowStrength", "Float", 8}};
    // Puts the shared element properties first and a class's own after them, the order in which
    // the list is compared. That gives 8 + 5 = 13 entries for CLensFlareElement and 8 + 4 = 12 for
    // CLensFlareElementStatic.
    auto with = [&element](std::vector<SProperty> more) {
        std::vector<SProperty> all = element;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const struct
    {
        const char* className;
        std::vector<SProperty> properties;
    } kClasses[] = {
        {"CSectorRegular",
         {{"editorPos", "Vec2", 1}, {"name", "String", 1}, {"priority", "Int", 0}, {"noIntersections", "Bool", 0}}},
        {"CSectorIntersection", {{"editorPos", "Vec2", 1}, {"name", "String", 1}}},
        {"CSectorConnection", {{"editorPos", "Vec2", 1}}},
        {"CSectorGraph", {}},
        {"CLensFlareElementBase", element},
        {"CLensFlareElement",
         with({{"position", "Float", 8}, {"rotate", "Bool", 0}, {"useFlareFadeOut", "Bool", 0},
               {"flareFadeOutBegin", "Float", 8}, {"flareFadeOutEnd", "Float", 8}})},
        {"CLensFlareElementStatic",
         with({{"position", "Vec2", 8}, {"useFlarePositionModifier", "Bool", 0}, {"refFlarePosition", "Vec2", 8},
               {"flareDistance", "Float", 8}})},
        {"CLensFlareGraph",
         {{"texture", "String", 4}, {"layoutWidth", "Int", 8}, {"layoutHeight", "Int", 8}, {"length", "Float", 8}}},
        {"CFoliageElement",
         {{"editorPos", "Vec2", 1},
          {"spawnMesh", "String", 0},
          {"geometry", "String", 0},
          {"materialSet", "String", 0},
          {"alignWithNormal", "Bool", 0},
          {"scaleMin", "Vec3", 0},
          {"scaleMax", "Vec3", 0},
          {"scaleWithDistanceMode", "$EFoliageScaling", 0},
          {"densityMin", "Float", 8},
          {"densityMax", "Float", 8},
          {"rangeLOD0", "Float", 0},
          {"rangeLOD1", "Float", 0}}},
        {"CFoliageGraph", {{"spawnGeometry", "String", 0}, {"seed", "Int", 0}}},
    };
    for (const auto& expected : kClasses)
    {
        SCOPED_TRACE(expected.className);
        std::unique_ptr<CObject> object(registry.CreateObject(String(expected.className)));
        ASSERT_NE(object, nullptr);
        const TPropertyList& list = object->GetProperties();
        // A difference in length ends the test before the loop, which indexes both lists with the
        // same i. Entries are matched by position, so reordering a class's properties fails here
        // too.
        ASSERT_EQ(list.Count(), expected.properties.size());
        for (uint32_t i = 0; i < list.Count(); ++i)
        {
            EXPECT_STREQ(list[i].name.GetText(), expected.properties[i].name);
            ASSERT_NE(list[i].type, nullptr);
            EXPECT_STREQ(list[i].type->GetName().GetText(), expected.properties[i].type);
            EXPECT_EQ(list[i].flags, expected.properties[i].flags) << list[i].name.GetText();
            // Holds in both directions: size with flags 8 must have a range, and color with flags
            // 2 must have none.
            EXPECT_EQ(list[i].range != nullptr, (list[i].flags & 8) != 0);
        }
    }
}

TEST_F(RegistryTest, PropertyOffsetsReachTheFields)
{
    auto element = Create<CLensFlareElementStatic>("CLensFlareElementStatic");
    for (const SPropertyDescription& property : element->GetProperties())
    {
        if (property.name == String("flareDistance"))
        {
            // Offsets count from the CObject part of an object, hence the cast before Field is
            // asked for the address.
            EXPECT_EQ(property.Field(static_cast<CObject*>(element.get())), &element->m_flareDistance);
        }
        else if (property.name == String("editorPos"))
        {
            EXPECT_EQ(property.Field(static_cast<CObject*>(element.get())), &element->m_editorPos);
        }
    }
}

TEST(RegistryLifetime, ARegistryCanBeBuiltTwiceAndObjectsOutliveNone)
{
    // The second round shows that Shutdown leaves nothing behind that would stop a later registry
    // from being built in the same process.
    for (int round = 0; round < 2; ++round)
    {
        CRTTIRegistry registry;
        registry.Init();
        std::unique_ptr<CObject> graph(registry.CreateObject(String("CFoliageGraph")));
        EXPECT_EQ(graph->GetProperties().Count(), 2u);
        registry.Shutdown();
        // The object is still alive, but its property list is empty once the registry has shut
        // down. It is destroyed after Shutdown and ahead of the registry, because it was declared
        // later.
        EXPECT_EQ(graph->GetProperties().Count(), 0u);
        EXPECT_EQ(registry.FindType(String("Int")), nullptr);
    }
}
