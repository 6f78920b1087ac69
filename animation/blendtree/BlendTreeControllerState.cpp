// The controller's part of a saved animation state: its block (speed,
// custom slot, one block per machine and handler, parameters, moving
// parameters, private values), the machines' and handlers' own bytes, and
// the hashes written beside them (kept for diagnosis; nobody compares them
// on loading).
//
// Loading restores flags and values only: machines and handlers are linked
// into or out of the active lists without Start, Stop, Activate or
// Deactivate, and states are set without handlers, because the nodes'
// records bring back what those actions had done to the tree. Machines and
// handlers are matched by name; the loader reads as many of their blocks
// as the controller has entries.
#include "animation/blendtree/BlendTreeController.h"
#include "animation/blendtree/BlendTreeControllerDefinition.h"

#include "animation/blendtree/BlendTreeFSM.h"
#include "animation/blendtree/BlendTreeFSMDefinition.h"
#include "animation/blendtree/OverrideNodeEventHandler.h"
#include "core/BinarySerialization.h"
#include "core/MurmurHash2.h"

#include <algorithm>
#include <bit>
#include <cstring>

using BinarySerialization::CMemoryReader;
using BinarySerialization::CMemoryWriter;

namespace
{
constexpr uint32_t kMachineNameSeed = 0xA2C4FE78u;
constexpr uint32_t kStateNameSeed = 0xB5A4FE18u;
constexpr uint32_t kCurrentStateSeed = 0xA7C8FE25u;
constexpr uint32_t kStateHashStart = 0xB1D672A9u;

uint32_t HashName(const String& name, uint32_t seed) { return MurmurHash2(name.GetText(), name.Length(), seed); }

bool IsCustomSlotState(const String& name)
{
    return std::strcmp(name.GetText(), CustomNodeNames[0]) == 0 || std::strcmp(name.GetText(), CustomNodeNames[1]) == 0;
}
} // namespace

// ---- Machine definitions and machines

uint32_t CBlendTreeFSMDefinition::GetStructureHash() const
{
    uint32_t hash = HashName(GetName(), kMachineNameSeed);
    for (const auto& state : m_states)
        hash ^= std::rotl(HashName(state->GetName(), kStateNameSeed), 9);
    return hash;
}

void CBlendTreeFSM::SaveState(CMemoryWriter& writer) const
{
    writer.BeginBlock();
    writer.WriteU32(writer.WantsHashes() ? m_definition.GetStructureHash() : 0u);
    writer.WriteString(m_definition.IsState(m_current) ? m_definition.GetState(uint32_t(m_current)).GetName() : String());
    writer.WriteU8(m_running ? 1 : 0);
    writer.WriteI32(m_pending.kind);
    writer.WriteI32(m_pending.value);
    writer.WriteString(m_pending.name);
    writer.EndBlock();
}

void CBlendTreeFSM::LoadState(CMemoryReader& reader)
{
    if (!reader.EnterBlock())
        return;
    uint32_t hash;
    String stateName;
    uint8_t running = 0;
    CBlendTreeSignal pending;
    const bool read = reader.ReadU32(hash) && reader.ReadString(stateName) && reader.ReadU8(running) &&
                      reader.ReadI32(pending.kind) && reader.ReadI32(pending.value) && reader.ReadString(pending.name);
    reader.LeaveBlock();
    if (!read)
        return;
    const int32_t state = m_definition.FindState(stateName);
    m_current = state >= 0 ? state : m_definition.GetStartingState();
    m_running = running != 0;
    m_pending = pending;
}

// ---- Handlers

void CBlendTreeEventHandler::SaveState(CMemoryWriter& writer) const { writer.WriteU8(IsActive() ? 1 : 0); }

void CBlendTreeEventHandler::LoadState(CMemoryReader& reader)
{
    uint8_t active;
    reader.ReadU8(active);
}

void CBlendTreeCustomEventHandler::SaveState(CMemoryWriter& writer) const { writer.WriteU8(m_active ? 1 : 0); }

void CBlendTreeCustomEventHandler::LoadState(CMemoryReader& reader)
{
    uint8_t active;
    if (reader.ReadU8(active))
        m_active = active != 0;
}

void COverrideNodeEventHandler::SaveState(CMemoryWriter& writer) const
{
    writer.WriteU8(m_on ? 1 : 0);
    writer.WriteU8(m_active ? 1 : 0);
}

void COverrideNodeEventHandler::LoadState(CMemoryReader& reader)
{
    uint8_t on, active;
    if (!reader.ReadU8(on) || !reader.ReadU8(active))
        return;
    m_on = on != 0;
    m_active = active != 0;
}

// ---- Controller

