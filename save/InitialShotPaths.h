#pragma once

// The pictures a fresh save starts from: one list (identifier, text), built
// by the program's start-up list (globals/) and released at exit. Readers
// that run without the list build their own interned String of the same
// text (Of, GetText). See core/ConstantGroup.h.

#include "core/ConstantGroupList.h"
#include "core/String.h"

#include <cstdint>

#define CORV_INITIAL_SHOT_PATHS(X)                                        \
    X(FinalShot, "data\\initial_shots\\finalshot.png")                    \
    X(FinalShotSmall, "data\\initial_shots\\finalshot_small.png")

CORV_DECLARE_CONSTANT_GROUP(InitialShotPaths, EInitialShotPath, String, char, CORV_INITIAL_SHOT_PATHS)
