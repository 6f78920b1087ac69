// The nodes' saved records and structure hashes. Every record is one block;
// every kind but the root ends its block with the base record {f32 fixed
// weight or -1, u32 structure hash}. Children of blends and selects are
// saved with their definition's hash (0 for a script's node, which has no
// definition) and matched by it on loading, so a tree whose definition
// gained, lost or reordered children takes what still fits: the child at
// the same position when its hash matches, else the first with that hash.
//
// Loading reads each record into locals and applies it only once read
// whole, so a damaged record never half-applies one node; the reader's
// sticky error tells the caller, which restores the tree as a whole.
#include "animation/nodes/AnimAnimationControl.h"
#include "animation/nodes/AnimNodeAnimation.h"
#include "animation/nodes/AnimNodeAnimationSlot.h"
#include "animation/nodes/AnimNodeBlend.h"
#include "animation/nodes/AnimNodeDefinition.h"
#include "animation/nodes/AnimNodeOverride.h"
#include "animation/nodes/AnimNodeRoot.h"
#include "animation/nodes/AnimNodeSelect.h"
#include "core/BinarySerialization.h"
#include "core/MurmurHash2.h"
#include "physics/HavokRes.h"

#include <bit>
#include <cstring>
#include <vector>

using BinarySerialization::CMemoryReader;
using BinarySerialization::CMemoryWriter;

namespace
{
// These seeds shape the structure hashes written into saves: changing one makes the same state
// hash differently from what earlier saves hold.
constexpr uint32_t kAnimationStateSeed = 0x9ABCDEF1u;
constexpr uint32_t kResourcePathSeed = 0xA2C4FE78u;
constexpr uint32_t kBlendStateSeed = 0xB1D341A6u;
constexpr uint32_t kSelectStateSeed = 0xF17954A2u;
constexpr uint32_t kSelectEntrySeed = 0x8B12D6ADu;
constexpr uint32_t kMaskSeed = 0xB5A2FAB3u;
constexpr uint32_t kBaseWeightsSeed = 0x1529E8A3u;
constexpr uint32_t kOverrideWeightsSeed = 0x62B9D3ADu;
constexpr uint32_t kBalanceSeed = 0xA8B1D1BDu;

// MurmurHash2 of a few floats taken as their little-endian bytes.
template <size_t N>
uint32_t HashFloats(const float (&values)[N], uint32_t seed)
{
    uint8_t bytes[N * 4];
    for (size_t i = 0; i < N; ++i)
    {
        uint32_t bits;
        std::memcpy(&bits, &values[i], 4);
        // Taking the bytes by shifts fixes their order whatever the machine: 1.0f, bits
        // 0x3F800000, is hashed as 00 00 80 3F.
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = uint8_t(bits >> (8 * b));
    }
    return MurmurHash2(bytes, int32_t(sizeof(bytes)), seed);
}

// As HashFloats, for an array whose length is known only at run time. The values go in by bone
// index, so the same values on other bones give different input to the hash.
uint32_t HashBoneArray(const CAnimNodeOverride::TBoneArray& values, uint32_t seed)
{
    std::vector<uint8_t> bytes(values.Count() * 4);
    for (uint32_t i = 0; i < values.Count(); ++i)
    {
        uint32_t bits;
        std::memcpy(&bits, &values[i], 4);
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = uint8_t(bits >> (8 * b));
    }
    return MurmurHash2(bytes.data(), int32_t(bytes.size()), seed);
}

// Nodes without a definition all answer 0, so among them a saved child is told apart by position
// alone.
uint32_t DefinitionHash(const CAnimNode* node)
{
    return node != nullptr && node->GetDefinition() != nullptr ? node->GetDefinition()->GetHash() : 0u;
}

uint32_t StructureHash(const CAnimNode* node) { return node != nullptr ? node->GetStructureHash() : 0u; }

// The child that reads a saved child's record: the one at the same
// position when its definition's hash matches, else the first that does.
template <class TChildAt>
int32_t MatchChild(uint32_t count, uint32_t position, uint32_t hash, TChildAt childAt)
{
    if (position < count && DefinitionHash(childAt(position)) == hash)
        return int32_t(position);
    for (uint32_t i = 0; i < count; ++i)
        if (DefinitionHash(childAt(i)) == hash)
            return int32_t(i);
    return -1;
}

// A missing input keeps its place in the record as an empty block.
void SaveInput(const CAnimNode* input, CMemoryWriter& writer)
{
    if (input != nullptr)
    {
        input->SaveState(writer);
        return;
    }
    writer.BeginBlock();
    writer.EndBlock();
}

void LoadInput(CAnimNode* input, CMemoryReader& reader)
{
    if (input != nullptr)
    {
        input->LoadState(reader);
    }
    else if (reader.EnterBlock())
    {
        // Entering and leaving the block steps over whatever was saved for an input this node
        // lacks, so the next read starts at the field after it.
        reader.LeaveBlock();
    }
}

// The record stores no element count, so count has to be the number of bones it was saved with.
// False on the first value that cannot be read; values is then only partly filled, and the caller
// must not use it.
bool ReadBoneArray(CMemoryReader& reader, std::vector<float>& values, uint32_t count)
{
    values.resize(count);
    for (float& value : values)
        if (!reader.ReadF32(value))
            return false;
    return true;
}
} // namespace

