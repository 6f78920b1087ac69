#include "program/ScriptApiReport.h"

#include "program/ProgramReport.h"

void ReportScriptApi(const CScriptApi& api, CReportWriter& out)
{
    const SScriptApiCounts& counts = api.GetCounts();
    out.Line("api: classes %u, names %u, variables %u, constructors %u", counts.classes, counts.names,
             counts.variables, counts.constructors);
    out.Line("api: placeholders left %u, placeholder calls %llu", counts.placeholders,
             static_cast<unsigned long long>(api.GetPlaceholderCalls()));
}
