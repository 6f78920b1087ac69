#pragma once
// Node definitions: the template of blend trees, read once from a script
// table (by the blend-tree definition reader) and shared by every
// controller made from it. Each definition holds its node's weight source
// and what its kind needs, computes a hash identifying it (MurmurHash2 and
// rotations, seeded per kind), and makes its node for one skeleton
// (CreateNode, with a build context that collects the named nodes).
//
// Hashes: ComputeHash runs once when the tree is read; the readers may mix
// further values into a definition's hash word before that (SetHash), so
// the word stays writable until then. Blend children combine by XOR (their
// order does not count); select children differ by what the readers mix.
//
// Ownership: a definition owns its child and input definitions (deleted
// with it) and one reference to its animation resource. Nodes point at
// their definition, which must outlive them. Threads: the thread that
// steps the world and runs scripts; definitions are only read once built.

#include "animation/nodes/AnimNodeWeight.h"
#include "animation/nodes/CustomAnimationCache.h"
#include "core/DynArray.h"
#include "core/Memory.h"
#include "core/String.h"
#include "script/ScriptObject.h"

#include <cstdint>

class CAnimAnimatedSkeleton;
class CAnimationEvents;
class CAnimNode;
class CHavokRes;

// The seeds of the kinds' hashes and the constants mixed into them.
namespace AnimNodeHash
{
constexpr uint32_t ANIMATION_SEED = 0x9ABCDEF1u;
constexpr uint32_t SLOT_SEED = 0x8B12D6ADu;
constexpr uint32_t BLEND_SEED = 0xB1D341A6u;
constexpr uint32_t OVERRIDE_SEED = 0x1529E8A3u;
constexpr uint32_t PATH_SEED = 0xA2C4FE78u;
constexpr uint32_t PATH_ROTATION = 10;
constexpr uint32_t CHILD_ROTATION = 11;
constexpr uint32_t OVERRIDE_BASE = 0xA8B1D1BDu;
constexpr uint32_t MASK_SEED = 0xB5A2FAB3u;
constexpr uint32_t INPUT_ROTATION = 13;
} // namespace AnimNodeHash

// What animation definitions load through: resources, companion event
// files and the events map. Members not owned, each must outlive the
// definitions; null files or scripts: no companion events; null events: no
// events map entries and no cursors.
struct SAnimNodeDefinitionServices
{
    SCustomAnimationServices loading;
    CAnimationEvents* events = nullptr;
};

// One instantiation of a definition tree for a skeleton.
class CAnimNodeBuildContext
{
public:
    // namedCount: the controller definition's named nodes (slots all null).
    // events: where the nodes' cursors queue (null: no cursors). ownerValue:
    // the entity id of the nodes' events.
    CAnimNodeBuildContext(CAnimAnimatedSkeleton& skeleton, int32_t ownerValue, uint32_t namedCount,
                          CAnimationEvents* events = nullptr);

    CAnimAnimatedSkeleton& GetSkeleton() const { return m_skeleton; }
    int32_t GetOwnerValue() const { return m_ownerValue; }
    CAnimationEvents* GetEvents() const { return m_events; }
    uint32_t GetNamedCount() const { return m_named.Count(); }
    // Null outside the slots or for a slot no node filled.
    CAnimNode* GetNamedNode(int32_t index) const;
    // Ignored outside the slots.
    void SetNamedNode(int32_t index, CAnimNode* node);

private:
    CAnimAnimatedSkeleton& m_skeleton;
    TDynArray<CAnimNode*, TaggedAllocator<MEMTAG_ANIMATION>> m_named;
    int32_t m_ownerValue;
    CAnimationEvents* m_events;
};

class CAnimNodeDefinition
{
public:
    virtual ~CAnimNodeDefinition() = default;
    CAnimNodeDefinition(const CAnimNodeDefinition&) = delete;
    CAnimNodeDefinition& operator=(const CAnimNodeDefinition&) = delete;

    // Passes a per-animation flag down the tree (base: nothing).
    virtual void PropagateFlag(bool flag) {}
    // The hash of this definition and its children (base: the seed stays).
    virtual void ComputeHash() {}
    // Makes the node; when the definition is named, also fills its slot in
    // the context.
    CAnimNode* CreateNode(CAnimNodeBuildContext& context) const;

    int32_t GetIndex() const { return m_index; }
    void SetIndex(int32_t index) { m_index = index; }
    uint32_t GetHash() const { return m_hash; }
    // The readers mix values into the word before ComputeHash.
    void SetHash(uint32_t hash) { m_hash = hash; }
    const SAnimNodeWeight& GetWeightSource() const { return m_weight; }
    void SetWeight(float weight) { m_weight.SetWeight(weight); }
    void SetMasterWeight(int32_t index) { m_weight.SetMasterWeight(index); }
    void SetMasterWeightRemapped(int32_t index, float lo, float peak, float hi)
    {
        m_weight.SetMasterWeightRemapped(index, lo, peak, hi);
    }
    void SetMasterWeightRemapped4(int32_t index, float a, float b, float c, float d)
    {
        m_weight.SetMasterWeightRemapped4(index, a, b, c, d);
    }

protected:
    explicit CAnimNodeDefinition(uint32_t seed) : m_hash(seed) {}
    virtual CAnimNode* CreateNodeInternal(CAnimNodeBuildContext& context) const = 0;

