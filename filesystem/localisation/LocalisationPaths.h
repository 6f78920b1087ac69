#pragma once

// The three path constants of the localisation files: the unicode folder
// "data\localisation_unicode\", the old folder "data\localisation\" and the
// extension ".uni". Built by the program's start-up list after the
// localisation table (globals/), released by it at exit.

#include "core/String.h"

#include <cstdint>

enum class ELocalisationPath : uint16_t
{
#define CORV_LOCALISATION_PATH(id, text) id,
#include "filesystem/localisation/LocalisationPathsList.inc"
#undef CORV_LOCALISATION_PATH
    Count
};

constexpr uint32_t kLocalisationPathCount = uint32_t(ELocalisationPath::Count);

// The member; only while the group is built.
const String& GetLocalisationPath(ELocalisationPath id);
const char* GetLocalisationPathText(ELocalisationPath id);

void BuildLocalisationPaths();
void ReleaseLocalisationPaths();
