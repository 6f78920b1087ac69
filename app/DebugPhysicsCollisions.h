#pragma once
// CDebugPhysicsCollisions: the developer mode that shows collisions between
// physics systems (d_physics_collisions). While it exists, the physics
// integration hands it every collision of two systems (AddCollision)
// instead of giving it to the game. Draw shows the collisions of the last
// d_physics_collisions_freq frames as red spheres, optionally pins the
// systems involved (d_physics_collisions_pin), tints every renderable mesh
// to one plain look and prints the count; no part of the frame calls it.
// Switching the mode off restores the looks (RestoreLooks) and gives the
// collision-report settings that scripts set meanwhile to their entities
// (RestoreCollisionInfo), then Clear and delete; systems stay pinned.
//
// The world, the agents manager, the line renderer and the font manager are
// reached through IDebugCollisionServices. Main thread only.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// The three look values of a renderable entity's render data.
struct SEntityLook
{
    uint32_t colour = 0;
    float a = 0.0f;
    float b = 0.0f;
};

// A script's collision-report settings for one entity: the report mask,
// the least time between two reports and the least impact speed.
struct SCollisionReportInfo
{
    uint32_t mask = 0;
    float minInterval = 0.0f;
    float minSpeed = 0.0f;
};

class IDebugCollisionServices
{
public:
    virtual ~IDebugCollisionServices() = default;
    // The frame counter of the frame clock.
    virtual uint32_t GetFrameNumber() { return 0; }
    // Every world entity index, in the world's order.
    virtual void GetEntityIndices(std::vector<int32_t>& indices) {}
    // The look of an entity that exists and is a renderable mesh (type bits
    // 4 and 8) with render data; false for any other.
    virtual bool GetEntityLook(int32_t entity, SEntityLook& look) { return false; }
    virtual void SetEntityLook(int32_t entity, const SEntityLook& look) {}
    // Gives an entity back the look saved before the display changed it;
    // a service that keeps more of the look than the three values restores
    // all of it.
    virtual void RestoreEntityLook(int32_t entity, const SEntityLook& saved) { SetEntityLook(entity, saved); }
    // The agents manager's pin of a physics system: applies pin and answers
    // the system's previous state (false for an id without a system).
    virtual bool PinPhysicsSystem(int32_t system, bool pin) { return false; }
    // Gives the settings to the entity when it still exists and is a static
    // mesh with a body; nothing otherwise.
    virtual void ApplyCollisionInfo(int32_t entity, const SCollisionReportInfo& info) {}
    // A wire sphere of the line renderer.
    virtual void DrawSphere(const float centre[3], float radius, uint32_t colour, int32_t steps) {}
    // Text of the font manager at a screen position.
    virtual void DrawText(const char* text, float x, float y, uint32_t colour, const char* font, float scale) {}
};

class CDebugPhysicsCollisions
{
public:
    static constexpr uint32_t SPHERE_COLOUR = 0xFFFF0000;
    static constexpr float SPHERE_RADIUS = 0.5f;
    static constexpr int32_t SPHERE_STEPS = 3;
    static constexpr SEntityLook TINT = {0xFFFFFFFF, 0.0001f, 0.0f};

    struct CInfo
    {
        SEntityLook look;
    };
    struct CCollision
    {
        uint32_t frame = 0;
        float point[3] = {0.0f, 0.0f, 0.0f};
    };

    // services is not owned and must outlive the object.
    explicit CDebugPhysicsCollisions(IDebugCollisionServices& services);

    // One entry per pair of systems (smaller id first), holding the latest
    // frame and contact point.
    void AddCollision(int32_t a, int32_t b, const float point[3]);
    // Keeps a script's settings for the entity (the latest per entity)
    // instead of giving them to it while the mode runs.
    void AddCollisionInfo(int32_t entity, const SCollisionReportInfo& info);
    // Releases pins no longer wanted, tints new renderable entities, draws
    // and counts the recent collisions (dropping older ones), pins their
    // systems when wanted, prints "Perm collisions: %i".
    void Draw();
    // Writes the saved looks back to the entities that still exist as
    // renderable meshes.
    void RestoreLooks();
    // Gives every kept collision-report setting to its entity, in entity
    // order (ApplyCollisionInfo decides which entities take them).
    void RestoreCollisionInfo();
    // Empties the collisions, saved looks, pinned systems, seen entities and
    // kept collision-report settings.
    void Clear();

    const std::map<std::pair<int32_t, int32_t>, CCollision>& GetCollisions() const { return m_collisions; }
    const std::map<int32_t, bool>& GetPinnedSystems() const { return m_pinned; }
    const std::map<int32_t, CInfo>& GetSavedLooks() const { return m_savedLooks; }
    const std::map<int32_t, SCollisionReportInfo>& GetCollisionInfos() const { return m_collisionInfos; }

private:
    IDebugCollisionServices& m_services;
    std::map<int32_t, int32_t> m_seen;
    // System id to its pin state before the display pinned it.
    std::map<int32_t, bool> m_pinned;
    std::map<int32_t, CInfo> m_savedLooks;
    std::map<std::pair<int32_t, int32_t>, CCollision> m_collisions;
    // Entity index to the settings a script gave it while the mode ran.
    std::map<int32_t, SCollisionReportInfo> m_collisionInfos;
};
