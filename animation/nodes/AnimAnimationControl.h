#pragma once
// CAnimAnimationControl: the kit's default control playing an animation
// resource (CHavokRes) as one long clip whose parts are the resource's
// bindings, one after the other. It keeps the current part and the time at
// which that part starts within the whole clip (partStart), so a node's
// time is partStart + the local time. With two or more parts, each part of
// length D plays for D + 1/30 seconds at speed 1 (the gap factor), so the
// pose rests a moment at each part's end.
//
// Walking backwards enters the previous part before adding its length, so
// the time lands inside that part.
//
// Time walks cost one step per part crossed, except that whole cycles of
// the clip are removed arithmetically first (a script may set a huge speed
// or time); the result is that of the step-by-step walk. A clip whose parts
// all have length 0 keeps time 0.
//
// The resource is not counted: the owner (the animation node) holds its
// reference and must keep it while the control lives. Reference counted as
// every kit control (made with one reference). Thread: the one that steps
// the world and runs scripts.

#include "core/Matrix44.h"
#include "platform/anim/AnimationControl.h"

#include <cstdint>

class CHavokRes;

class CAnimAnimationControl : public anim::DefaultAnimationControl
{
public:
    // Plays part 0 of resource (no binding when resource is null or has no
    // bindings), started eased out; loop: cycles for ever, else once.
    CAnimAnimationControl(CHavokRes* resource, bool loop);

    void Update(float dt) override;
    // Sets the time measured over the whole clip; clears both loop counts.
    // No gap factor, max-cycles rule or listener applies.
    void SetLocalTime(float v) override;
    // The sum of the parts' lengths; 0 without resource or bindings.
    float GetTotalDuration() const;
    // Binds part n and makes it current when n is below the part count
    // (partStart unchanged).
    void SetPart(int32_t n);
    // The extracted motion at time t when the resource holds exactly one
    // animation with a reference-frame track, else the identity.
    Matrix44 GetReferenceFrameAt(float t) const;

    CHavokRes* GetResource() const { return m_resource; }
    int32_t GetPart() const { return part; }
    float GetPartStart() const { return partStart; }
    uint32_t GetPartCount() const;
    // The effective length of part i (its animation's duration less the
    // crop; 0 for a part without animation).
    float GetPartLength(uint32_t i) const;

    int32_t part = 0;
    float partStart = 0.0f;

protected:
    ~CAnimAnimationControl() override = default;

private:
    // Binds part's binding when it differs from the bound one.
    void BindCurrentPart();
    // The walk over parts from the current one while t lies past the part's
    // length (forward) or before its start (back): whole cycles first, then
    // part by part; length becomes the final part's. Two or more parts.
    // Backwards each turn enters the previous part (the last after part 0)
    // and adds its length. Returns the wraps past the clip's end (start).
    int64_t WalkForward(float& t, float& length);
    int64_t WalkBack(float& t, float& length);
    // True when every part has length 0 (or there are none).
    bool AllPartsEmpty() const;

    CHavokRes* m_resource;
    int32_t m_boundPart = 0;
};
