/*
 * Builds blend tree controllers from script tables, sharing one loaded definition among the
 * controllers made from the same table. A request first goes through the cache; on a miss the
 * table's class code picks a row, whose makers create the definition and later the controllers. An
 * entry is stored only once its definition has loaded, and it remembers its row so that
 * controllers match their definition. Sweeping drops entries by two facts, the kept mark and the
 * number of live controllers, so a definition in use survives it. Shutdown makes no such check.
 */
#include "animation/controllers/BlendTreeFactory.h"

#include "animation/AnimationAgents.h"
#include "animation/AnimationSystem.h"
#include "animation/blendtree/BlendTreeController.h"
#include "animation/controllers/AnimatedSystemBlendTreeController.h"
#include "animation/controllers/AttachmentBlendTreeController.h"
#include "animation/controllers/CameraBlendTreeController.h"
#include "animation/controllers/CutsceneBlendTreeController.h"
#include "animation/controllers/FlyerBlendTreeController.h"
#include "animation/controllers/NPCBlendTreeController.h"
#include "animation/controllers/PlayerBlendTreeController.h"
#include "animation/controllers/SimplifiedBlendTreeController.h"
#include "animation/controllers/StationaryGunBlendTreeController.h"
#include "animation/controllers/WeaponBlendTreeController.h"
#include "animation/controllers/WingsBlendTreeController.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "world/Entity.h"
#include "world/World.h"

#include <iterator>
#include <vector>

namespace
{
// These templates give the different constructors one signature, so that the class table can hold
// them as plain function pointers. They return a raw pointer that the caller must own; the factory
// puts it in a unique_ptr at once.
template <class TDefinition>
CBlendTreeControllerDefinition* MakeDefinition(const CBlendTreeControllerDefinition::SServices& services)
{
    return new TDefinition(services);
}

template <class TController>
CBlendTreeController* MakeController(int32_t owner, CBlendTreeControllerDefinition& definition, CAnimationSystem& system)
{
    return new TController(owner, definition, system);
}

// The kinds that follow a parent agent start without one.
template <class TController>
CBlendTreeController* MakeParentFollower(int32_t owner, CBlendTreeControllerDefinition& definition,
                                         CAnimationSystem& system)
{
    // The id is set before the caller runs Init, so initialisation already sees a controller with
    // no parent.
    auto* controller = new TController(owner, definition, system);
    controller->SetParentAgentId(-1);
    return controller;
}

// In the order the scripts' enum lists them.
constexpr SBlendTreeClass kClasses[] = {
    {BLEND_TREE_NPC, "CNPCBlendTreeControllerDefinition", "CNPCBlendTreeController",
     MakeDefinition<CNPCBlendTreeControllerDefinition>, MakeController<CNPCBlendTreeController>},
    {BLEND_TREE_FLYER, "CFlyerBlendTreeControllerDefinition", "CFlyerBlendTreeController",
     MakeDefinition<CFlyerBlendTreeControllerDefinition>, MakeController<CFlyerBlendTreeController>},
    {BLEND_TREE_PLAYER, "CPlayerBlendTreeControllerDefinition", "CPlayerBlendTreeController",
     MakeDefinition<CPlayerBlendTreeControllerDefinition>, MakeController<CPlayerBlendTreeController>},
    {BLEND_TREE_SIMPLIFIED, "CSimplifiedBlendTreeControllerDefinition", "CSimplifiedBlendTreeController",
     MakeDefinition<CSimplifiedBlendTreeControllerDefinition>, MakeController<CSimplifiedBlendTreeController>},
    {BLEND_TREE_ANIMATED_SYSTEM, "CAnimatedSystemBlendTreeControllerDefinition",
     "CAnimatedSystemBlendTreeController", MakeDefinition<CAnimatedSystemBlendTreeControllerDefinition>,
     MakeController<CAnimatedSystemBlendTreeController>},
    {BLEND_TREE_CUTSCENE, "CCutsceneBlendTreeControllerDefinition", "CCutsceneBlendTreeController",
     MakeDefinition<CCutsceneBlendTreeControllerDefinition>, MakeController<CCutsceneBlendTreeController>},
    {BLEND_TREE_CAMERA, "CCameraBlendTreeControllerDefinition", "CCameraBlendTreeController",
     MakeDefinition<CCameraBlendTreeControllerDefinition>, MakeController<CCameraBlendTreeController>},
    {BLEND_TREE_WINGS, "CWingsBlendTreeControllerDefinition", "CWingsBlendTreeController",
     MakeDefinition<CWingsBlendTreeControllerDefinition>, MakeParentFollower<CWingsBlendTreeController>},
    {BLEND_TREE_ATTACHMENT, "CAttachmentBlendTreeControllerDefinition", "CAttachmentBlendTreeController",
     MakeDefinition<CAttachmentBlendTreeControllerDefinition>, MakeParentFollower<CAttachmentBlendTreeController>},
    {BLEND_TREE_STATIONARY_GUN, "CStationaryGunBlendTreeControllerDefinition", "CStationaryGunBlendTreeController",
     MakeDefinition<CStationaryGunBlendTreeControllerDefinition>, MakeController<CStationaryGunBlendTreeController>},
    {BLEND_TREE_WEAPON, "CWeaponBlendTreeControllerDefinition", "CWeaponBlendTreeController",
     MakeDefinition<CWeaponBlendTreeControllerDefinition>, MakeController<CWeaponBlendTreeController>},
};
// Catches a forgotten row by count only; a duplicated or wrong code would still compile.
static_assert(std::size(kClasses) == 11, "one row per EBlendTreeClasses member");
} // namespace

