/*
 * Turns the script API's counters into report lines, one function per subject. Each function reads
 * the state it is given and writes to the report, without relying on another having run, so their
 * order only sets the order of the lines. Most figures are counters kept by the script state;
 * others are taken at the moment of the call by walking the script controllers or the world's
 * registry.
 */
#include "program/ScriptApiReport.h"

#include "physics/controller/PhysicsSystemController.h"
#include "program/LevelScriptRecords.h"
#include "program/ProgramReport.h"
#include "script/api/ScriptApiState.h"
#include "world/AnimPathManager.h"
#include "world/World.h"

#include <algorithm>
#include <map>

void ReportScriptApi(const CScriptApi& api, CReportWriter& out)
{
    const SScriptApiCounts& counts = api.GetCounts();
    out.Line("api: classes %u, names %u, variables %u, constructors %u", counts.classes, counts.names,
             counts.variables, counts.constructors);
    // The cast makes the argument match %llu whatever integer type the count has on the platform.
    out.Line("api: placeholders left %u, placeholder calls %llu", counts.placeholders,
             static_cast<unsigned long long>(api.GetPlaceholderCalls()));
}

void ReportScriptSystemNatives(const CScriptApiState& state, CReportWriter& out)
{
    const SScriptApiActivity& activity = state.activity;
    out.Line("system natives: start-up progress reports %u (last %.2f)", activity.initProgressReports,
             double(activity.lastInitProgress));
    // Two similar counters meet here: valueFilesRefused is printed as "failed", and writesRefused
    // as the writes outside the folder.
    out.Line("file natives: value files written %u, failed %u, read %u; writes outside the folder %u",
             activity.valueFilesWritten, activity.valueFilesRefused, activity.valueFilesRead,
             activity.writesRefused);
    // The value is loaded explicitly because the formatted call needs a plain integer, not the
    // counter object.
    out.Line("resource handles held %d", activity.handlesHeld.load());
}

void ReportScriptSoundAndNavigation(const CScriptApiState& state, CReportWriter& out)
{
    const CScriptSoundObjects& sounds = state.GetSounds();
    out.Line("sound natives: instances made %u, deleted %u, held %zu; audio volumes made %u, held %zu; played %u, "
             "by-id requests %u",
             sounds.counts.instancesMade, sounds.counts.instancesDeleted, sounds.GetInstanceCount(),
             sounds.counts.volumesMade, sounds.GetVolumeCount(), sounds.counts.played, sounds.counts.byId);
    const CScriptApiState::SNavigationCounts& navigation = state.navigationCounts;
    // The last figure, "positions not finite", comes from the counter named refused.
    out.Line("navigation natives: line tests %u, location tests %u, safe positions %u (failed %u), meta connections "
             "%u, positions not finite %u",
             navigation.lineTests, navigation.locationTests, navigation.safePositions, navigation.safeFailed,
             navigation.metaConnections, navigation.refused);
}

void ReportScriptAgents(const CScriptApiState& state, CReportWriter& out)
{
    const CScriptAgentRegistry& agents = state.GetScriptAgents();
    out.Line("agent natives: agents made %u, deleted %u, held %u", agents.GetMadeCount(), agents.GetDeletedCount(),
             agents.GetCount());
    out.Line("agent natives: cleared with their level %u", agents.GetLevelClearedCount());
}

void ReportScriptAnimPaths(const CScriptApiState& state, CReportWriter& out)
{
    const CScriptApiState::SAnimPathCounts& counts = state.animPathCounts;
    CWorld* world = state.GetWorld();
    // Held and active are asked of the world and print as 0 without one. Made and deleted come
    // from the script state and are printed either way.
    const uint32_t held = world != nullptr ? world->GetAnimPaths().GetPathCount() : 0;
    const uint32_t active = world != nullptr ? world->GetAnimPaths().GetActiveCount() : 0;
    out.Line("path mover natives: made %u, deleted %u, held %u, active %u, bad calls %u", counts.made, counts.deleted,
             held, active, counts.refused);
}

void ReportScriptPhysics(CScriptApi& api, CReportWriter& out)
{
    const CScriptApiState::SPhysicsCounts& counts = api.GetState().physicsCounts;
    out.Line("script physics: controllers %u, breaks %u, water volumes %u, traces %u, hits %u", counts.controllers,
             counts.breaks, counts.waters, counts.traces, counts.traceHits);
    // The phantoms' first figure is a running counter, while the second is asked of the state now.
    out.Line("script queries: %u, callbacks %u; collision phantoms %u, left %u", counts.queries, counts.callbacks,
             counts.phantoms, api.GetState().GetPhantomCount());
    const CScriptApiState::SSkinnedCounts& skinned = api.GetState().skinnedCounts;
    out.Line("script skinned meshes %u, with ragdoll %u, not made %u; skeletons drawn %u", skinned.meshes,
             skinned.ragdolls, skinned.refused, skinned.skeletonsDrawn);
    // Each controller gets its own line, with the tallies below starting afresh for it.
    for (CPhysicsSystemController* controller : api.GetState().scriptControllers)
    {
        uint32_t entities = 0;
        uint32_t resting = 0;
        float lowest = 0.0f;
        for (CPhysicsSystemController::CEntityController* record : controller->GetEntityControllers())
        {
            CPhysicsObject* body = CPhysicsSystemController::BodyOf(record->GetMesh());
            // A record whose mesh has no body is left out of all three tallies, so the printed
            // entities can be fewer than the controller's records.
            if (body == nullptr)
                continue;
            const float z = body->GetCenterOfMass().z;
            // The first body sets the value outright, because the starting 0 would otherwise win
            // over centres above it: heights 2.5 and 1.2 give 2.5 and then 1.2, not 0. The test
            // reads entities, so it must run before the increment.
            lowest = entities == 0 ? z : std::min(lowest, z);
            ++entities;
            resting += body->IsActive() ? 0 : 1;
        }
        // A controller without any body prints 0 entities and a lowest centre of 0.000, which is
        // then just the starting value. One recorded break is enough for "broken".
        out.Line("script controller %d: entities %u, resting %u, lowest centre at z %.3f, %s",
                 controller->GetOwnerId(), entities, resting, double(lowest),
                 controller->HistoryBreaksCount() > 0 ? "broken" : "whole");
    }
}

