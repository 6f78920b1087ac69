#pragma once
// The save system's store of blend-tree states in the running program: the
// animation's CAnimStateStore over the skeletons of the world's agents,
// found by agent id when a state is saved or loaded, and of animated
// physics systems, given with their controllers' owner ids (one id space:
// a system's owner id is its agent's).
//
// Threads: the thread that owns the save (the "Saving" thread while the
// scripts' save function runs, the loading thread or the main thread for a
// load); the world does not step the agents meanwhile.

#include "animation/AnimStateStore.h"
#include "save/SaveServices.h"

#include <functional>

class CAnimAnimatedSkeleton;
class CWorld;

// The skeleton the world's agent of that id controls through its
// behaviour's blend tree; null without a world, agent or controller.
CAnimAnimatedSkeleton* FindAgentSkeleton(CWorld* world, int32_t agentId);

class CAgentStateStore final : public ISaveStateStore
{
public:
    // The agent's controlled skeleton; null when it has none (or no agent
    // has that id).
    using SkeletonOf = std::function<CAnimAnimatedSkeleton*(int32_t agentId)>;

    explicit CAgentStateStore(SkeletonOf skeletons) : m_skeletons(std::move(skeletons)) {}

    bool SaveAgent(int32_t agentId) override;
    bool LoadAgent(int32_t agentId) override;
    // A skeleton's state under the id (negative: refused, false); Load
    // false when the store has no good state of that id.
    bool SaveSkeleton(int32_t id, const CAnimAnimatedSkeleton& skeleton);
    bool LoadSkeleton(int32_t id, CAnimAnimatedSkeleton& skeleton);
    void WriteTo(BinarySerialization::IWriter& writer) override { m_store.WriteTo(writer); }
    bool ReadFrom(BinarySerialization::IReader& reader) override { return m_store.ReadFrom(reader); }

private:
    SkeletonOf m_skeletons;
    CAnimStateStore m_store;
};
