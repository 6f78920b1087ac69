/*
 * Prints a block of counts about the program's name tables and lists. One pass over the globals
 * rows tallies two of their kinds, the constant groups are then asked for their own counts, and a
 * walk along the script symbols' linked list gives its length. The tallies are local, so each call
 * counts afresh.
 */
#include "program/GlobalsReport.h"

#include "animatix/AnimatixKeywords.h"
#include "console/CCommands.h"
#include "console/CommandNames.h"
#include "console/definitions/CVarDefinitions.h"
#include "core/CoreStrings.h"
#include "globals/Globals.h"
#include "globals/RemoteConsoleNames.h"
#include "media/SoundGroupNames.h"
#include "menus/FrontEndNames.h"
#include "menus/KeyPlaceholders.h"
#include "menus/MenuPageNames.h"
#include "program/ProgramReport.h"
#include "render/RendererNames.h"
#include "resources/MaterialKeywords.h"
#include "resources/ObjectShaderParams.h"
#include "resources/RendererResourceNames.h"
#include "save/InitialShotPaths.h"
#include "save/UserTables.h"
#include "script/ScriptSymbolRecords.h"
#include "ui/UINames.h"

void ReportGlobals(CReportWriter& out)
{
    const uint32_t rows = GetGlobalRowCount();
    uint32_t locals = 0;
    uint32_t reserved = 0;
    for (uint32_t i = 0; i < rows; ++i)
    {
        // A row of another kind adds to neither tally, so the two together can come to less than
        // the row count.
        locals += GetGlobalRow(i).kind == EGlobalKind::ProgramLocal ? 1u : 0u;
        reserved += GetGlobalRow(i).kind == EGlobalKind::Reserved ? 1u : 0u;
    }
    // The first and last names are read by index, so the list must hold at least one row: with
    // none, the unsigned rows - 1 would wrap round to 4294967295.
    out.Line("rows %u, built %u in order, first %s, last %s", rows, GetGlobalsBuiltCount(), GetGlobalRow(0).name,
             GetGlobalRow(rows - 1).name);
    out.Line("made by the program's entry %u, kept for later subsystems %u", locals, reserved);
    out.Line("constants: core %u, wide %u, system commands %u, actions %u, debug commands %u", CoreStrings.Count(),
             CoreUniStrings.Count(), SystemCommandNames.Count(), ActionCommandNames.Count(), DebugCommandNames.Count());
    out.Line("UI names: events %u, control tags %u, skin colours %u, styles %u, sounds %u, glyph markers %u",
             UIEventNames.Count(), ControlTypeTags.Count(), SkinColourNames.Count(), SkinStyleNames.Count(),
             SkinSoundNames.Count(), GlyphMarkers.Count());
    out.Line("2D animation names: text markers %u, properties %u, values %u, file names %u, events %u",
             AnimatixTextMarkers.Count(), AnimatixPropertyNames.Count(), AnimatixValueWords.Count(),
             AnimatixFileNames.Count(), AnimatixEventNames.Count());
    // Five small groups are added into the one "others" figure, so a change there does not tell
    // which of them grew.
    out.Line("front end names: pages %u, key placeholders %u, others %u; remote console %u",
             MenuPageNames.Count(), KeyPlaceholders.Count(),
             FrontEndNames.Count() + MenuCaptionPadding.Count() + UserServiceEventNames.Count() +
                 UnknownUserText.Count() + ProfileSignedOutNames.Count(),
             RemoteConsoleNames.Count());
    // The paths figure is the sum of two groups. The arguments must stay in the order of the nine
    // figures in the text, since nothing but their position ties them together.
    out.Line("renderer names: line %u, 2D animation %u, light %u, targets %u, paths %u; sound groups %u; material "
             "keywords %u; shader parameters %u, one-value %u",
             LineRendererNames.Count(), AnimatixRendererNames.Count(), LightRendererNames.Count(),
             RenderTargetNames.Count(), ShaderCachePaths.Count() + InitialShotPaths.Count(), SoundGroupNames.Count(),
             MaterialKeywords.Count(), kObjectShaderParamCount, SingleValueParamNames.Count());
    // Both groups must be built for the first wording; with only one of them built the line still
    // gives both counts but says "not built".
    out.Line("save system names: leaderboards %u, statistics %u, %s", LeaderboardNames.Count(), StatisticNames.Count(),
             LeaderboardNames.IsBuilt() && StatisticNames.IsBuilt() ? "built by the list" : "not built");
    uint32_t symbols = 0;
    // The length is found by following next to the null that ends the list; an empty list leaves
    // it at 0.
    for (const SScriptSymbolRecord* record = GetScriptSymbolListHead(); record; record = record->next)
        ++symbols;
    const SScriptSymbolRecord* head = GetScriptSymbolListHead();
    // An empty list has a null head, so the name is read only when there is one.
    out.Line("script symbols linked %u, head %s", symbols, head ? head->name : "none");
    out.Line("console variables %u, commands %u", CVarDefinitionCount, CCommands::Global().Count());
}
