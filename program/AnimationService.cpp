/*
 * Connects the blend-tree factory to the program's assets, animation system and custom animation
 * cache, takes the cached data down again, and writes the animation part of the report. The
 * constructor hands over the services that blend-tree definitions load with, so it has to run
 * before a script asks for one. ShutdownBlendTrees relies on every controller being gone already.
 * Report leaves the members as they are: it reads the held assets and the counters in m_system,
 * and plays clips on a temporary skeleton.
 */
#include "program/AnimationService.h"

#include "animation/nodes/AnimAnimationControl.h"
#include "core/curves/CurvesManager.h"
#include "physics/HavokRes.h"
#include "platform/anim/AnimatedSkeleton.h"
#include "program/KitAssetsService.h"
#include "program/ProgramReport.h"

#include <string>

CAnimationService::CAnimationService(CCurvesManager& curves, CHavokResManager& assets, CFileSystem& files,
                                     CScriptSystem& scripts)
    : m_curves(curves), m_assets(assets), m_system(SCustomAnimationServices{&assets, &files, &scripts})
{
    // Definitions the scripts cache before any skeleton asks read their
    // rigs and clips through the program's kit assets.
    CBlendTreeControllerDefinition::SServices definitions;
    definitions.assets = &assets;
    // This is the address of a member, so the service has to stay where it was built; the class
    // deletes copying, which guarantees that.
    definitions.system = &m_system;
    definitions.nodes.loading = m_system.GetCustomAnimationCache().GetServices();
    m_system.GetBlendTreeFactory().SetDefinitionServices(definitions);
}

void CAnimationService::ShutdownBlendTrees()
{
    // Every controller and custom animation went with its owner before this
    // point: the level's creatures before the shutdown, the rest with the
    // world.
    m_system.GetBlendTreeFactory().Shutdown();
    // The definitions were given this cache's loading services in the constructor, so the factory
    // is shut down before the cache is emptied.
    m_system.GetCustomAnimationCache().DestroyAll();
}

void CAnimationService::ClearCurves() { m_curves.ClearAllCurves(); }


namespace
{
std::string LastComponent(const CHavokRes& asset)
{
    // Both slash kinds count as separators: "rigs\wolf/walk.hkx" gives "walk.hkx". A path without
    // one comes back whole, and a path ending in one gives an empty string.
    const std::string path = asset.GetPath().ToString().GetText();
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

void CAnimationService::Report(CReportWriter& out) const
{
    const anim::Skeleton* rig = nullptr;
    const CHavokRes* rigAsset = nullptr;
    const std::vector<CHavokRes*> held = FindLevelAssets(m_assets, "Animations");
    // The first asset with a skeleton becomes the rig and later ones are ignored. This pass runs
    // ahead of the clip pass so that a clip listed before its rig can still be played on it.
    for (const CHavokRes* asset : held)
        if (rig == nullptr && asset->GetSkeleton() != nullptr)
        {
            rig = asset->GetSkeleton();
            rigAsset = asset;
        }
    std::string clips, motion;
    uint32_t clipCount = 0;
    for (CHavokRes* asset : held)
    {
        const anim::Clip* clip = asset->GetSingleAnimation();
        if (clip == nullptr)
            continue;
        ++clipCount;
        char text[96];
        // The separator goes in front of every entry but the first, giving "walk.hkx 1.200 s,
        // run.hkx 0.800 s". An entry is cut at 95 characters, so a very long name loses its end.
        std::snprintf(text, sizeof(text), "%s%s %.3f s", clips.empty() ? "" : ", ", LastComponent(*asset).c_str(),
                      double(clip->duration));
        clips += text;
        // The clip is already counted and listed at this point; only the motion text needs a rig
        // and a reference frame.
        if (rig == nullptr || !clip->HasReferenceFrame())
            continue;
        // One cycle played on the rig through the kit: the blended root
        // motion of a control stepping the clip's whole duration.
        anim::AnimatedSkeleton skeleton(*rig);
        CAnimAnimationControl* control = new CAnimAnimationControl(asset, true);
        control->EaseIn(0.0f);
        skeleton.AddAnimationControl(control);
        // Drops the reference that came with new. The skeleton has to hold its own from here on,
        // because the next call still plays the control.
        control->RemoveReference();
        const anim::QsTransform cycle = skeleton.GetDeltaReferenceFrame(clip->duration);
        std::snprintf(text, sizeof(text), "; %s root motion per cycle (%.3f, %.3f, %.3f) m", LastComponent(*asset).c_str(),
                      double(cycle.translation.x), double(cycle.translation.y), double(cycle.translation.z));
        motion += text;
    }
    // rig and rigAsset are set together, so a null test on either covers both; without a rig the
    // line says "none" and zeros.
    out.Line("animation assets held by the level %u: rig %s (bones %u, float slots %u, attachments %u)",
             uint32_t(held.size()), rigAsset != nullptr ? LastComponent(*rigAsset).c_str() : "none",
             rig != nullptr ? rig->GetBoneCount() : 0u, rig != nullptr ? uint32_t(rig->floatSlots.size()) : 0u,
             rigAsset != nullptr ? rigAsset->GetNumAttachments() : 0u);
    // Each motion entry brings its own leading "; ", so the two texts are joined without a
    // separator.
    out.Line("clips %u: %s%s", clipCount, clips.c_str(), motion.c_str());
    out.Line("custom animations cached %u", m_system.GetCustomAnimationCache().GetCount());
    const CBlendTreeFactory& factory = m_system.GetBlendTreeFactory();
    out.Line("blend-tree factory: cached definitions %u, live controllers %u", factory.GetCachedCount(),
             factory.GetLiveControllers());
    // Every class of the factory's table, built or not.
    std::string kinds;
    for (uint32_t i = 0; i < factory.GetClassCount(); ++i)
    {
        const SBlendTreeClass& type = factory.GetClass(i);
        kinds += (i > 0 ? ", " : "") + std::string(type.controllerClass) + " " +
                 std::to_string(factory.GetLiveControllers(type.code));
    }
    out.Line("blend-tree live controllers by class: %s", kinds.c_str());
    out.Line("camera controller current: %s", m_system.GetCurrentCamera() != nullptr ? "yes" : "no");
}