// With no table given, count is ignored and the built-in size is used. Only the pointer is stored,
// not a copy of the rows.
CBlendTreeFactory::CBlendTreeFactory(CAnimationSystem& system, const SBlendTreeClass* classes, uint32_t count)
    : m_system(system), m_classes(classes != nullptr ? classes : kClasses),
      m_classCount(classes != nullptr ? count : uint32_t(std::size(kClasses)))
{
}

const SBlendTreeClass* CBlendTreeFactory::FindClass(int32_t code) const
{
    // Codes are compared whole, not bit by bit: 48 contains the bit of 16 but finds only the
    // animated-system row. The first match wins if a custom table repeats a code.
    for (uint32_t i = 0; i < m_classCount; ++i)
        if (m_classes[i].code == code)
            return &m_classes[i];
    return nullptr;
}

// Returns the built-in table even when a factory was constructed with its own; GetClass and
// FindClass read the factory's.
const SBlendTreeClass* CBlendTreeFactory::GetClasses(uint32_t& count)
{
    count = uint32_t(std::size(kClasses));
    return kClasses;
}

CBlendTreeFactory::~CBlendTreeFactory() { Shutdown(); }

void CBlendTreeFactory::Shutdown() { m_cache.clear(); }

CBlendTreeFactory::SCached* CBlendTreeFactory::GetDefinition(const CScriptObject& table,
                                                             CAnimAnimatedSkeleton* skeleton,
                                                             const String* skeletonName)
{
    if (!table.IsTable())
        return nullptr;
    // A hit returns before the class, the skeleton and the name are looked at, so these matter
    // only for the first successful load of a table.
    const auto cached = m_cache.find(table);
    if (cached != m_cache.end())
        return &cached->second;
    const SBlendTreeClass* type = FindClass(int32_t(table.GetInt("Class")));
    if (type == nullptr || type->makeDefinition == nullptr)
        return nullptr;

    // Works on a copy, so what is filled in for this skeleton doesn't carry over to the next
    // definition.
    CBlendTreeControllerDefinition::SServices services = m_services;
    services.system = &m_system;
    // The system's own loading services are only a fallback for when SetDefinitionServices gave no
    // resources.
    if (services.nodes.loading.resources == nullptr)
        services.nodes.loading = m_system.GetCustomAnimationCache().GetServices();
    // A skeleton's assets replace the configured ones, while the events are replaced only if it is
    // in a world.
    if (skeleton != nullptr)
    {
        services.assets = &skeleton->GetAssets();
        if (CWorld* world = skeleton->GetWorld())
            services.nodes.events = &world->GetAnimationEvents();
    }
    std::unique_ptr<CBlendTreeControllerDefinition> definition(type->makeDefinition(services));
    // An explicit name wins over the skeleton's path; with neither, the definition loads with an
    // empty name.
    const String name = skeletonName != nullptr ? *skeletonName
                                                : (skeleton != nullptr ? skeleton->GetPath() : String());
    // Nothing has been cached yet, so a failed definition is deleted here and the next request for
    // the table tries again.
    if (!definition->Load(table, name))
        return nullptr;
    // Map nodes don't move when others are added or erased, so the returned pointer holds until
    // this entry itself is erased. A new entry starts as not kept, even during caching; only
    // CreateDefinition marks it.
    SCached& entry = m_cache[table];
    entry.definition = std::move(definition);
    entry.type = type;
    return &entry;
}

