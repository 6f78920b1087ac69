// The blend-tree factory on a test class table: one definition per table
// (shared, read once), the caching periods, unlisted and failing classes,
// failing initialisation, live controllers, shutdown, a changed "Class",
// and the two creation paths.

#include "ControllerKindsFixture.h"

#include "animation/controllers/BlendTreeFactory.h"
#include "world/Entity.h"

namespace
{
// Reads count; "Fail" true fails the load; else one machine over idle.
int g_reads = 0;

// The listed codes 3, 5 and 8 all load through this kind, so they differ in their controller class
// alone.
class CCountingKind final : public CBlendTreeControllerDefinition
{
public:
    using CBlendTreeControllerDefinition::CBlendTreeControllerDefinition;
    bool ReadDefinitionInternal(const CScriptObject& table, CDefinitionContext&) override
    {
        // Counted before the failure check, so a refused load is counted too. The failing-load
        // case depends on this.
        ++g_reads;
        // The null check must come before the idle node below, which dereferences the prototype
        // skeleton.
        if (table.GetBool("Fail") || GetPrototypeSkeleton() == nullptr)
            return false;
        auto* select = new CAnimNodeSelectDefinition();
        SetRoot(select);
        CBlendTreeFSMDefinition* fsm = NewFSMDefinition(String("Root"), *select, 0, true);
        fsm->AddState(String("idle"),
                      new CAnimNodeAnimationDefinition(String("idle"), *GetPrototypeSkeleton(), true, GetServices().nodes),
                      nullptr);
        return true;
    }
};

// Refuses to start, which puts the failure after the definition has been loaded. Row 8 of the
// table uses it.
class CFailingController final : public CBlendTreeController
{
public:
    using CBlendTreeController::CBlendTreeController;
    bool Init(CAnimAnimatedSkeleton&, int32_t) override { return false; }
};

// Adds no behaviour. Its separate type is what dynamic_cast looks for when a test asks which row
// made the controller.
class CKindController final : public CBlendTreeController
{
public:
    using CBlendTreeController::CBlendTreeController;
};

// The return type is the base class for every T, so each instantiation has one signature and fits
// the same table column. The new object belongs to the caller.
template <class T>
CBlendTreeControllerDefinition* Definition(const CBlendTreeControllerDefinition::SServices& s)
{
    return new T(s);
}
// Same pattern for controllers. The controller takes its definition by reference, so the
// definition has to outlive it.
template <class T>
CBlendTreeController* Controller(int32_t owner, CBlendTreeControllerDefinition& d, CAnimationSystem& system)
{
    return new T(owner, d, system);
}

// The codes have gaps on purpose of the tests: 4 has no row, while 16 has a row with null makers.
// A request can thus fail at the lookup or at the missing maker.
const SBlendTreeClass kTestClasses[] = {
    {3, "Counting", "Plain", Definition<CCountingKind>, Controller<CBlendTreeController>},
    {5, "Counting", "Kind", Definition<CCountingKind>, Controller<CKindController>},
    {8, "Counting", "Failing", Definition<CCountingKind>, Controller<CFailingController>},
    {16, "Pending", "Pending", nullptr, nullptr},
};

// An entity whose type flags and skeleton are both picked by the test, so the same skeleton can be
// offered once with and once without the skinned mesh flag.
class CTypedSkeletonOwner final : public CEntity
{
public:
    CTypedSkeletonOwner(CWorld& world, uint32_t flags, CAnimAnimatedSkeleton* skeleton)
        : CEntity(world, flags), m_skeleton(skeleton)
    {
    }
    IAnimatedSkeleton* GetAnimatedSkeleton() override { return m_skeleton; }

private:
    // Borrowed: nothing here deletes it, so the skeleton must outlive the entity.
    CAnimAnimatedSkeleton* m_skeleton;
};
} // namespace

// Holds a factory over kTestClasses and the controllers made through it, so that a test can end
// the controllers at a chosen moment by clearing the list.
class BlendTreeFactoryTest : public ControllerKindsTest
{
public:
    void SetUp() override
    {
        // The base goes first because the animation system and the definition services used below
        // come from it. The read counter is a global and would otherwise carry over from the
        // previous test.
        ControllerKindsTest::SetUp();
        g_reads = 0;
        factory = std::make_unique<CBlendTreeFactory>(*system, kTestClasses, uint32_t(std::size(kTestClasses)));
        factory->SetDefinitionServices(DefinitionServices());
    }
    void TearDown() override
    {
        // Teardown follows the references backwards: controllers refer to definitions held by the
        // factory, and the factory was built on the system that the base tears down.
        made.clear();
        factory.reset();
        ControllerKindsTest::TearDown();
    }
    CScriptObject Table(const char* text) { return Eval(text); }
    // Gives each controller a skeleton of its own. The returned pointer is borrowed and stays good
    // until the list is cleared.
    CBlendTreeController* Create(const CScriptObject& table)
    {
        auto controller = factory->CreateController(kOwner, NewSkeleton(rigPath), table);
        // A failed creation is stored as well, as a null entry, and the caller then gets null.
        made.push_back(std::move(controller));
        return made.back().get();
    }

