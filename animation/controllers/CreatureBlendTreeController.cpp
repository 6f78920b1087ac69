/*
 * Holds the run-time side of the creature controllers: finding the two top machines, switching and
 * querying animation sets, and steering, saving and restoring one look-at chain. PostLoad stores
 * the machine indices in the definition, and Init turns them into pointers that the set operations
 * use. The look-at chain is a member object that InitializeLookAt hands to the skeleton by
 * address, so it needs a successful Init first and must be detached before the controller goes.
 * The setters change that object's fields directly, and SaveState and LoadState carry part of them
 * ahead of the base controller's data.
 */
#include "animation/controllers/CreatureBlendTreeController.h"

#include "animation/blendtree/BlendTreeFSM.h"
#include "animation/blendtree/BlendTreeFSMDefinition.h"
#include "animation/controllers/CreatureStateHandlers.h"
#include "animation/nodes/AnimAnimationControl.h"
#include "animation/nodes/AnimNodeAnimation.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "core/BinarySerialization.h"


// ---- Definition (the parts that read no tables; the reading is in
// CreatureDefinitionReading.cpp)

bool CCreatureBlendTreeControllerDefinition::PostLoad(const CScriptObject&)
{
    m_rootIndex = FindFSMDefinition(String("Root"));
    m_animSetsIndex = FindFSMDefinition(String("AnimSets"));
    return true;
}

CBlendTreeFSMState::Handler* CCreatureBlendTreeControllerDefinition::GetCustomAnimationSlotHandler()
{
    return CreatureHandlers::AnimationSlotHandler::Get();
}

// The prototype skeleton is dereferenced unchecked, so callers need one in place. Each call takes
// the next named index, which makes the order of calls part of the numbering. A looping leaf
// starts at speed 1; a one-shot starts at 0 and stands still until something raises its speed.
CAnimNodeAnimationDefinition* CCreatureBlendTreeControllerDefinition::NewAnimation(const String& name, bool loop)
{
    auto* leaf = new CAnimNodeAnimationDefinition(m_animationFolder + name, *m_prototypeSkeleton, loop, m_services.nodes);
    leaf->SetIndex(TakeNamedIndex());
    leaf->oneShot = !loop;
    leaf->initialSpeed = loop ? 1.0f : 0.0f;
    return leaf;
}

// ---- Controller

// The base controller's answer, beside the chain it switches: only creature
// kinds have one.
void CBlendTreeController::ReportLookAtControl(bool enabled)
{
    // Touches the animation bit alone, so a look-at that a script has switched on or off keeps its
    // own bit.
    if (CCreatureBlendTreeController* creature = AsCreatureController())
        creature->SetLookAtFlags(0, enabled, CAnimTransformLookAtIk::FLAG_ANIMATION);
}

namespace
{
// A plain function with an untyped owner, so the look-at chain can ask for the frame time through
// its context without knowing the controller class.
float FrameTimeOf(const void* owner) { return static_cast<const CBlendTreeController*>(owner)->GetGameDelta(); }

} // namespace

CCreatureBlendTreeController::CCreatureBlendTreeController(int32_t owner, CBlendTreeControllerDefinition& definition,
                                                           CAnimationSystem& system)
    : CBlendTreeController(owner, definition, system)
{
}

CCreatureBlendTreeController::~CCreatureBlendTreeController()
{
    // The skeleton holds the address of a member of this object, which would dangle once the
    // member is destroyed. There may be no skeleton, for instance when Init was never run.
    if (CAnimAnimatedSkeleton* skeleton = GetSkeleton())
        skeleton->DetachTransformProcedure(&m_lookAt);
}

bool CCreatureBlendTreeController::Init(CAnimAnimatedSkeleton& skeleton, int32_t entityId)
{
    if (!CBlendTreeController::Init(skeleton, entityId))
        return false;
    m_lookAt.SetContext(CAnimTransformLookAtIk::SContext{&skeleton, FrameTimeOf, this});
    // A definition of another kind leaves both indices at -1 and so both machine pointers null,
    // which the set operations test for.
    const auto* creature = dynamic_cast<const CCreatureBlendTreeControllerDefinition*>(&GetDefinition());
    const int32_t root = creature != nullptr ? creature->GetRootIndex() : -1;
    const int32_t sets = creature != nullptr ? creature->GetAnimSetsIndex() : -1;
    m_root = root >= 0 && uint32_t(root) < GetFSMCount() ? &GetFSM(uint32_t(root)) : nullptr;
    m_animSets = sets >= 0 && uint32_t(sets) < GetFSMCount() ? &GetFSM(uint32_t(sets)) : nullptr;
    return true;
}

