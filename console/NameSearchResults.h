#pragma once

// NameSearchResults: the one table of 1024 String slots into which the
// console's name searches write the names they find (returning the count).
// Fewer than 1024 console variables exist, so a search never fills it.
// Built by the program's start-up list after the command registry, every
// slot the empty string, and released by it at exit (globals/).

#include "core/String.h"

#include <cstdint>

constexpr uint32_t kNameSearchResultCount = 1024;

// Slot index (below kNameSearchResultCount); only while built.
String& GetNameSearchResult(uint32_t index);

void BuildNameSearchResults();
void ReleaseNameSearchResults();
