#pragma once
// The Animatix renderer's view of the world: the world's active camera
// (position, view axes, the main and the alternative view-projection, the
// renderer's stereo separation) and the application's game clock.

#include "animatix/AnimatixRenderer.h"

class CFrameClock;
class CWorldService;

class CAnimatixWorldView : public IAnimatixView
{
public:
    // Both must outlive the view.
    CAnimatixWorldView(const CWorldService& world, const CFrameClock& clock) : m_world(world), m_clock(clock) {}

    bool GetCamera(SAnimatixViewCamera& camera) override;
    float GetStereoShift(float depth) override;
    float GetGameTime() override;

private:
    const CWorldService& m_world;
    const CFrameClock& m_clock;
};