bool CCreatureBlendTreeController::SetAnimationSet(const String& name)
{
    if (m_animSets == nullptr)
        return false;
    return m_animSets->HandleEvent(CBlendTreeSignal(EAnimationEvents::SET_ANIMSET, name), true);
}

String CCreatureBlendTreeController::GetCurrentAnimationSet() const
{
    // Without a set machine, or while its current state is not a valid one, the name comes back
    // empty.
    if (m_animSets == nullptr)
        return String();
    const CBlendTreeFSMDefinition& definition = m_animSets->GetDefinition();
    const int32_t current = m_animSets->GetCurrentState();
    return definition.IsState(current) ? definition.GetState(uint32_t(current)).GetName() : String();
}

bool CCreatureBlendTreeController::GetAnimationTransposition(const String& name, Vec3& out)
{
    // The first machine (Root, then the current set's nested machines in
    // their order) with a state of that name.
    std::vector<CBlendTreeFSM*> machines;
    if (m_root != nullptr)
        machines.push_back(m_root);
    if (m_animSets != nullptr && m_animSets->GetDefinition().IsState(m_animSets->GetCurrentState()))
        for (uint32_t id : m_animSets->GetDefinition().GetState(uint32_t(m_animSets->GetCurrentState())).GetNested())
            if ((id & kHandlerIdBit) == 0 && id < GetFSMCount())
                machines.push_back(&GetFSM(id));
    for (CBlendTreeFSM* machine : machines)
    {
        const int32_t state = machine->GetDefinition().FindState(name);
        if (state < 0)
            continue;
        CAnimNode* node = machine->GetStateNode(state);
        // The state's own node (not an animation a select or blend leads to).
        auto* animation = dynamic_cast<CAnimNodeAnimation*>(node);
        // The first machine that has the name decides. If its node is no plain animation the
        // search ends here, even when a later machine has a state of the same name, and out is
        // left untouched.
        if (animation == nullptr)
            return false;
        const CAnimAnimationControl* control = animation->GetControl();
        // The transposition is taken at the full duration, so it covers the whole animation. A
        // node without a control still counts as found and gives a zero vector.
        out = control != nullptr ? animation->GetAnimationTransposition(control->GetTotalDuration()) : Vec3();
        return true;
    }
    return false;
}

void CCreatureBlendTreeController::InitializeLookAt(int32_t chain, const String& bone, const Vec3& eyeOffset,
                                                    float coneAngle)
{
    CAnimAnimatedSkeleton* skeleton = GetSkeleton();
    if (chain != 0 || skeleton == nullptr)
        return;
    const int32_t index = skeleton->GetBoneIndex(bone.GetText());
    if (index < 0)
        return;
    const int32_t parent = skeleton->GetBoneParentIndex(index);
    // For bone 7 with parent 5 the chain is registered at 7 and refers to 5; a root bone, whose
    // parent index is negative, refers to itself.
    m_lookAt.referenceBone = uint16_t(parent >= 0 ? parent : index);
    m_lookAt.limitAngle = coneAngle;
    m_lookAt.eyeOffset = kit::Vector4(eyeOffset.x, eyeOffset.y, eyeOffset.z, 0.0f);
    // Detaching first keeps a repeated call with another bone from leaving the chain registered at
    // the old one too.
    skeleton->DetachTransformProcedure(&m_lookAt);
    skeleton->SetTransformProcedure(index, &m_lookAt);
}

void CCreatureBlendTreeController::SetLookAtTarget(int32_t chain, const Vec3& target)
{
    if (chain != 0)
        return;
    m_lookAt.target = kit::Vector4(target.x, target.y, target.z, 0.0f);
    // The bit marks the target as set; nothing but SetLookAtFlags or a loaded state takes it away
    // again in this class.
    m_lookAt.flags |= CAnimTransformLookAtIk::FLAG_TARGET;
}

void CCreatureBlendTreeController::SetLookAtFlags(int32_t chain, bool on, uint32_t bits)
{
    if (chain != 0)
        return;
    if (on)
    {
        m_lookAt.flags = uint8_t(m_lookAt.flags | bits);
        return;
    }
    // With flags 5, clearing bit 4 leaves 1 and also zeroes the weight. Clearing other bits leaves
    // the weight as it stands.
    m_lookAt.flags = uint8_t(m_lookAt.flags & ~bits);
    if ((bits & CAnimTransformLookAtIk::FLAG_SCRIPT) != 0)
        m_lookAt.weight = 0.0f;
}

