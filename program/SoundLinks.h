#pragma once
// The sound engine's links in the running program: the application's clocks
// (the frame clock's game time, the performance counter), the world's
// entities as instances follow them and the physics world's rays. Bodies
// have no velocity until physics objects exist (the neutral answer: none).
// Main thread and the world tick's sound job, which the world waits for
// before it changes entities.

#include "media/SoundLinks.h"

#include <functional>
#include <string>

class CSystem;
class CWorldService;
namespace kit
{
class World;
}

class CSystemSoundClock : public ISoundClock
{
public:
    // Not owned; must outlive this object.
    explicit CSystemSoundClock(CSystem& system) : m_system(system) {}
    float GetGameTime() override;
    double GetRealTime() override;
    bool IsFixedStep() override;

private:
    CSystem& m_system;
};

class CWorldSoundEntities : public ISoundEntities
{
public:
    // Not owned; must outlive this object.
    explicit CWorldSoundEntities(CWorldService& world) : m_world(world) {}
    bool HasWorld() override;
    bool GetPose(int32_t entity, Vec3& position, Quaternion& rotation) override;
    bool Adopt(int32_t entity, Vec3& position) override;
    // Detached from its parent and the world (its children with it) and
    // removed; the world deletes it at the end of the frame.
    void Release(int32_t entity) override;

private:
    CWorldService& m_world;
};

// Sound occlusion's rays on the physics kit's world (the one the source
// answers, null while there is none): the closest hit the world's filter
// lets the filter word reach. The kit world takes its own lock, so the
// sound job may cast beside the main thread's queries.
class CKitSoundRays : public ISoundRays
{
public:
    explicit CKitSoundRays(std::function<kit::World*()> world) : m_world(std::move(world)) {}
    bool Trace(const Vec3& from, const Vec3& to, uint32_t filter, Vec3& hit) override;

private:
    std::function<kit::World*()> m_world;
};

// The foliage the player touched, as the scene's foliage gathering collected
// it. Asked by the scripts' sound natives on the main thread, which also
// collects the names when the frame's gathering ends.
class CSceneSoundFoliage : public ISoundFoliage
{
public:
    explicit CSceneSoundFoliage(std::function<std::string()> firstContact) : m_firstContact(std::move(firstContact))
    {
    }
    std::string GetFirstContactName() override { return m_firstContact(); }

private:
    std::function<std::string()> m_firstContact;
};
