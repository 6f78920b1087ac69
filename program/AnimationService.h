#pragma once
// The program's skeletal animation: the service owns CAnimationSystem (the
// custom animation cache, whose entries load through the kit assets'
// manager and run their companion events in the script host), clears the
// curves at shutdown, and holds the animation assets the sample level lists
// ("Animations") until the next level. Its report says what those assets
// hold, played through the animation kit: the rig, each clip's duration
// and, for clips with extracted motion, the root motion of one cycle.
// Main thread.

#include "animation/AnimationSystem.h"
#include "app/SystemServices.h"
#include "program/HeldKitAssets.h"
#include "program/LevelLoaderStandIn.h"

class CCurvesManager;
class CHavokRes;
class CHavokResManager;
class CReportWriter;

class CAnimationService final : public IAnimationService, public ILevelKitAssets
{
public:
    // None is owned; each must outlive the service.
    CAnimationService(CCurvesManager& curves, CHavokResManager& assets, CFileSystem& files, CScriptSystem& scripts);
    CAnimationService(const CAnimationService&) = delete;
    CAnimationService& operator=(const CAnimationService&) = delete;

    // The blend-tree factory's definitions, the custom animations and the
    // level's animation assets go with the blend trees, before the
    // resources (every controller is gone by then).
    void ShutdownBlendTrees() override;
    void ClearCurves() override;
    void ReleaseLevelKitAssets() override;
    bool TakeLevelKitAsset(const char* path) override;

    CAnimationSystem& GetAnimationSystem() { return m_system; }
    void Report(CReportWriter& out) const;

private:
    CCurvesManager& m_curves;
    CAnimationSystem m_system;
    CHeldKitAssets m_levelAssets;
};
