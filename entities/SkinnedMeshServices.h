#pragma once
// What a skinned mesh reaches beyond its world when it is made and while it
// lives: its mesh resource, the kit asset its ragdoll is built from, the
// physics world the ragdoll lives in and the renderer that holds its
// skinning constant buffer. The program answers with the resource
// managers, the physics service and the renderer; tests answer with their
// own; the default answers none (no mesh, no ragdoll, no buffer: the mesh
// then neither uploads nor draws).
//
// Threads: the thread that builds entities (main, or loading while the main
// thread does no world work); GetRenderer also from the transform jobs
// (each command is written under the renderer's lock).

#include "core/String.h"

#include <atomic>
#include <cstdint>

class CAnimSkinnedMeshRes;
class CHavokRes;
class CPhysicsWorld;
class IRenderServices;

class ISkinnedMeshServices
{
public:
    virtual ~ISkinnedMeshServices() = default;
    // The resource with one reference the caller owns; null when it cannot
    // be had.
    virtual CAnimSkinnedMeshRes* GetSkinnedMesh(const String& path) { return nullptr; }
    virtual CHavokRes* GetKitAsset(const String& path) { return nullptr; }
    // The current physics world; null: no ragdolls are built.
    virtual CPhysicsWorld* GetPhysicsWorld() { return nullptr; }
    virtual IRenderServices* GetRenderer() { return nullptr; }
};

// What the skinned meshes of one context did, for reports (any thread).
struct SSkinnedMeshCounters
{
    std::atomic<uint64_t> uploads{0};
    std::atomic<uint64_t> skinningUpdates{0};
    std::atomic<uint64_t> draws{0};
    std::atomic<uint64_t> mergedDraws{0};
};
