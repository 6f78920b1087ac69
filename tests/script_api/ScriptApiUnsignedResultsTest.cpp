// Unsigned results reach scripts zero-extended: the rows that bind a
// function of unsigned result declare it so (the binder checks at compile
// time that the declaration is what the target returns), and a result with
// its top bit set arrives as the large number, never as a negative one,
// through the real host, natives and agents manager.
#include "ScriptApiFixture.h"

#include "../agents/AgentsFakes.h"
#include "script/api/ScriptAgents.h"

#include <set>
#include <string>
#include <utility>

namespace
{
// The functions whose result is an unsigned 32-bit integer, by script
// class. The entity kinds carry GetId, and most of them SetParentAttachment
// and GetAttachmentTransformId.
std::set<std::pair<std::string, std::string>> UnsignedRows()
{
    std::set<std::pair<std::string, std::string>> rows = {
        {"CAgent", "GetBehaviorType"},
        {"CAgent", "GetCollisionFlags"},
        {"CAnimNode", "GetMasterWeightIndex"},
        {"CAnimNodeSelect", "AddChild"},
        {"CAnimatixObject", "GetColor"},
        {"CAnimatixObject", "GetEndColor"},
        {"CAnimatixObject", "GetStartColor"},
        {"CBehaviorCreature", "GetCollisionTestDefaultFlags"},
        {"CEntity", "GetParentEntityId"},
        {"CEntity", "SetParentAttachmentForBone"},
        {"CEntitySkinnedMesh", "GetChunkByName"},
        {"CEntitySkinnedMesh", "GetRagdollBoneForAnimBone"},
        {"CEntitySkinnedMesh", "GetRagdollIdByBoneId"},
        {"CEntitySkinnedMesh", "MaterialParamUpdaterCreateColorMap"},
        {"CEntitySkinnedMesh", "MaterialParamUpdaterCreateLinear"},
        {"CEntitySkinnedMesh", "MaterialParamUpdaterCreateSimple"},
        {"CEntitySkinnedMesh", "MaterialParamUpdaterCreateSinus"},
        {"CPhysicsContactInfo", "ChildHit"},
        {"CPhysicsContactInfo", "WaterAgentHit"},
        {"CPhysicsSystemController", "HistoryBreakParentIdx"},
        {"CSkinnedBoneMapObject", "GetBoneId"},
        {"CSoundInstance", "PlayAtPos"},
        {"CTriggerZone", "GetAreaTriggerByScriptId"},
        {"CTriggerZone", "GetId"},
        {"Debug", "GetCurrentThreadId"},
        {"QAreaLoader", "LoadAreaGeometry"},
        {"QDecal", "Spawn"},
        {"QTimer", "GetTime_us"},
    };
    for (const char* kind : {"CEntity", "CEntityAnimatix", "CEntityCable", "CEntityEnvMap", "CEntityFlare",
                             "CEntityFogVolume", "CEntityLight", "CEntityLightning", "CEntityMirror",
                             "CEntityOccluder", "CEntityParticleEmitter", "CEntityRainBox", "CEntitySkinnedMesh"})
    {
        rows.insert({kind, "GetId"});
        const std::string name = kind;
        if (name != "CEntityFlare" && name != "CEntityFogVolume" && name != "CEntityRainBox")
            rows.insert({kind, "SetParentAttachment"});
        if (name == "CEntity" || name == "CEntityCable" || name == "CEntityLight" || name == "CEntityLightning" ||
            name == "CEntityParticleEmitter" || name == "CEntitySkinnedMesh")
            rows.insert({kind, "GetAttachmentTransformId"});
    }
    return rows;
}

// The zone registry of the real agents manager, as the program hands it to
// the script API.
class CManagerZones : public IScriptAgents
{
public:
    explicit CManagerZones(CAgentsManager& manager) : m_manager(manager) {}
    CAreaTrigger* CreateZone(int32_t type, int32_t scriptId) override { return m_manager.CreateZone(type, scriptId); }
    CAreaTrigger* GetZoneById(uint32_t id) override { return m_manager.GetZoneById(id); }
    uint32_t GetZoneIdByScriptId(int32_t scriptId) override { return m_manager.GetZoneIdByScriptId(scriptId); }

private:
    CAgentsManager& m_manager;
};

class UnsignedResults : public CAgentsFixture, public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        m_api.GetState().SetAgentsManager(&manager);
        m_api.SetWorld([this] { return world.get(); });
        m_api.SetAgents(&zones);
    }
    void TearDown() override
    {
        m_api.SetAgents(nullptr);
        ScriptApiTest::TearDown();
    }
    CManagerZones zones{manager};
};
} // namespace

TEST(ScriptApiUnsignedRows, EveryUnsignedFunctionIsDeclaredUnsigned)
{
    const std::set<std::pair<std::string, std::string>> expected = UnsignedRows();
    std::set<std::pair<std::string, std::string>> seen;
    for (size_t i = 0; i < kScriptApiRowCount; ++i)
    {
        const SScriptApiRow& row = kScriptApiRows[i];
        const std::pair<std::string, std::string> key(row.className, row.name);
        EXPECT_EQ(row.unsignedResult, expected.count(key) != 0) << row.className << "." << row.name;
        if (row.unsignedResult)
            seen.insert(key);
    }
    EXPECT_EQ(seen, expected) << "every unsigned function has its row";
}

TEST_F(UnsignedResults, ResultsWithTheTopBitSetArriveZeroExtended)
{
    // Zones 1 (active) and 2 (passive: its id carries the top bit).
    Run("q_Active <- CTriggerZone.CreateNew(0, 1); q_Passive <- CTriggerZone.CreateNew(2, 7)");
    Run("q_Dummy <- CEntity.CreateDummy()");
    SFakeBehaviorSetup topBit;
    topBit.collisionFlags = 0x80000001u;
    Make(5, CUSTOM, topBit).AddToWorld(*world);
    const struct
    {
        const char* expression;
        int64_t expected;
    } cases[] = {
        {"q_Active.GetId()", 1},
        {"q_Passive.GetId()", 2147483650},
        {"CTriggerZone.GetAreaTriggerByScriptId(7)", 2147483650},
        {"CTriggerZone.GetAreaTriggerByScriptId(12345)", 4294967295},
        {"q_Dummy.GetAttachmentTransformId(\"none\")", 4294967295},
        {"q_Dummy.SetParentAttachment(null, \"none\")", 4294967295},
        {"q_Dummy.SetParentAttachmentForBone(null, 3)", 4294967295},
        {"CPhysicsContactInfo.ChildHit(CPhysicsContactInfo())", 4294967295},
        {"CPhysicsContactInfo.WaterAgentHit(CPhysicsContactInfo())", 4294967295},
        {"CEntitySkinnedMesh.MaterialParamUpdaterCreateSimple(null, 0, false, true)", 4294967295},
        {"CEntitySkinnedMesh.GetRagdollBoneForAnimBone(null, 0)", 4294967295},
        {"CAgent.GetBehaviorType(5)", CUSTOM},
        {"CAgent.GetById(5).GetCollisionFlags() & 0x80000000", 2147483648},
        // Signed results stay signed.
        {"CPhysicsContactInfo.BoneHit(CPhysicsContactInfo())", -1},
        {"CEntitySkinnedMesh.GetBoneByName(null, \"none\")", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.expression).ToInteger(), c.expected) << c.expression;
}
