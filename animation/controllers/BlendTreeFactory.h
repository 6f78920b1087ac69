#pragma once
// CBlendTreeFactory: turns script tables describing blend trees into
// controllers. It caches one definition per table (the key holds a VM
// reference, so a cached table stays alive; tables compare by identity),
// so every agent using a table shares one definition, and picks the
// definition and controller classes from the table's "Class" code
// (EBlendTreeClasses). Scripts prepare a level's definitions between
// BeginCacheing and EndCacheing; definitions not asked for in that period
// and no longer used by a controller go at EndCacheing or ClearCache.
//
// A cached table whose "Class" changed keeps building the class of its
// cached definition (the new code is ignored, as the skeleton name is).
//
// Ownership: the cached definitions. Controllers belong to whoever asked
// for them; they must all be gone before Shutdown (or the destructor),
// which deletes every definition whatever uses it.
// Threads: the thread that runs agents and scripts; no locks.

#include "animation/blendtree/BlendTreeControllerDefinition.h"
#include "script/ScriptObject.h"

#include <cstdint>
#include <map>
#include <memory>

class CAnimAnimatedSkeleton;
class CAnimationSystem;
class CBlendTreeController;

// The classes a table's "Class" selects (bit sets: NPC and FLYER share bit
// 0; the physics-system kinds share 0x10).
enum EBlendTreeClasses : int32_t
{
    BLEND_TREE_NPC = 3,
    BLEND_TREE_FLYER = 5,
    BLEND_TREE_PLAYER = 8,
    BLEND_TREE_SIMPLIFIED = 16,
    BLEND_TREE_ANIMATED_SYSTEM = 48,
    BLEND_TREE_CUTSCENE = 2064,
    BLEND_TREE_CAMERA = 64,
    BLEND_TREE_WINGS = 128,
    BLEND_TREE_ATTACHMENT = 1024,
    BLEND_TREE_STATIONARY_GUN = 272,
    BLEND_TREE_WEAPON = 528,
};

// One row of the class table: the code, the classes' names, and their
// makers (null for classes not built yet: the code then builds nothing).
struct SBlendTreeClass
{
    using TMakeDefinition = CBlendTreeControllerDefinition* (*)(const CBlendTreeControllerDefinition::SServices&);
    using TMakeController = CBlendTreeController* (*)(int32_t owner, CBlendTreeControllerDefinition& definition,
                                                      CAnimationSystem& system);
    int32_t code;
    const char* definitionClass;
    const char* controllerClass;
    TMakeDefinition makeDefinition;
    TMakeController makeController;
};

class CBlendTreeFactory
{
public:
    // system: must outlive the factory (controllers are made on it).
    // classes: the class table (default: the program's; tests give their
    // own), which must outlive the factory.
    explicit CBlendTreeFactory(CAnimationSystem& system, const SBlendTreeClass* classes = nullptr, uint32_t count = 0);
    // Shutdown.
    ~CBlendTreeFactory();
    CBlendTreeFactory(const CBlendTreeFactory&) = delete;
    CBlendTreeFactory& operator=(const CBlendTreeFactory&) = delete;

    // The program's class table, in EBlendTreeClasses' order.
    static const SBlendTreeClass* GetClasses(uint32_t& count);
    // The row of code in this factory's table, or null.
    const SBlendTreeClass* FindClass(int32_t code) const;
    uint32_t GetClassCount() const { return m_classCount; }
    // index below GetClassCount().
    const SBlendTreeClass& GetClass(uint32_t index) const { return m_classes[index]; }

    // Where definitions not made for a skeleton find their assets and the
    // world's animation events (not owned; must outlive the definitions).
    void SetDefinitionServices(const CBlendTreeControllerDefinition::SServices& services) { m_services = services; }

    void Init() {}
    // Deletes every cached definition and empties the cache. No controller
    // may outlive it.
    void Shutdown();

    // A controller of the table's class for owner (an agent id, -1 none)
    // on skeleton, initialised with the owner's entity id (0 when the
    // owner has none); null when the table gives no definition or Init
    // fails (the definition stays cached).
    std::unique_ptr<CBlendTreeController> CreateController(int32_t owner, CAnimAnimatedSkeleton& skeleton,
                                                           const CScriptObject& table);
    // The same on the owner's entity (a skinned mesh): skeletonName is its
    // skeleton resource's path, read only when the definition is new.
    std::unique_ptr<CBlendTreeController> CreateControllerByName(int32_t owner, const String& skeletonName,
                                                                 const CScriptObject& table);
    // Caches the table's definition without a controller; marks it kept
    // while caching.
    void CreateDefinition(const String& skeletonName, const CScriptObject& table);

    void BeginCacheing();
    // Deletes the definitions neither kept nor used, then stops caching.
    void EndCacheing();
    // Deletes every unused definition; caching stays as it was.
    void ClearCache();

    bool IsCaching() const { return m_caching; }
    uint32_t GetCachedCount() const { return uint32_t(m_cache.size()); }
    // The controllers alive on cached definitions (of the class code only).
    uint32_t GetLiveControllers() const;
    uint32_t GetLiveControllers(int32_t code) const;
    // The table's cached definition, or null.
    CBlendTreeControllerDefinition* FindCached(const CScriptObject& table) const;

private:
    struct SCached
    {
        std::unique_ptr<CBlendTreeControllerDefinition> definition;
        // The row the definition was made by.
        const SBlendTreeClass* type;
        bool kept = false;
    };
    struct SKeyLess
    {
        bool operator()(const CScriptObject& a, const CScriptObject& b) const { return a < b; }
    };

    // The table's cached entry, or a new one loaded from it; null when the
    // table gives none. skeleton: what a new definition is read against
    // (null: the services set); skeletonName: its resource path.
    SCached* GetDefinition(const CScriptObject& table, CAnimAnimatedSkeleton* skeleton, const String* skeletonName);
    // Deletes the entries whose definitions are unused (and, unless
    // ignoreKept, not kept).
    void Sweep(bool ignoreKept);

    CAnimationSystem& m_system;
    const SBlendTreeClass* m_classes;
    uint32_t m_classCount;
    CBlendTreeControllerDefinition::SServices m_services;
    std::map<CScriptObject, SCached, SKeyLess> m_cache;
    bool m_caching = false;
};