    std::unique_ptr<CBlendTreeFactory> factory;
    std::vector<std::unique_ptr<CBlendTreeController>> made;
};

TEST(BlendTreeFactoryClasses, TheProgramsTableListsEveryClassInTheScriptsOrder)
{
    uint32_t count = 0;
    const SBlendTreeClass* classes = CBlendTreeFactory::GetClasses(count);
    const int32_t codes[] = {3, 5, 8, 16, 48, 2064, 64, 128, 1024, 272, 528};
    // Has to be an ASSERT: the loop indexes codes with count, so a longer class table would read
    // past the array.
    ASSERT_EQ(count, std::size(codes));
    for (uint32_t i = 0; i < count; ++i)
    {
        EXPECT_EQ(classes[i].code, codes[i]);
        // Every kind is built.
        EXPECT_NE(classes[i].makeDefinition, nullptr) << classes[i].definitionClass;
        EXPECT_NE(classes[i].makeController, nullptr) << classes[i].controllerClass;
    }
}

TEST_F(BlendTreeFactoryTest, TablesGiveSharedDefinitionsReadOnce)
{
    const CScriptObject table = Table("{ Class = 3 }");
    CBlendTreeController* first = Create(table);
    CBlendTreeController* second = factory->CreateController(kOwner, NewSkeleton(rigPath), table).release();
    // Growing the vector moves the unique_ptrs and not the controllers, so first remains valid.
    made.emplace_back(second);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(&first->GetDefinition(), &second->GetDefinition());
    EXPECT_EQ(g_reads, 1) << "the second request does not read the table again";
    factory->CreateDefinition(String("another/skeleton"), table);
    EXPECT_EQ(g_reads, 1) << "nor with another skeleton name";
    EXPECT_EQ(factory->GetCachedCount(), 1u);
    // The count is of controllers and not of definitions: two here, on one cached definition.
    EXPECT_EQ(factory->GetLiveControllers(), 2u);
    // An equal-looking table is another key.
    Create(Table("{ Class = 3 }"));
    // Both tables have the same text but are separate script objects, so the cache goes from one
    // entry to two.
    EXPECT_EQ(factory->GetCachedCount(), 2u);
}

TEST_F(BlendTreeFactoryTest, WhatBuildsNothingCachesNothing)
{
    struct SCase
    {
        const char* what;
        const char* table;
        // Loads expected for one request; each case makes two.
        int reads;
    };
    const SCase cases[] = {
        {"not a table", "[1, 2]", 0},
        {"no class", "{}", 0},
        {"class 0", "{ Class = 0 }", 0},
        {"class 4 (unlisted)", "{ Class = 4 }", 0},
        {"a listed class not built yet", "{ Class = 16 }", 0},
        {"a failing load", "{ Class = 3, Fail = true }", 1},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        g_reads = 0;
        EXPECT_EQ(Create(Table(test.table)), nullptr);
        factory->CreateDefinition(String(rigPath.c_str()), Table(test.table));
        EXPECT_EQ(factory->GetCachedCount(), 0u);
        // The controller request and the definition request each evaluate a fresh table, so a
        // failing load runs twice: 1 * 2 = 2. The other cases are turned away before any load and
        // stay at 0.
        EXPECT_EQ(g_reads, test.reads * 2);
    }
}

TEST_F(BlendTreeFactoryTest, AControllerWhoseInitFailsGoesButItsDefinitionStays)
{
    const CScriptObject table = Table("{ Class = 8 }");
    EXPECT_EQ(Create(table), nullptr);
    // Stops the test here if nothing is cached, since the next line dereferences the result of
    // FindCached.
    ASSERT_EQ(factory->GetCachedCount(), 1u);
    EXPECT_EQ(factory->FindCached(table)->GetLiveControllers(), 0u);
}

