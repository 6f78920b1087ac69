#pragma once
// The program's skeletal animation: the service owns CAnimationSystem (the
// custom animation cache, whose entries load through the kit assets'
// manager and run their companion events in the script host), clears the
// curves at shutdown, and reports the animation assets the level's scripts
// hold ("Animations", q_LevelAssets.Animations): what those assets hold,
// played through the animation kit: the rig, each clip's duration and, for
// clips with extracted motion, the root motion of one cycle.
// Main thread.

#include "animation/AnimationSystem.h"
#include "app/SystemServices.h"

class CCurvesManager;
class CHavokRes;
class CHavokResManager;
class CReportWriter;

class CAnimationService final : public IAnimationService
{
public:
    // None is owned; each must outlive the service.
    CAnimationService(CCurvesManager& curves, CHavokResManager& assets, CFileSystem& files, CScriptSystem& scripts);
    CAnimationService(const CAnimationService&) = delete;
    CAnimationService& operator=(const CAnimationService&) = delete;

    // The blend-tree factory's definitions and the custom animations go
    // with the blend trees, before the resources (every controller is gone
    // by then).
    void ShutdownBlendTrees() override;
    void ClearCurves() override;

    CAnimationSystem& GetAnimationSystem() { return m_system; }
    void Report(CReportWriter& out) const;

private:
    CCurvesManager& m_curves;
    CHavokResManager& m_assets;
    CAnimationSystem m_system;
};