void ReportScriptEntities(const CScriptApiState& state, CReportWriter& out)
{
    std::string kinds;
    // The loop relies on the kinds being numbered from 0 without gaps and on Count coming last.
    // Kinds appear in the enum's order, and a count of 0 fails the condition and is skipped.
    for (uint32_t k = 0; k < uint32_t(EScriptEntityKind::Count); ++k)
        if (const uint32_t made = state.entityKindCounts.Get(EScriptEntityKind(k)))
            kinds += (kinds.empty() ? "" : ", ") + std::string(SScriptEntityKindCounts::Name(EScriptEntityKind(k))) +
                     " " + std::to_string(made);
    out.Line("script entities: %s", kinds.empty() ? "none" : kinds.c_str());
}

namespace
{
// The kinds by their type flag, in flag order (a kind is named by the
// lowest flag it carries; 0 is the plain entity).
struct SKindName
{
    uint32_t flag;
    const char* name;
};
// The order of the rows decides the name, as the search stops at the first match: an entity with
// both TYPE_MESH and TYPE_PROXY is a "mesh". A new kind has to be inserted at its flag's place.
// TYPE_STATICMESH has no row, so static meshes are named by their other flags.
constexpr SKindName kKindNames[] = {
    {TYPE_CAMERA, "camera"},     {TYPE_OCCLUDER, "occluder"},  {TYPE_MESH, "mesh"},
    {TYPE_PARTICLE_EMITTER, "particle emitter"},               {TYPE_LIGHT, "light"},
    {TYPE_ANIMATIX, "animatix"}, {TYPE_LIGHTNING, "lightning"}, {TYPE_DECAL, "decal"},
    {TYPE_FLARE, "flare"},       {TYPE_CABLE, "cable"},        {TYPE_RAIN_BOX, "rain box"},
    {TYPE_FOG_VOLUME, "fog volume"}, {TYPE_PROXY, "proxy"},    {TYPE_MIRROR, "mirror"},
    {TYPE_ENVMAP, "env map"},
};

// The returned text is a string literal, so callers may keep the pointer.
const char* EntityKindName(uint32_t flags)
{
    for (const SKindName& kind : kKindNames)
        if ((flags & kind.flag) != 0)
            return kind.name;
    // Flags that match no row end here too, not only a value of 0.
    return "dummy";
}
}

void ReportLevelScripts(CWorld* world, CReportWriter& out)
{
    // These counts and the steps are read from the q_Level script record, not from the world, so
    // they come before the null test and are reported without a world too.
    out.Line("levels loaded by the scripts %lld, failed %lld",
             static_cast<long long>(GetLevelScriptCount("q_Level", "Loads")),
             static_cast<long long>(GetLevelScriptCount("q_Level", "Failures")));
    std::string list;
    // The steps keep the order in which the record lists them, with a comma before each but the
    // first.
    for (const std::string& step : GetLevelScriptTexts("q_Level", "Steps"))
        list += (list.empty() ? "" : ", ") + step;
    out.Line("level scripts: steps %s", list.empty() ? "none" : list.c_str());
    if (world == nullptr)
        return;
    // The map keeps its keys sorted, so the kinds print alphabetically and not in the table's
    // order. Ids 1 mesh, 2 empty, 3 light and 4 mesh give "light 1, mesh 2".
    std::map<std::string, uint32_t> counts;
    // The walk begins at 1, so whatever is registered under id 0 is not counted. Empty slots
    // return null and are passed over.
    for (uint32_t id = 1; id < world->GetRegistrySize(); ++id)
        if (const CEntity* entity = world->GetEntity(id))
            ++counts[EntityKindName(entity->GetTypeFlags())];
    std::string kinds;
    for (const auto& [name, count] : counts)
        kinds += (kinds.empty() ? "" : ", ") + name + " " + std::to_string(count);
    out.Line("entities by kind: %s", kinds.empty() ? "none" : kinds.c_str());
}

void ReportScriptRender(CScriptApi& api, CReportWriter& out)
{
    const SScriptRenderCounts& counts = api.GetState().GetRenderCounts();
    // The list numbers are fixed text here, filled in order by shapesOpaque, shapesTranslucent and
    // shapes2D. If the drawing lists are renumbered, this line has to change with them.
    out.Line("render natives: scene setters %u; debug shapes list 19 %u, list 29 %u, list 41 %u; texts list 41 %u",
             counts.sceneSetters, counts.shapesOpaque, counts.shapesTranslucent, counts.shapes2D, counts.texts2D);
    const IScriptDeveloperTools& tools = api.GetState().GetDeveloperTools();
    // Opened is reported beside open, so the windows closed again show as the difference between
    // the two.
    out.Line("developer tools: tweak values %u; tree windows opened %u, open %u, items %u; windows shown %u",
             tools.GetValueCount(), tools.GetTreeWindowsOpened(), tools.GetOpenTreeWindowCount(),
             tools.GetTreeItemCount(), tools.GetShownWindowCount());
}