void CBlendTreeController::SaveState(CMemoryWriter& writer) const
{
    writer.BeginBlock();
    writer.WriteF32(m_speed);
    writer.WriteI32(m_customSlot);
    writer.WriteF32(m_customBlendTime);
    for (const SFsmEntry& entry : m_fsms)
    {
        writer.BeginBlock();
        writer.WriteString(entry.name);
        entry.instance->SaveState(writer);
        writer.EndBlock();
    }
    for (const SHandlerEntry& entry : m_handlers)
    {
        writer.BeginBlock();
        writer.WriteString(entry.name);
        entry.instance->SaveState(writer);
        writer.EndBlock();
    }
    writer.BeginBlock();
    writer.WriteU32(uint32_t(m_parameters.size()));
    for (const SParameter& parameter : m_parameters)
    {
        writer.BeginBlock();
        writer.WriteI32(parameter.kind);
        writer.WriteF32(parameter.current[0]);
        writer.WriteF32(parameter.current[1]);
        writer.WriteF32(parameter.target[0]);
        writer.WriteF32(parameter.target[1]);
        writer.EndBlock();
    }
    writer.EndBlock();
    writer.BeginBlock();
    writer.WriteU32Array(m_activeParameters.data(), uint32_t(m_activeParameters.size()));
    writer.EndBlock();
    writer.BeginBlock();
    for (const CBlendTreeControllerDefinition::SPrivateValue& value : m_privateValues)
        writer.WriteF32(value.value);
    writer.EndBlock();
    writer.EndBlock();
}

void CBlendTreeController::LoadState(CMemoryReader& reader)
{
    if (!reader.EnterBlock())
        return;
    float speed = 1.0f, blendTime = 0.0f;
    int32_t slot = 0;
    if (!reader.ReadF32(speed) || !reader.ReadI32(slot) || !reader.ReadF32(blendTime))
    {
        reader.LeaveBlock();
        return;
    }
    m_speed = speed;
    // The slot indexes the two slot states.
    m_customSlot = slot == 1 ? 1 : 0;
    m_customBlendTime = blendTime;

    for (size_t i = 0; i < m_fsms.size() && reader.EnterBlock(); ++i)
    {
        String name;
        const int32_t index = reader.ReadString(name) ? FindFSMIndex(name) : -1;
        if (index >= 0)
        {
            SFsmEntry& entry = m_fsms[uint32_t(index)];
            entry.instance->LoadState(reader);
            if (entry.instance->IsRunning() && !entry.linked)
                Link(m_activeFsms, entry);
            else if (!entry.instance->IsRunning() && entry.linked)
                Unlink(m_activeFsms, entry);
        }
        reader.LeaveBlock();
    }
    for (size_t i = 0; i < m_handlers.size() && reader.EnterBlock(); ++i)
    {
        String name;
        const int32_t index = reader.ReadString(name) ? FindEventHandlerIndex(name) : -1;
        if (index >= 0)
        {
            SHandlerEntry& entry = m_handlers[uint32_t(index)];
            entry.instance->LoadState(reader);
            if (entry.instance->IsActive() && !entry.linked)
                Link(m_activeHandlers, entry);
            else if (!entry.instance->IsActive() && entry.linked)
                Unlink(m_activeHandlers, entry);
        }
        reader.LeaveBlock();
    }

    // Parameters: only a block of the same count, each entry of the same
    // kind (a definition that changed its parameters skips them).
    if (reader.EnterBlock())
    {
        uint32_t count = 0;
        if (reader.ReadU32(count) && count == m_parameters.size())
        {
            for (SParameter& parameter : m_parameters)
            {
                if (!reader.EnterBlock())
                    break;
                int32_t kind;
                float values[4];
                if (reader.ReadI32(kind) && kind == parameter.kind && reader.ReadF32(values[0]) &&
                    reader.ReadF32(values[1]) && reader.ReadF32(values[2]) && reader.ReadF32(values[3]))
                {
                    parameter.current[0] = values[0];
                    parameter.current[1] = values[1];
                    parameter.target[0] = values[2];
                    parameter.target[1] = values[3];
                }
                reader.LeaveBlock();
            }
        }
        reader.LeaveBlock();
    }

    // Moving parameters index the parameters: indices outside them, and
    // repeats, are dropped.
    if (reader.EnterBlock())
    {
        std::vector<uint32_t> moving;
        if (reader.ReadU32Array(moving))
        {
            m_activeParameters.clear();
            for (uint32_t index : moving)
                if (index < m_parameters.size() &&
                    std::find(m_activeParameters.begin(), m_activeParameters.end(), index) == m_activeParameters.end())
                    m_activeParameters.push_back(index);
        }
        reader.LeaveBlock();
    }

    // Private values in order, as many as both sides have: a definition that
    // gained values keeps the new ones as they are.
    if (reader.EnterBlock())
    {
        for (CBlendTreeControllerDefinition::SPrivateValue& value : m_privateValues)
        {
            float saved;
            if (reader.GetRemaining() < 4 || !reader.ReadF32(saved))
                break;
            value.value = saved;
        }
        reader.LeaveBlock();
    }
    reader.LeaveBlock();
}

uint32_t CBlendTreeController::GetStateHash() const
{
    uint32_t hash = kStateHashStart;
    for (const SFsmEntry& entry : m_fsms)
    {
        const CBlendTreeFSM& fsm = *entry.instance;
        if (!fsm.IsRunning())
            continue;
        const CBlendTreeFSMDefinition& definition = fsm.GetDefinition();
        String name = definition.IsState(fsm.GetCurrentState())
                          ? definition.GetState(uint32_t(fsm.GetCurrentState())).GetName()
                          : String();
        if (IsCustomSlotState(name))
            name = GetCurrentCustomAnimation();
        hash ^= std::rotl(HashName(name, kCurrentStateSeed), 13);
    }
    return hash;
}