std::unique_ptr<CBlendTreeController> CBlendTreeFactory::CreateController(int32_t owner,
                                                                          CAnimAnimatedSkeleton& skeleton,
                                                                          const CScriptObject& table)
{
    SCached* cached = GetDefinition(table, &skeleton, nullptr);
    if (cached == nullptr)
        return nullptr;
    // Held in a unique_ptr from the start, so a failed Init below deletes the controller.
    std::unique_ptr<CBlendTreeController> controller(cached->type->makeController(owner, *cached->definition, m_system));
    IAnimationAgent* agent = m_system.GetAgents().GetAgent(owner);
    CEntity* entity = agent != nullptr ? agent->GetControlledEntity() : nullptr;
    if (!controller->Init(skeleton, entity != nullptr ? int32_t(entity->GetId()) : 0))
        return nullptr;
    return controller;
}

std::unique_ptr<CBlendTreeController> CBlendTreeFactory::CreateControllerByName(int32_t owner,
                                                                                const String& skeletonName,
                                                                                const CScriptObject& table)
{
    // A new definition reads its animations against the owner's rig.
    IAnimationAgent* agent = m_system.GetAgents().GetAgent(owner);
    CEntity* entity = agent != nullptr ? agent->GetControlledEntity() : nullptr;
    // Stays null when there is no agent, no entity or no suitable skeleton; a new definition is
    // then read with the configured services alone.
    CAnimAnimatedSkeleton* skeleton =
        entity != nullptr ? AsAnimAnimatedSkeleton(entity->GetAnimatedSkeleton()) : nullptr;
    SCached* cached = GetDefinition(table, skeleton, &skeletonName);
    if (cached == nullptr)
        return nullptr;
    std::unique_ptr<CBlendTreeController> controller(cached->type->makeController(owner, *cached->definition, m_system));
    // Takes no skeleton argument, unlike Init in CreateController: the controller finds its rig
    // through its owner.
    if (!controller->InitFromOwnerEntity())
        return nullptr;
    return controller;
}

void CBlendTreeFactory::CreateDefinition(const String& skeletonName, const CScriptObject& table)
{
    // Outside a caching period this assigns false, so asking again for a table also clears a mark
    // left from an earlier period.
    if (SCached* cached = GetDefinition(table, nullptr, &skeletonName))
        cached->kept = m_caching;
}

void CBlendTreeFactory::BeginCacheing()
{
    // Marks from the last period are dropped, so a definition must be asked for again through
    // CreateDefinition to count as kept in this one.
    for (auto& [table, cached] : m_cache)
        cached.kept = false;
    m_caching = true;
}

void CBlendTreeFactory::EndCacheing()
{
    // The marks themselves stay set afterwards, until the next BeginCacheing or CreateDefinition
    // changes them.
    Sweep(false);
    m_caching = false;
}

void CBlendTreeFactory::ClearCache() { Sweep(true); }

void CBlendTreeFactory::Sweep(bool ignoreKept)
{
    // The loop header has no increment because erasing invalidates the current iterator; erase
    // supplies the next one instead.
    for (auto it = m_cache.begin(); it != m_cache.end();)
    {
        const SCached& cached = it->second;
        // A kept definition with no controllers survives Sweep(false) but not Sweep(true); one
        // with a single live controller survives both. Erasing it while in use would leave that
        // controller with a dangling definition.
        if ((ignoreKept || !cached.kept) && cached.definition->GetLiveControllers() < 1)
            it = m_cache.erase(it);
        else
            ++it;
    }
}

uint32_t CBlendTreeFactory::GetLiveControllers() const
{
    uint32_t live = 0;
    for (const auto& [table, cached] : m_cache)
        live += cached.definition->GetLiveControllers();
    return live;
}

uint32_t CBlendTreeFactory::GetLiveControllers(int32_t code) const
{
    uint32_t live = 0;
    // Several tables can share a class, so their counts are added up. The code compared is that of
    // the row the definition was made from, not the table's present "Class".
    for (const auto& [table, cached] : m_cache)
        if (cached.type->code == code)
            live += cached.definition->GetLiveControllers();
    return live;
}

CBlendTreeControllerDefinition* CBlendTreeFactory::FindCached(const CScriptObject& table) const
{
    // Only looks, and never loads a definition. The cache keeps ownership, so the pointer is good
    // until a sweep or Shutdown removes the entry.
    const auto it = m_cache.find(table);
    return it != m_cache.end() ? it->second.definition.get() : nullptr;
}