// ---- Base

void CAnimNode::SaveBaseRecord(CMemoryWriter& writer) const
{
    writer.BeginBlock();
    // -1 stands for a weight that is not fixed, so that loading leaves the node's present weight
    // source alone.
    writer.WriteF32(m_weight.mode == WEIGHT_FIXED ? m_weight.GetFixedWeight() : -1.0f);
    // The hash covers the whole subtree and is worked out anew for each node saved, so it is
    // computed only for a writer that asks for it; otherwise 0 keeps the field in place.
    writer.WriteU32(writer.WantsHashes() ? GetStructureHash() : 0u);
    writer.EndBlock();
}

// Applies the weight as soon as it is read. The callers therefore read this record last, after
// their own fields have been read without error. The saved structure hash is not read here;
// leaving the block passes over it.
bool CAnimNode::LoadBaseRecord(CMemoryReader& reader)
{
    if (!reader.EnterBlock())
        return false;
    float weight;
    const bool read = reader.ReadF32(weight);
    reader.LeaveBlock();
    if (!read)
        return false;
    // Lets only real weights through: the -1 written for a weight that is not fixed fails the
    // test, and the node keeps its source.
    if (weight >= 0.0f)
        m_weight.SetWeight(weight);
    return true;
}

void CAnimNode::SaveState(CMemoryWriter& writer) const { SaveBaseRecord(writer); }

void CAnimNode::LoadState(CMemoryReader& reader) { LoadBaseRecord(reader); }

// ---- Root

uint32_t CAnimNodeRoot::GetStructureHash() const { return StructureHash(m_child); }

void CAnimNodeRoot::SaveState(CMemoryWriter& writer) const
{
    // A root without a child still writes its block, empty, so the record has the same outer shape
    // either way.
    writer.BeginBlock();
    if (m_child != nullptr)
        m_child->SaveState(writer);
    writer.EndBlock();
}

void CAnimNodeRoot::LoadState(CMemoryReader& reader)
{
    if (!reader.EnterBlock())
        return;
    // Without a child nothing is read, and leaving the block skips the saved tree.
    if (m_child != nullptr)
        m_child->LoadState(reader);
    reader.LeaveBlock();
}

// ---- Animation and slot

