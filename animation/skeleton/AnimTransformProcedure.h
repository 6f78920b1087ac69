#pragma once
// IAnimTransformProcedure: a procedural change of one bone, applied after
// the animations are sampled and before IK and constraints (the skeleton's
// ApplyTransformProcedures). The skeleton keeps an ordered list of
// {bone, procedure} entries and deletes a procedure when it is replaced,
// removed or the skeleton goes, unless the procedure reports that another
// object (a controller) owns it; such an owner takes it out with
// CAnimAnimatedSkeleton::DetachTransformProcedure before deleting it.
//
// Transforms are the kit's (translation, rotation x, y, z, w, scale).
// Threads: the skeleton's owner's tick thread.

#include "platform/anim/QsTransform.h"

class CEntity;

class IAnimTransformProcedure
{
public:
    virtual ~IAnimTransformProcedure() = default;
    // True when another object owns the procedure: the skeleton never
    // deletes it.
    virtual bool IsOwnedElsewhere() const { return false; }
    // True when Apply works on the bone's model-space transform, false for
    // its local transform.
    virtual bool IsModelSpace() const { return false; }
    // Named parameters (names exact, case-sensitive); false, and nothing
    // changed, for a name the procedure does not know.
    virtual bool SetFloat(const char* name, float value) { return false; }
    virtual bool SetVector(const char* name, const float value[4]) { return false; }
    // Time advance of dt seconds; called by every Step of the skeleton.
    virtual void Update(float dt) {}
    // Changes the bone's transform. entity: the skeleton's owner, or null
    // when the phases run without one.
    virtual void Apply(CEntity* entity, anim::QsTransform& transform) = 0;
};
