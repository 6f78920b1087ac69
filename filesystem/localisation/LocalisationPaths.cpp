#include "filesystem/localisation/LocalisationPaths.h"

#include "core/ConstantGroup.h"

#include <iterator>

namespace
{
constexpr const char* kTexts[] = {
#define CORV_LOCALISATION_PATH(id, text) text,
#include "filesystem/localisation/LocalisationPathsList.inc"
#undef CORV_LOCALISATION_PATH
};
static_assert(std::size(kTexts) == kLocalisationPathCount);

constinit TConstantGroup<String, char, kLocalisationPathCount> s_paths(kTexts);
}  // namespace

const String& GetLocalisationPath(ELocalisationPath id) { return s_paths.Get(uint32_t(id)); }
const char* GetLocalisationPathText(ELocalisationPath id) { return kTexts[uint32_t(id)]; }
void BuildLocalisationPaths() { s_paths.Build(); }
void ReleaseLocalisationPaths() { s_paths.Release(); }
