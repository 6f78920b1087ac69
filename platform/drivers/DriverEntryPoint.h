#pragma once

// The one way a driver library loaded at run time (dlopen) gives up its
// entry points: looked up by name into the caller's typed pointer, which is
// left null when the library lacks it, so that each loader judges for
// itself which entries it cannot do without. Internal to platform/drivers.

#include <dlfcn.h>

template <typename Fn>
void ResolveDriverEntryPoint(void* handle, const char* name, Fn& entry)
{
    entry = reinterpret_cast<Fn>(dlsym(handle, name));
}
