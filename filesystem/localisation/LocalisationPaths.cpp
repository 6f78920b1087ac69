/*
 * Expands the path list into texts, in the same order as the enumerators the header makes from it.
 */
#include "filesystem/localisation/LocalisationPaths.h"

namespace
{
constexpr const char* kTexts[] = {
#define CORV_LOCALISATION_PATH(id, text) text,
#include "filesystem/localisation/LocalisationPathsList.inc"
#undef CORV_LOCALISATION_PATH
};
}  // namespace

constinit TConstantGroup<ELocalisationPath, String, char> LocalisationPaths(kTexts);
