#include "app/ProgramErrorSystem.h"

#include "app/ErrorSystem.h"
#include "core/StaticSlots.h"

namespace
{
// Static storage: the object carries its crash-report buffers, which must
// exist without allocating once a crash happens.
constinit TStaticSlots<CErrorSystem, 1> s_errorSystem;
}  // namespace

void BuildProgramErrorSystem()
{
    if (s_errorSystem.IsBuilt())
        return;
    s_errorSystem.BuildDefault();
    CErrorSystem& errors = s_errorSystem.Get(0);
    g_ErrorSystem = &errors;
    errors.Init();
}

void ReleaseProgramErrorSystem()
{
    if (!s_errorSystem.IsBuilt())
        return;
    s_errorSystem.Get(0).Shutdown();
    if (g_ErrorSystem == &s_errorSystem.Get(0))
        g_ErrorSystem = nullptr;
    s_errorSystem.Release();
}

CErrorSystem* GetProgramErrorSystem() { return s_errorSystem.IsBuilt() ? &s_errorSystem.Get(0) : nullptr; }
