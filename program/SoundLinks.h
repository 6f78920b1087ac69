#pragma once
// The sound engine's links in the running program: the application's clocks
// (the frame clock's game time, the performance counter) and the world's
// entities as instances follow them. Bodies have no velocity until physics
// objects exist (the neutral answer: none). Main thread and the world tick's
// sound job, which the world waits for before it changes entities.

#include "media/SoundLinks.h"

class CSystem;
class CWorldService;

class CSystemSoundClock : public ISoundClock
{
public:
    // Not owned; must outlive this object.
    explicit CSystemSoundClock(CSystem& system) : m_system(system) {}
    float GetGameTime() override;
    double GetRealTime() override;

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
