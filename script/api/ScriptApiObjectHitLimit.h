#pragma once

// The most map objects one radius query of the natives reports (an
// explosion's or an effect's); the objects past it are dropped.

#include <cstddef>

namespace ScriptApiNatives
{
inline constexpr size_t kMaxObjectHits = 256;
} // namespace ScriptApiNatives
