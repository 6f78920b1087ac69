/*
 * Turns the list of globals into a table and walks it forwards to build and backwards to release.
 * s_built is the one piece of progress both walks share: it counts the rows now built, so it is
 * also the index of the next row to build. A recorder, if set, hears of each row on both walks.
 */
#include "globals/Globals.h"

#include "animatix/AnimatixKeywords.h"
#include "app/ProgramErrorSystem.h"
#include "app/SystemEventNames.h"
#include "console/CCommands.h"
#include "console/CVarRegistry.h"
#include "console/CVarsDestroyer.h"
#include "console/CommandNames.h"
#include "console/ConsoleEventNames.h"
#include "console/NameSearchResults.h"
#include "console/SystemCommands.h"
#include "core/CoreStrings.h"
#include "core/Mutex.h"
#include "core/QNSys.h"
#include "core/Random.h"
#include "filesystem/localisation/LocalisationPaths.h"
#include "globals/EditorWindowHandles.h"
#include "globals/RemoteConsoleNames.h"
#include "media/SoundGroupNames.h"
#include "menus/FrontEndNames.h"
#include "menus/KeyPlaceholders.h"
#include "menus/MenuPageNames.h"
#include "render/RendererNames.h"
#include "resources/MaterialKeywords.h"
#include "resources/ObjectShaderParams.h"
#include "resources/RendererResourceNames.h"
#include "save/InitialShotPaths.h"
#include "save/UserTables.h"
#include "script/ScriptSymbolRecords.h"
#include "ui/UINames.h"

#include <cstring>
#include <iterator>

namespace
{
// Each list line becomes one row, so the order of lines in the included list is the build order,
// and its reverse the release order.
const SGlobalRow kRows[] = {
#define CORV_GLOBAL(name, kind, build, release) {name, EGlobalKind::kind, build, release},
#include "globals/GlobalsList.inc"
#undef CORV_GLOBAL
};
constexpr uint32_t kRowCount = uint32_t(std::size(kRows));

uint32_t s_built = 0;
GlobalsRecorder s_recorder = nullptr;
}  // namespace

uint32_t GetGlobalRowCount() { return kRowCount; }
// The index is not checked; it must be below GetGlobalRowCount().
const SGlobalRow& GetGlobalRow(uint32_t index) { return kRows[index]; }

// Compares exact text from the first row on, so the earliest of equal names wins; name must not be
// null.
int32_t FindGlobalRow(const char* name)
{
    for (uint32_t i = 0; i < kRowCount; ++i)
    {
        if (std::strcmp(kRows[i].name, name) == 0)
            return int32_t(i);
    }
    return -1;
}

const char* GetGlobalKindName(EGlobalKind kind)
{
    switch (kind)
    {
    case EGlobalKind::StringConstants: return "string constants";
    case EGlobalKind::UniStringConstants: return "wide string constants";
    case EGlobalKind::SingleInstance: return "single instance";
    case EGlobalKind::ReadyMade: return "ready-made";
    case EGlobalKind::StartupStep: return "start-up step";
    case EGlobalKind::ScriptSymbols: return "script symbols";
    case EGlobalKind::ConsoleVariables: return "console variables";
    case EGlobalKind::ProgramLocal: return "made by the program's entry";
    case EGlobalKind::Reserved: return "kept for a later subsystem";
    }
    // Reached only by a value outside the enumerators, as each has its case above.
    return "";
}

void BuildGlobals()
{
    if (s_built != 0)
        return;
    for (uint32_t i = 0; i < kRowCount; ++i)
    {
        if (kRows[i].build)
            kRows[i].build();
        // Raised only after the build has returned, and before the recorder runs, so the recorder
        // sees this row counted.
        s_built = i + 1;
        if (s_recorder)
            s_recorder(i, EGlobalEvent::Built);
    }
}

void TeardownGlobals()
{
    while (s_built > 0)
    {
        // The row leaves the count before its release runs. With three rows built, the indices go
        // 2, 1, 0, and the count ends at zero, which lets BuildGlobals run again.
        const uint32_t i = --s_built;
        if (s_recorder)
            s_recorder(i, EGlobalEvent::Released);
        if (kRows[i].release)
            kRows[i].release();
    }
}

uint32_t GetGlobalsBuiltCount() { return s_built; }
bool AreGlobalsBuilt() { return s_built == kRowCount; }
void SetGlobalsRecorder(GlobalsRecorder recorder) { s_recorder = recorder; }