uint32_t CAnimNodeAnimation::GetStructureHash() const
{
    // Hashes the same two values that SaveState writes, with 0 for both when there is no control.
    const float state[2] = {m_control != nullptr ? m_control->playbackSpeed : 0.0f,
                            m_control != nullptr ? m_control->GetLocalTime() : 0.0f};
    uint32_t hash = HashFloats(state, kAnimationStateSeed);
    if (m_resource != nullptr)
    {
        const String path = m_resource->GetPathText();
        // The rotation keeps the path's hash from being combined bit for bit with that of the
        // state. Two nodes at the same speed and time thus still differ by their resource.
        hash ^= std::rotl(MurmurHash2(path.GetText(), path.Length(), kResourcePathSeed), 10);
    }
    return hash;
}

void CAnimNodeAnimation::SaveState(CMemoryWriter& writer) const
{
    writer.BeginBlock();
    writer.WriteF32(m_control != nullptr ? m_control->playbackSpeed : 0.0f);
    // The time within the current part: the part itself is not saved.
    writer.WriteF32(m_control != nullptr ? m_control->GetLocalTime() : 0.0f);
    SaveBaseRecord(writer);
    writer.EndBlock();
}

void CAnimNodeAnimation::LoadState(CMemoryReader& reader)
{
    if (!reader.EnterBlock())
        return;
    float speed = 0.0f;
    float time = 0.0f;
    // The order of the reads is the order of SaveState. The chain stops at the first failure, so
    // the base record's weight is applied only when speed and time were read.
    const bool read = reader.ReadF32(speed) && reader.ReadF32(time) && LoadBaseRecord(reader);
    reader.LeaveBlock();
    // A node without a control has consumed its record and taken its weight, but has nowhere to
    // put speed and time.
    if (!read || m_control == nullptr)
        return;
    m_control->playbackSpeed = speed;
    // The control's own time within its part; part and part start stay.
    m_control->anim::AnimationControl::SetLocalTime(time);
}

void CAnimNodeAnimationSlot::SaveState(CMemoryWriter& writer) const
{
    writer.BeginBlock();
    // The loop flag and the path come before the animation's own record, because loading needs
    // them to set the animation that this record applies to.
    writer.WriteU8(m_loop ? 1 : 0);
    if (m_resource != nullptr)
        writer.WriteString(m_resource->GetPathText());
    else
        writer.WriteString("", 0);
    CAnimNodeAnimation::SaveState(writer);
    writer.EndBlock();
}

void CAnimNodeAnimationSlot::LoadState(CMemoryReader& reader)
{
    if (!reader.EnterBlock())
        return;
    uint8_t loop = 0;
    const char* path;
    uint32_t length;
    if (reader.ReadU8(loop) && reader.ReadString(path, length))
    {
        // An animation that cannot be played leaves the slot empty.
        if (length > 0)
            SetAnimation(String(path, int32_t(length)), loop != 0, false);
        // Must follow SetAnimation, so that the saved speed and time land on the animation just
        // set. It runs even if that failed, since the base record in it carries the slot's weight.
        CAnimNodeAnimation::LoadState(reader);
    }
    reader.LeaveBlock();
}

// ---- Blend

uint32_t CAnimNodeBlend::GetStructureHash() const
{
    // XOR makes the result independent of the order of the children. The blend's own weight is not
    // part of it.
    uint32_t hash = kBlendStateSeed;
    for (CAnimNode* child : m_children)
        hash ^= std::rotl(StructureHash(child), 11);
    return hash;
}

void CAnimNodeBlend::SaveState(CMemoryWriter& writer) const
{
    writer.BeginBlock();
    writer.WriteU32(m_children.Count());
    for (CAnimNode* child : m_children)
    {
        // Each child has a block of its own with the hash in front, so the loader can decide who
        // reads it, or pass over it whole.
        writer.BeginBlock();
        writer.WriteU32(DefinitionHash(child));
        child->SaveState(writer);
        writer.EndBlock();
    }
    SaveBaseRecord(writer);
    writer.EndBlock();
}

