// Which chunks of a skinned mesh are drawn, and how they dissolve: one by
// one, together by hand, or by the world's automatic deletion.
#include "entities/EntitySkinnedMesh.h"

#include "console/definitions/RendererVars.h"
#include "resources/AnimSkinnedMeshRes.h"
#include "script/ScriptCall.h"
#include "script/ScriptObject.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptSystem.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint8_t kDissolveParam = 22;
constexpr uint8_t kPlainVariant = 0;
constexpr uint8_t kDissolveVariant = 1;
// Floor for the fade times that rates are divided from, so a time of 0 gives a rate of 10000 per
// second instead of a division by zero.
constexpr float kShortestDissolve = 0.0001f;

// The dissolve parameter of a chunk with remaining r.
Vec4 DissolveValue(float remaining)
{
    // The second component runs from about -0.0039 at remaining 1 to 1 at remaining 0; remaining
    // 0.75 gives about 0.247.
    return Vec4(remaining, (1.0f - remaining) * 1.0039216f - 0.003921569f, 1.0f, 1.0f);
}

// A value in [0, 1]; below 0 or not a number: 0.
float Clamp01(float value) { return value > 0.0f ? std::min(value, 1.0f) : 0.0f; }
} // namespace

bool CEntitySkinnedMesh::IsChunkInRange(int32_t chunk) const
{
    // Without a mesh the count is 0, so every index is refused. The sign is tested before the
    // cast, which would turn -1 into a huge index.
    const uint32_t count = m_mesh != nullptr ? uint32_t(m_mesh->GetDescription().chunks.size()) : 0;
    if (chunk >= 0 && uint32_t(chunk) < count)
        return true;
    PrintScriptCallStack();
    return false;
}

void CEntitySkinnedMesh::SetChunkVisibleByIndex(bool visible, int32_t chunk)
{
    if (!IsChunkInRange(chunk))
        return;
    const uint16_t index = uint16_t(chunk);
    uint16_t* end = m_visibleChunks.begin() + m_visibleChunks.Count();
    // The list stays sorted and free of duplicates, which this binary search relies on. With {1,
    // 4}, showing 3 finds the 4 at position 1 and inserts there, giving {1, 3, 4}; showing 4 again
    // changes nothing.
    uint16_t* at = std::lower_bound(m_visibleChunks.begin(), end, index);
    const bool present = at != end && *at == index;
    if (visible && !present)
    {
        m_visibleChunks.Insert(uint32_t(at - m_visibleChunks.begin()), index);
        EnsureChunkParams(index);
    }
    else if (!visible && present)
        m_visibleChunks.RemoveAt(uint32_t(at - m_visibleChunks.begin()));
}

void CEntitySkinnedMesh::SetChunkVisible(bool visible, const String& name)
{
    if (m_mesh == nullptr)
        return;
    const auto& chunks = m_mesh->GetDescription().chunks;
    // No early exit: every chunk that carries the name is switched. An unknown name changes
    // nothing and prints no call stack.
    for (size_t c = 0; c < chunks.size(); ++c)
        if (chunks[c].name == name)
            SetChunkVisibleByIndex(visible, int32_t(c));
}

void CEntitySkinnedMesh::ShowAllChunks()
{
    if (m_mesh == nullptr)
        return;
    const uint32_t count = uint32_t(m_mesh->GetDescription().chunks.size());
    m_visibleChunks.Clear();
    // Ascending order keeps the list sorted for the search in SetChunkVisibleByIndex.
    for (uint32_t c = 0; c < count; ++c)
    {
        m_visibleChunks.PushBack(uint16_t(c));
        EnsureChunkParams(c);
    }
}

void CEntitySkinnedMesh::HideAllChunks(bool includeParts)
{
    m_visibleChunks.Clear();
    if (includeParts)
        for (SDisjoinedPart& part : m_parts)
            part.entity->HideAllChunks(true);
}

uint32_t CEntitySkinnedMesh::GetRenderItemCount() { return IsShown() && !m_visibleChunks.Empty() ? 1 : 0; }

// ---- Dissolve

void CEntitySkinnedMesh::PrepareDissolveList()
{
    // An existing list is kept, so a second dissolve call doesn't reset the progress of chunks
    // already fading.
    if (!m_dissolve.Empty())
        return;
    m_dissolve.Resize(GetChunkParamCount());
    for (SChunkDissolve& entry : m_dissolve)
        entry = SChunkDissolve();
}

// The chunk must be below the dissolve list's count; callers check this or loop within it.
void CEntitySkinnedMesh::SetChunkDissolveParam(uint32_t chunk)
{
    SetMaterialParamChunk(kDissolveParam, DissolveValue(m_dissolve[chunk].remaining), chunk, false);
}

void CEntitySkinnedMesh::SetVariantUnlessAlready(uint8_t variant)
{
    if (GetShaderVariant() != variant)
        SetShaderVariant(variant);
}

float CEntitySkinnedMesh::GetChunkDissolve(uint32_t chunk) const
{
    return chunk < m_dissolve.Count() ? m_dissolve[chunk].remaining : 1.0f;
}

