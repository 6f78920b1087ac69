// The binding table made into rows: each row's binder is the template
// instance of its class, kind, signature, marks and target, which checks
// the target's C++ type against the signature while compiling.

#include "script/api/ScriptApi.h"
#include "script/api/ScriptApiClasses.h"
#include "script/api/ScriptApiDispatch.h"
#include "script/api/ScriptApiNatives.h"

namespace
{
using namespace ScriptApiTargets;
using namespace ScriptApiNatives;
}

const SScriptApiRow kScriptApiRows[] = {
#define CORV_SCRIPT_API_ROW(Class, Name, Kind, Result, Params, Target, Marks)                                  \
    {#Class,                                                                                                   \
     Name,                                                                                                     \
     EScriptApiKind::Kind,                                                                                     \
     Target::kind,                                                                                             \
     Marks,                                                                                                    \
     &ScriptApiRowBinder<API_CLASS(Class), EScriptApiKind::Kind, Result Params, Marks, Target>::Bind},
#include "script/api/ScriptApiTable.inc"
#undef CORV_SCRIPT_API_ROW
};
const size_t kScriptApiRowCount = sizeof(kScriptApiRows) / sizeof(kScriptApiRows[0]);

// The table's size: 1,740 function names, 39 variables and 11 bound or
// registered constructors.
static_assert(sizeof(kScriptApiRows) / sizeof(kScriptApiRows[0]) == 1740 + 39 + 11, "one row per binding");