void CAnimNodeBlend::LoadState(CMemoryReader& reader)
{
    if (!reader.EnterBlock())
        return;
    uint32_t count = 0;
    reader.ReadU32(count);
    // The count comes from the record and may be larger than the tree or damaged. The error test
    // ends the loop at the first failed read instead of running through a false count.
    for (uint32_t i = 0; i < count && !reader.HasError(); ++i)
    {
        if (!reader.EnterBlock())
            break;
        uint32_t hash;
        if (reader.ReadU32(hash))
        {
            // i is the child's position when it was saved, which need not be its position now.
            const int32_t match =
                MatchChild(m_children.Count(), i, hash, [this](uint32_t at) { return m_children[at]; });
            // Without a match nothing more is read, and LeaveBlock drops the child's record.
            if (match >= 0)
                m_children[uint32_t(match)]->LoadState(reader);
        }
        reader.LeaveBlock();
    }
    // The base record lies behind the children, so it can be found only if all their blocks were
    // passed without error.
    if (!reader.HasError())
        LoadBaseRecord(reader);
    reader.LeaveBlock();
}

// ---- Select

uint32_t CAnimNodeSelect::GetStructureHash() const
{
    uint32_t hash = kSelectStateSeed;
    for (const SEntry& entry : m_entries)
    {
        // Goal, present factor and rate count toward the hash; from and t are saved but not
        // hashed. A select in mid-fade therefore hashes differently from one at rest.
        const float state[3] = {entry.to, entry.current, entry.rate};
        hash ^= std::rotl(StructureHash(entry.child), 7) ^ std::rotl(HashFloats(state, kSelectEntrySeed), 7);
    }
    return hash;
}

void CAnimNodeSelect::SaveState(CMemoryWriter& writer) const
{
    writer.BeginBlock();
    writer.WriteU32(m_entries.Count());
    for (const SEntry& entry : m_entries)
    {
        writer.BeginBlock();
        writer.WriteU32(DefinitionHash(entry.child));
        // LoadState reads these five floats back by position, so their order here must stay that
        // of its values array.
        writer.WriteF32(entry.from);
        writer.WriteF32(entry.to);
        writer.WriteF32(entry.current);
        writer.WriteF32(entry.t);
        writer.WriteF32(entry.rate);
        entry.child->SaveState(writer);
        writer.EndBlock();
    }
    writer.BeginBlock();
    // The target is saved by its child's hash instead of its index, so the selection follows the
    // child when the entries are reordered.
    writer.WriteU32(DefinitionHash(Target()));
    writer.EndBlock();
    SaveBaseRecord(writer);
    writer.EndBlock();
}

void CAnimNodeSelect::LoadState(CMemoryReader& reader)
{
    if (!reader.EnterBlock())
        return;
    uint32_t count = 0;
    reader.ReadU32(count);
    // Shared by the entry loop and the target lookup, so both match children in the same way.
    auto childAt = [this](uint32_t at) { return m_entries[at].child; };
    for (uint32_t i = 0; i < count && !reader.HasError(); ++i)
    {
        if (!reader.EnterBlock())
            break;
        uint32_t hash;
        float values[5];
        // All five values are read before the entry is looked up, so an entry never gets part of a
        // saved fade.
        if (reader.ReadU32(hash) && reader.ReadF32(values[0]) && reader.ReadF32(values[1]) &&
            reader.ReadF32(values[2]) && reader.ReadF32(values[3]) && reader.ReadF32(values[4]))
        {
            const int32_t match = MatchChild(m_entries.Count(), i, hash, childAt);
            if (match >= 0)
            {
                // The fade goes to the matched entry, not to entry i, so that it stays with its
                // child. A child added since the save has no record and keeps the factor it has.
                SEntry& entry = m_entries[uint32_t(match)];
                entry.from = values[0];
                entry.to = values[1];
                entry.current = values[2];
                entry.t = values[3];
                entry.rate = values[4];
                entry.child->LoadState(reader);
            }
        }
        reader.LeaveBlock();
    }
    // The block holds no position, so the entry count is passed as one: that fails MatchChild's
    // first test and leads straight to the search by hash.
    if (!reader.HasError() && reader.EnterBlock())
    {
        uint32_t hash;
        if (reader.ReadU32(hash))
        {
            // A target whose child is gone keeps the present one.
            const int32_t match = MatchChild(m_entries.Count(), m_entries.Count(), hash, childAt);
            if (match >= 0)
                m_target = uint32_t(match);
        }
        reader.LeaveBlock();
    }
    if (!reader.HasError())
        LoadBaseRecord(reader);
    reader.LeaveBlock();
}

