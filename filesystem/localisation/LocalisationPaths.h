#pragma once

// LocalisationPaths: the three path constants of the localisation files, the
// unicode folder "data\localisation_unicode\", the old folder
// "data\localisation\" and the extension ".uni". Built by the program's
// start-up list after the localisation table (globals/), released by it at
// exit (see core/ConstantGroup.h).

#include "core/ConstantGroup.h"
#include "core/String.h"

#include <cstdint>

enum class ELocalisationPath : uint16_t
{
#define CORV_LOCALISATION_PATH(id, text) id,
#include "filesystem/localisation/LocalisationPathsList.inc"
#undef CORV_LOCALISATION_PATH
    Count
};

extern TConstantGroup<ELocalisationPath, String, char> LocalisationPaths;
