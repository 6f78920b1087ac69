/*
 * Holds the result strings in constant-initialized storage, so no constructor runs before
 * BuildNameSearchResults creates the slots.
 */
#include "console/NameSearchResults.h"

#include "core/StaticSlots.h"

namespace
{
constinit TStaticSlots<String, kNameSearchResultCount> s_results;
}

String& GetNameSearchResult(uint32_t index) { return s_results.Get(index); }
void BuildNameSearchResults() { s_results.BuildDefault(); }
void ReleaseNameSearchResults() { s_results.Release(); }