// ---- Override

uint32_t CAnimNodeOverride::GetStructureHash() const
{
    // The base's hash goes in as it is and the override's rotated, so exchanging the two inputs
    // changes the result. The seeds differ per array for a similar reason: a mask and a weight
    // array with equal values should not cancel out under XOR.
    const float balance[3] = {m_targetBalance, m_balance, m_rate};
    return StructureHash(m_base) ^ std::rotl(StructureHash(m_override), 13) ^
           std::rotl(HashBoneArray(m_mask, kMaskSeed), 13) ^
           std::rotl(HashBoneArray(m_baseWeights, kBaseWeightsSeed), 13) ^
           std::rotl(HashBoneArray(m_overrideWeights, kOverrideWeightsSeed), 13) ^
           std::rotl(HashFloats(balance, kBalanceSeed), 13);
}

void CAnimNodeOverride::SaveState(CMemoryWriter& writer) const
{
    writer.BeginBlock();
    SaveInput(m_base, writer);
    SaveInput(m_override, writer);
    // Written without a count, in the order mask, base weights, override weights; LoadState takes
    // the lengths from its own arrays.
    for (const TBoneArray* values : {&m_mask, &m_baseWeights, &m_overrideWeights})
        writer.WriteBytes(values->Data(), values->Count() * 4);
    writer.WriteF32(m_targetBalance);
    writer.WriteF32(m_balance);
    writer.WriteF32(m_rate);
    SaveBaseRecord(writer);
    writer.EndBlock();
}

void CAnimNodeOverride::LoadState(CMemoryReader& reader)
{
    if (!reader.EnterBlock())
        return;
    LoadInput(m_base, reader);
    LoadInput(m_override, reader);
    std::vector<float> mask, baseWeights, overrideWeights;
    float target = 0.0f, balance = 0.0f, rate = 0.0f;
    // The inputs have already loaded themselves at this point; what follows concerns this node
    // alone. The sizes come from the present arrays, and the chain keeps the order of SaveState,
    // with the base record last.
    const bool read = !reader.HasError() && ReadBoneArray(reader, mask, m_mask.Count()) &&
                      ReadBoneArray(reader, baseWeights, m_baseWeights.Count()) &&
                      ReadBoneArray(reader, overrideWeights, m_overrideWeights.Count()) && reader.ReadF32(target) &&
                      reader.ReadF32(balance) && reader.ReadF32(rate) && LoadBaseRecord(reader);
    reader.LeaveBlock();
    // On failure the mask, weights and balance stay as they were, but the inputs may have taken
    // their state already. Undoing that is left to the caller, which restores the tree as a whole.
    if (!read)
        return;
    for (uint32_t i = 0; i < m_mask.Count(); ++i)
        m_mask[i] = mask[i];
    // A weight pass that is not skipped computes both weight arrays anew. They are restored
    // because the structure hash includes them and would otherwise differ from the saved state
    // until then.
    for (uint32_t i = 0; i < m_baseWeights.Count(); ++i)
        m_baseWeights[i] = baseWeights[i];
    for (uint32_t i = 0; i < m_overrideWeights.Count(); ++i)
        m_overrideWeights[i] = overrideWeights[i];
    m_targetBalance = target;
    m_balance = balance;
    // With the rate restored as well, a fade cut off by the save goes on at its old speed: balance
    // 0.4, target 1 and rate 0.5 need another 1.2 seconds.
    m_rate = rate;
}
