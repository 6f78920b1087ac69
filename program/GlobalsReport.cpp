#include "program/GlobalsReport.h"

#include "console/CCommands.h"
#include "console/CommandNames.h"
#include "console/definitions/CVarDefinitions.h"
#include "core/CoreStrings.h"
#include "globals/Globals.h"
#include "program/ProgramReport.h"
#include "script/ScriptSymbolRecords.h"

void ReportGlobals(CReportWriter& out)
{
    const uint32_t rows = GetGlobalRowCount();
    uint32_t locals = 0;
    uint32_t reserved = 0;
    for (uint32_t i = 0; i < rows; ++i)
    {
        locals += GetGlobalRow(i).kind == EGlobalKind::ProgramLocal ? 1u : 0u;
        reserved += GetGlobalRow(i).kind == EGlobalKind::Reserved ? 1u : 0u;
    }
    out.Line("rows %u, built %u in order, first %s, last %s", rows, GetGlobalsBuiltCount(), GetGlobalRow(0).name,
             GetGlobalRow(rows - 1).name);
    out.Line("made by the program's entry %u, kept for later subsystems %u", locals, reserved);
    out.Line("constants: core %u, wide %u, system commands %u, actions %u, debug commands %u", CoreStrings.Count(),
             CoreUniStrings.Count(), SystemCommandNames.Count(), ActionCommandNames.Count(), DebugCommandNames.Count());
    uint32_t symbols = 0;
    for (const SScriptSymbolRecord* record = GetScriptSymbolListHead(); record; record = record->next)
        ++symbols;
    const SScriptSymbolRecord* head = GetScriptSymbolListHead();
    out.Line("script symbols linked %u, head %s", symbols, head ? head->name : "none");
    out.Line("console variables %u, commands %u", CVarDefinitionCount, CCommands::Global().Count());
}
