#pragma once
// The script API's lines of the shutdown report.

#include "script/api/ScriptApi.h"

class CReportWriter;

// "api: classes C, names N, variables V, constructors K", "api: placeholders
// left P, placeholder calls Q".
void ReportScriptApi(const CScriptApi& api, CReportWriter& out);