    int32_t m_index = -1;
    uint32_t m_hash;
    SAnimNodeWeight m_weight;
};

class CAnimNodeAnimationDefinition final : public CAnimNodeDefinition
{
public:
    // Loads the resource of name; valid when it fits skeleton. Initial
    // speed 1 when looping, else 0. Then the companion events: name + ".nut"
    // run when it exists; a non-empty "Events" array adds one shared
    // container to the events map under the name in lower case with "\"
    // separators (an entry there is kept); the table goes to the scripts'
    // "PrecacheAnimEvent" whether or not it has events.
    CAnimNodeAnimationDefinition(const String& name, const CAnimAnimatedSkeleton& skeleton, bool loop,
                                 const SAnimNodeDefinitionServices& services);
    ~CAnimNodeAnimationDefinition() override;

    void PropagateFlag(bool flag) override { animationFlag = flag; }
    void ComputeHash() override;
    // Null when the name did not load.
    CHavokRes* GetResource() const { return m_resource; }
    const CScriptObject& GetEvents() const { return m_events; }

    bool loop;
    bool floatTracks = false;
    // Set by PropagateFlag; no node reads it.
    bool animationFlag = true;
    bool oneShot = true;
    float initialSpeed;
    // The multiplier of the nodes' SetSpeed and RecursiveOverrideSpeed.
    float speed = 1.0f;
    bool valid = true;

protected:
    CAnimNode* CreateNodeInternal(CAnimNodeBuildContext& context) const override;

private:
    void LoadCompanionEvents(const String& name, const SAnimNodeDefinitionServices& services);

    CHavokRes* m_resource = nullptr;
    CScriptObject m_events;
};

class CAnimNodeAnimationSlotDefinition final : public CAnimNodeDefinition
{
public:
    CAnimNodeAnimationSlotDefinition() : CAnimNodeDefinition(AnimNodeHash::SLOT_SEED) {}

protected:
    CAnimNode* CreateNodeInternal(CAnimNodeBuildContext& context) const override;
};

class CAnimNodeBlendDefinition : public CAnimNodeDefinition
{
public:
    CAnimNodeBlendDefinition() : CAnimNodeDefinition(AnimNodeHash::BLEND_SEED) {}
    ~CAnimNodeBlendDefinition() override;

    // Takes child (owned from now on); null is ignored.
    void AddChild(CAnimNodeDefinition* child);
    uint32_t GetChildCount() const { return m_children.Count(); }
    // index below GetChildCount().
    CAnimNodeDefinition* GetChild(uint32_t index) const { return m_children[index]; }

    void PropagateFlag(bool flag) override;
    void ComputeHash() override;

protected:
    CAnimNode* CreateNodeInternal(CAnimNodeBuildContext& context) const override;

    TDynArray<CAnimNodeDefinition*, TaggedAllocator<MEMTAG_ANIMATION>> m_children;
};

class CAnimNodeSelectDefinition final : public CAnimNodeBlendDefinition
{
public:
    // The entry selected (at once) when a node is made; one outside the
    // children selects nothing.
    int32_t defaultChild = 0;

protected:
    CAnimNode* CreateNodeInternal(CAnimNodeBuildContext& context) const override;
};

class CAnimNodeOverrideDefinition final : public CAnimNodeDefinition
{
public:
    using TMask = TDynArray<float, TaggedAllocator<MEMTAG_ANIMATION>>;

    // Mask 0 for every bone of skeleton, balance 1; inputs owned (null:
    // none yet).
    explicit CAnimNodeOverrideDefinition(const CAnimAnimatedSkeleton& skeleton,
                                         CAnimNodeDefinition* baseInput = nullptr,
                                         CAnimNodeDefinition* overrideInput = nullptr);
    ~CAnimNodeOverrideDefinition() override;

    // Delete the input held and take the new one.
    void SetBaseInput(CAnimNodeDefinition* input);
    void SetOverrideInput(CAnimNodeDefinition* input);
    CAnimNodeDefinition* GetBaseInput() const { return m_base; }
    CAnimNodeDefinition* GetOverrideInput() const { return m_override; }
    // The mask of the first bone of exactly that name; nothing when none.
    void SetBoneMask(const CAnimAnimatedSkeleton& skeleton, const char* boneName, float value);
    // The same for the bone and every bone below it.
    void SetBoneMaskHierarchy(const CAnimAnimatedSkeleton& skeleton, const char* boneName, float value);
    // "OverrideBoneHierarchy" then "OverrideBone" of table: a name or an
    // array of names, each setting its mask (or its subtree's) to 1. Names
    // that are no bones and elements that are no strings are ignored.
    void ReadBoneMasks(const CScriptObject& table, const CAnimAnimatedSkeleton& skeleton);
    const TMask& GetMask() const { return m_mask; }

    void PropagateFlag(bool flag) override;
    void ComputeHash() override;

    float balance = 1.0f;

protected:
    CAnimNode* CreateNodeInternal(CAnimNodeBuildContext& context) const override;

private:
    CAnimNodeDefinition* m_base;
    CAnimNodeDefinition* m_override;
    TMask m_mask;
};