void CCreatureBlendTreeController::SetLookAtLimits(int32_t chain, const float angles[4])
{
    if (chain != 0)
        return;
    for (int i = 0; i < 4; ++i)
        m_lookAt.ranges[i] = angles[i];
    // InitializeLookAt leaves this switch alone, so limits set earlier outlast a new registration;
    // here only LoadLookAt can write it back to 0.
    m_lookAt.rangeLimitsOn = 1;
}

void CCreatureBlendTreeController::SetLookAtEyeOffset(int32_t chain, const Vec3& eyeOffset)
{
    if (chain == 0)
        m_lookAt.eyeOffset = kit::Vector4(eyeOffset.x, eyeOffset.y, eyeOffset.z, 0.0f);
}

void CCreatureBlendTreeController::SaveState(BinarySerialization::CMemoryWriter& writer) const
{
    // The look-at block has to come first, because LoadState reads it before handing the reader to
    // the base.
    SaveLookAt(writer);
    CBlendTreeController::SaveState(writer);
}

void CCreatureBlendTreeController::LoadState(BinarySerialization::CMemoryReader& reader)
{
    // A missing or damaged look-at block leaves the reader's error set, so
    // the caller puts the present state back; the base is not read then.
    if (LoadLookAt(reader))
        CBlendTreeController::LoadState(reader);
}

void CCreatureBlendTreeController::SaveLookAt(BinarySerialization::CMemoryWriter& writer) const
{
    writer.BeginBlock();
    // The number of chains that follow. The cone angle, eye offset and four range angles are not
    // written, so after a load they hold whatever the controller already has.
    writer.WriteI32(1);
    writer.WriteF32(m_lookAt.target.x);
    writer.WriteF32(m_lookAt.target.y);
    writer.WriteF32(m_lookAt.target.z);
    writer.WriteF32(m_lookAt.target.w);
    writer.WriteF32(m_lookAt.weight);
    writer.WriteF32(m_lookAt.weightRate);
    // Low byte first: bone 291 (0x0123) is written as 0x23, 0x01, and LoadLookAt joins them as
    // 0x23 | 0x01 << 8.
    writer.WriteU8(uint8_t(m_lookAt.referenceBone));
    writer.WriteU8(uint8_t(m_lookAt.referenceBone >> 8));
    writer.WriteU8(m_lookAt.flags);
    writer.WriteU8(m_lookAt.rangeLimitsOn);
    writer.EndBlock();
}

bool CCreatureBlendTreeController::LoadLookAt(BinarySerialization::CMemoryReader& reader)
{
    if (!reader.EnterBlock())
        return false;
    int32_t count = 0;
    bool read = reader.ReadI32(count);
    // The controller has one chain: the first saved one is read, any
    // further ones are skipped with the rest of the block.
    if (read && count >= 1)
    {
        // Everything is read into locals and copied over only when the last field has arrived, so
        // a chain cut short changes nothing. A count of 0 is accepted and also leaves the chain as
        // it is.
        kit::Vector4 target = m_lookAt.target;
        float weight = 0.0f, weightRate = 0.0f;
        uint8_t boneLow = 0, boneHigh = 0, flags = 0, rangeLimitsOn = 0;
        read = reader.ReadF32(target.x) && reader.ReadF32(target.y) && reader.ReadF32(target.z) &&
               reader.ReadF32(target.w) && reader.ReadF32(weight) && reader.ReadF32(weightRate) &&
               reader.ReadU8(boneLow) && reader.ReadU8(boneHigh) && reader.ReadU8(flags) &&
               reader.ReadU8(rangeLimitsOn);
        if (read)
        {
            const uint16_t bone = uint16_t(boneLow | boneHigh << 8);
            const CAnimAnimatedSkeleton* skeleton = GetSkeleton();
            m_lookAt.target = target;
            m_lookAt.weight = weight;
            m_lookAt.weightRate = weightRate;
            // The saved index may not fit the present skeleton, and an index past its bones would
            // be used on each look-at; the other fields are taken regardless.
            if (skeleton != nullptr && bone < skeleton->GetBoneCount())
                m_lookAt.referenceBone = bone;
            m_lookAt.flags = flags;
            m_lookAt.rangeLimitsOn = rangeLimitsOn;
        }
    }
    // Runs after a failed read as well, so every block that was entered is also left.
    reader.LeaveBlock();
    return read;
}
