#pragma once
// The script functions of the classes "CPhysicsSystemController" and
// "CBreakInfo": one table each, in the scripts' names, with the number of
// arguments each takes. The script binding registers the classes from
// these tables, and the tests hold them to the controller's operations.

#include <cstddef>
#include <cstdint>

struct SControllerScriptFunction
{
    const char* name;
    uint8_t arguments;
};

extern const SControllerScriptFunction kPhysicsSystemControllerFunctions[];
extern const size_t kPhysicsSystemControllerFunctionCount;
extern const SControllerScriptFunction kBreakInfoFunctions[];
extern const size_t kBreakInfoFunctionCount;
