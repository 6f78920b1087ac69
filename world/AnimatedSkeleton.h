#pragma once
// An animated skeleton as the camera sees it: the animation subsystem's
// skeletons with the field-of-view correction on register with the active
// camera, which places their attachments after each view update.

class IAnimatedSkeleton
{
public:
    virtual ~IAnimatedSkeleton() = default;
    // Writes each attachment's local pose into its transform node and marks
    // it dirty; a corrected skeleton reads the camera's fresh matrices
    // (main thread).
    virtual void UpdateAttachmentTransforms() = 0;
};
