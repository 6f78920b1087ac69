#pragma once
// A key's value in a read key-value map as text, "<missing>" for a key the
// map lacks, so that a comparison shows an absent key apart from an empty
// value.

#include "filesystem/KeyValueText.h"

#include <string>

namespace filesystem_test
{
inline std::string ValueOf(const KeyValueMap& map, const char* key)
{
    const auto* pair = map.Find(String(key));
    return pair ? pair->value.GetText() : "<missing>";
}
} // namespace filesystem_test