void CEntitySkinnedMesh::StartDissolving(float delay, float fadeTime)
{
    if (m_dissolveStarted)
        return;
    SetVariantUnlessAlready(kDissolveVariant);
    PrepareDissolveList();
    m_dissolveStarted = true;
    // A negative fade time selects the console setting. A fade of 2 seconds gives a rate of 0.5
    // opacity per second.
    const float fade = fadeTime >= 0.0f ? fadeTime : r_dissolve_time.GetFloat();
    const float rate = 1.0f / std::max(fade, kShortestDissolve);
    for (uint32_t c = 0; c < m_dissolve.Count(); ++c)
    {
        // Chunks already at 0 get no rate, so the tick doesn't process and hide them again.
        if (m_dissolve[c].remaining > 0.0f)
            m_dissolve[c].rate = rate;
        SetChunkDissolveParam(c);
    }
    for (SDisjoinedPart& part : m_parts)
        part.entity->StartDissolving(delay, fadeTime);
    // The scripts delete the entity when they see fit.
    if (CScriptSystem::GetCurrent() != nullptr)
    {
        const CScriptObject root = CScriptObject::GetRootTable();
        const CScriptObject& function = GetScriptSymbol(EScriptSymbol::CEntitySkinnedMesh_StartDissolve);
        if (root.Exists(function))
        {
            CScriptCall call;
            CScriptCall::Begin(root, call, function);
            // The agent id passes through uint32_t, so -1 (no agent) reaches the script as
            // 4294967295.
            call.PushInt(int64_t(uint32_t(GetAgent()))).PushFloat(fade);
        }
    }
    // Set before the list update, because WantsPostPhysicsTick answers from this flag.
    m_chunksDissolving = true;
    if (IsAttached())
        GetWorld().UpdatePostPhysicsTickList(*this);
}

void CEntitySkinnedMesh::StartDissolvingChunkByIndex(int32_t chunk, float time)
{
    if (!IsChunkInRange(chunk))
        return;
    SetVariantUnlessAlready(kDissolveVariant);
    PrepareDissolveList();
    // Only the rate changes, so the fade continues from the current opacity: a chunk at 0.5 with
    // time 2 is gone after one second.
    if (uint32_t(chunk) < m_dissolve.Count())
        m_dissolve[uint32_t(chunk)].rate = 1.0f / std::max(time, kShortestDissolve);
    // The variant was switched for the whole mesh, so every chunk gets its parameter, not just the
    // one that fades.
    for (uint32_t c = 0; c < m_dissolve.Count(); ++c)
        SetChunkDissolveParam(c);
    for (SDisjoinedPart& part : m_parts)
        part.entity->StartDissolvingChunkByIndex(chunk, time);
    m_chunksDissolving = true;
    if (IsAttached())
        GetWorld().UpdatePostPhysicsTickList(*this);
}

void CEntitySkinnedMesh::ManualDissolve(float amount)
{
    if (m_dissolveStarted)
        return;
    PrepareDissolveList();
    if (amount > 0.0f)
    {
        amount = std::min(amount, 1.0f);
        SetVariantUnlessAlready(kDissolveVariant);
        // Rate 0 holds the chunks at this opacity and stops fades started by
        // StartDissolvingChunkByIndex. Amount 0.25 leaves 0.75 remaining.
        for (SChunkDissolve& entry : m_dissolve)
            entry = {0.0f, 1.0f - amount};
        SetMaterialParamAll(kDissolveParam, Vec4(1.0f - amount, amount * 1.0039216f - 0.003921569f, 1.0f, 1.0f),
                            false);
        return;
    }
    // An amount of 0, below 0 or not a number undoes the dissolve. Chunks hidden by a finished
    // fade stay hidden.
    for (SChunkDissolve& entry : m_dissolve)
        entry = SChunkDissolve();
    SetMaterialParamAll(kDissolveParam, Vec4(1.0f, 0.0f, 0.0f, 0.0f), false);
    SetVariantUnlessAlready(kPlainVariant);
}

void CEntitySkinnedMesh::ManualDissolveChunk(int32_t chunk, float amount)
{
    if (!IsChunkInRange(chunk))
        return;
    PrepareDissolveList();
    amount = Clamp01(amount);
    SetVariantUnlessAlready(kDissolveVariant);
    if (uint32_t(chunk) >= m_dissolve.Count())
        return;
    // The chunk's timed fade stops here. Even at amount 1 it stays in the visible list, and amount
    // 0 keeps the dissolve variant, unlike ManualDissolve.
    m_dissolve[uint32_t(chunk)] = {0.0f, 1.0f - amount};
    SetChunkDissolveParam(uint32_t(chunk));
}

bool CEntitySkinnedMesh::WantsPostPhysicsTick() { return IsAttached() && m_chunksDissolving; }

void CEntitySkinnedMesh::PostPhysicsTick()
{
    // Recomputed each tick: any chunk still fading below sets it again.
    m_chunksDissolving = false;
    const float dt = GetFrameTime();
    for (uint32_t c = 0; c < m_dissolve.Count(); ++c)
    {
        SChunkDissolve& entry = m_dissolve[c];
        // Skips chunks that are untouched, held by hand or finished.
        if (entry.rate <= 0.0f)
            continue;
        entry.remaining -= entry.rate * dt;
        if (entry.remaining > 0.0f)
            m_chunksDissolving = true;
        else
        {
            // Drops the overshoot below 0 and clears the rate, so the chunk is hidden once and
            // skipped from then on.
            entry = {0.0f, 0.0f};
            SetChunkVisibleByIndex(false, int32_t(c));
        }
        SetChunkDissolveParam(c);
    }
    if (!m_chunksDissolving)
        GetWorld().QueueListUpdate(*this, LUR_POST_PHYSICS);
}

void CEntitySkinnedMesh::SetAutoDelete(float delay)
{
    if (m_dissolveStarted)
        return;
    if (delay >= 0.0f)
    {
        GetWorld().ScheduleSkinnedAutoDelete(GetId(), delay);
        return;
    }
    // A negative delay means dissolve now: the pending deletion is cancelled first, and the fade
    // takes its time from the console setting.
    GetWorld().RemoveFromAutoDelete(*this);
    StartDissolving(-1.0f, -1.0f);
}
