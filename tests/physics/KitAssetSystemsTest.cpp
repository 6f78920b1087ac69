// Physics systems and physics data written as ".hkt" objects and decoded.
#include "physics/asset/KitAssetSystems.h"

#include <gtest/gtest.h>

namespace
{
// Objects: 0 body, 1 body, 2 constraint, 3 system, 4 physics data.
SKitAsset OneSystem()
{
    // The indices follow from the order of appending: the system refers to bodies 0 and 1 and
    // constraint 2, and the physics data refers to the system as 3, so a new object put in between
    // shifts them.
    SKitAsset asset;
    asset.objects.emplace_back().type = uint32_t(EKitAssetType::RigidBody);
    asset.objects.emplace_back().type = uint32_t(EKitAssetType::RigidBody);
    asset.objects.emplace_back().type = uint32_t(EKitAssetType::Constraint);
    // The object index given as -1 is not what comes back: decoding reports 3, the place the
    // record took in the table.
    WriteKitSystem(asset, {-1, "door", {0, 1}, {2}, 42, false});
    WriteKitPhysicsData(asset, {-1, {3}});
    return asset;
}
} // namespace

TEST(KitAssetSystems, SystemsAndDataSurviveTheXmlForm)
{
    std::string xml;
    std::string reason;
    ASSERT_TRUE(WriteKitAssetXml(OneSystem(), xml, reason)) << reason;
    SKitAsset asset;
    ASSERT_TRUE(ReadKitAsset(reinterpret_cast<const uint8_t*>(xml.data()), xml.size(), asset, reason)) << reason;
    std::vector<SKitSystemRecord> systems;
    std::vector<SKitPhysicsDataRecord> data;
    ASSERT_TRUE(DecodeKitSystems(asset, systems, data, reason)) << reason;
    ASSERT_EQ(systems.size(), 1u);
    EXPECT_EQ(systems[0].object, 3);
    EXPECT_EQ(systems[0].name, "door");
    EXPECT_EQ(systems[0].bodies, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(systems[0].constraints, (std::vector<int32_t>{2}));
    EXPECT_EQ(systems[0].userData, 42);
    EXPECT_FALSE(systems[0].active);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].systems, (std::vector<int32_t>{3}));
}

TEST(KitAssetSystems, ReferencesToOtherTypesAreRefused)
{
    struct SCase
    {
        const char* what;
        void (*damage)(SKitAsset&);
        const char* reason;
    };
    // The replaced references stay inside the table, so the container's own range check would let
    // them pass; the decoder has to check the type of the object they name. The last case keeps
    // the indices and changes just the field kind to Ints.
    const SCase cases[] = {
        {"body list names a constraint", [](SKitAsset& a) { a.objects[3].fields[0].ints[1] = 2; }, "system 3"},
        {"constraint list names a body", [](SKitAsset& a) { a.objects[3].fields[1].ints[0] = 0; }, "system 3"},
        {"active is 2", [](SKitAsset& a) { a.objects[3].fields[3].intValue = 2; }, "active flag"},
        {"user data missing", [](SKitAsset& a) { a.objects[3].fields.pop_back(); }, "active flag"},
        {"data names a body", [](SKitAsset& a) { a.objects[4].fields[0].ints[0] = 0; }, "physics data 4"},
        {"data list as ints", [](SKitAsset& a) { a.objects[4].fields[0].kind = EKitFieldKind::Ints; },
         "no system list"},
    };
    for (const SCase& c : cases)
    {
        SKitAsset asset = OneSystem();
        c.damage(asset);
        std::vector<SKitSystemRecord> systems;
        std::vector<SKitPhysicsDataRecord> data;
        std::string reason;
        EXPECT_FALSE(DecodeKitSystems(asset, systems, data, reason)) << c.what;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
        // Both lists end empty even when a single one is at fault: with the physics data broken,
        // the well-formed system 3 is not handed out either.
        EXPECT_TRUE(systems.empty() && data.empty()) << c.what;
    }
}