TEST_F(BlendTreeFactoryTest, CachingPeriodsKeepWhatWasAskedForOrIsUsed)
{
    // Three tables with equal text are three keys, so each entry's fate can be followed
    // separately.
    const CScriptObject asked = Table("{ Class = 3 }");
    const CScriptObject used = Table("{ Class = 3 }");
    const CScriptObject idle = Table("{ Class = 3 }");
    // Only this table gets a controller. The idle one gets a bare definition, and asked is not
    // requested until the period has begun.
    Create(used);
    factory->CreateDefinition(String(rigPath.c_str()), idle);
    ASSERT_EQ(factory->GetCachedCount(), 2u);

    factory->BeginCacheing();
    EXPECT_TRUE(factory->IsCaching());
    factory->CreateDefinition(String(rigPath.c_str()), asked);
    factory->CreateDefinition(String(rigPath.c_str()), asked);
    EXPECT_EQ(factory->GetCachedCount(), 3u) << "asked twice, cached once";
    // ClearCache inside the period: unused ones go whatever was asked,
    // caching goes on.
    factory->ClearCache();
    EXPECT_TRUE(factory->IsCaching());
    EXPECT_EQ(factory->FindCached(asked), nullptr);
    EXPECT_EQ(factory->FindCached(idle), nullptr);
    EXPECT_NE(factory->FindCached(used), nullptr);
    // ClearCache has just dropped both, so these requests load them again. That makes idle count
    // as asked for in this period, which is why it survives EndCacheing despite its name.
    factory->CreateDefinition(String(rigPath.c_str()), asked);
    factory->CreateDefinition(String(rigPath.c_str()), idle);
    factory->EndCacheing();
    EXPECT_FALSE(factory->IsCaching());
    EXPECT_NE(factory->FindCached(asked), nullptr) << "asked for in the period";
    EXPECT_NE(factory->FindCached(idle), nullptr);
    EXPECT_NE(factory->FindCached(used), nullptr) << "a live controller keeps it";

    // Once its controller is gone, a period that does not ask for it ends it.
    made.clear();
    // The second period asks for one table of three and no controller is left, so the other two
    // entries go at its end.
    factory->BeginCacheing();
    factory->CreateDefinition(String(rigPath.c_str()), asked);
    factory->EndCacheing();
    EXPECT_NE(factory->FindCached(asked), nullptr);
    EXPECT_EQ(factory->FindCached(idle), nullptr);
    EXPECT_EQ(factory->FindCached(used), nullptr);
    // Outside a period a request keeps nothing: the next ClearCache ends it.
    factory->CreateDefinition(String(rigPath.c_str()), asked);
    factory->ClearCache();
    EXPECT_EQ(factory->GetCachedCount(), 0u);
}

TEST_F(BlendTreeFactoryTest, ShutdownDeletesEveryDefinition)
{
    const CScriptObject table = Table("{ Class = 3 }");
    Create(table);
    Create(table);
    EXPECT_EQ(factory->GetLiveControllers(), 2u);
    // The controllers must be gone before Shutdown deletes the definitions they refer to.
    made.clear();
    EXPECT_EQ(factory->GetLiveControllers(), 0u);
    factory->CreateDefinition(String(rigPath.c_str()), Table("{ Class = 5 }"));
    factory->Shutdown();
    EXPECT_EQ(factory->GetCachedCount(), 0u);
    // The cache is empty by now, so the same table is loaded afresh.
    EXPECT_NE(Create(table), nullptr) << "the factory works on after a shutdown";
}

TEST_F(BlendTreeFactoryTest, AChangedClassKeepsTheCachedDefinitionsClass)
{
    const CScriptObject table = Table("{ Class = 5 }");
    CBlendTreeController* kind = Create(table);
    ASSERT_NE(dynamic_cast<CKindController*>(kind), nullptr);
    // The script changes the table in place. It remains the same object and therefore the same
    // cache key, which a newly evaluated table would not be.
    Run("function SetClass(t, c) { t.Class = c; }");
    CScriptCall call;
    CScriptCall::BeginRootCall(Eval("SetClass"), call).PushObject(table).PushInt(8).Call();
    // Confirms that the script call took effect; without it the checks below could pass on an
    // unchanged table.
    ASSERT_EQ(table.GetInt("Class"), 8);
    CBlendTreeController* again = Create(table);
    // Code 8 would lead to CFailingController and a null result. Getting a CKindController shows
    // that the maker goes with the cached definition and not with the table's present code.
    EXPECT_NE(dynamic_cast<CKindController*>(again), nullptr) << "not the failing class of the new code";
    EXPECT_EQ(g_reads, 1);
}

TEST_F(BlendTreeFactoryTest, ByNameTheOwnersEntityMustBeASkinnedMesh)
{
    const CScriptObject table = Table("{ Class = 3 }");
    // Shared by both cases, so the entity's flags are the one thing that decides the outcome.
    CAnimAnimatedSkeleton& skeleton = NewSkeleton(rigPath);
    struct SCase
    {
        const char* what;
        uint32_t flags;
        bool built;
    };
    const SCase cases[] = {
        {"a plain entity", TYPE_MESH, false},
        {"a skinned mesh", TYPE_MESH | TYPE_SKINNEDMESH, true},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        auto* entity = new CTypedSkeletonOwner(*world, test.flags, &skeleton);
        agent.entity = entity;
        auto controller = factory->CreateControllerByName(kOwner, String(rigPath.c_str()), table);
        EXPECT_EQ(controller != nullptr, test.built);
        if (controller != nullptr)
        {
            EXPECT_EQ(controller->GetSkeleton(), &skeleton);
            EXPECT_EQ(skeleton.GetController(), controller.get());
        }
        // The controller ends first, then the agent lets go of the entity, and the entity is
        // removed last, so neither is left pointing at something already removed.
        controller.reset();
        agent.entity = nullptr;
        world->RemoveEntity(*entity);
    }
    // Both cases pass the same table, so the refused start and the successful one share a single
    // entry.
    EXPECT_EQ(factory->GetCachedCount(), 1u) << "the definition stays after the failed start";
    EXPECT_EQ(factory->CreateControllerByName(99, String(rigPath.c_str()), table), nullptr) << "an owner without agent";
}
