#pragma once
// Whether an animation resource can play on a skeleton: it is loaded, holds
// an animation container with at least one part (binding), and fits the
// skeleton's rig: its first skeleton matches the rig (SkeletonsMatch) or,
// for clip files that carry no skeleton, every bound track names a bone or
// float slot of the rig (or none). Null resource or invalid skeleton:
// false. Threads: the caller's (reads only).

class CAnimAnimatedSkeleton;
class CHavokRes;

bool AnimationFitsSkeleton(CHavokRes* resource, const CAnimAnimatedSkeleton& skeleton);
