#pragma once

// Private to the platform layer: engine paths in their Linux form.

#include <cstdint>
#include <string>

struct stat;

namespace QNSys::detail
{

// "\" turned into "/"; where the path does not exist as given, each component
// is matched without regard to case against its folder's entries. The first
// component that matches nothing, and everything after it, stay as written.
std::string LinuxPath(const char* path);

// 100-nanosecond intervals since 1601-01-01 UTC; 0 before that date.
uint64_t ToFileTime(int64_t seconds, int64_t nanoseconds);

}  // namespace QNSys::detail
