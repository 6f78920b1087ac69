// The out-of-memory tests ask for sizes no allocator can serve and check the
// engine's own report. AddressSanitizer and ThreadSanitizer stop the process
// at such a request unless they may hand back null as the C library does;
// with this default the engine's failure path runs under a sanitizer as in a
// normal build. Other findings are untouched, and ASAN_OPTIONS or
// TSAN_OPTIONS still override it.

#include "support/SanitizerBuild.h"

#ifdef CORV_TEST_UNDER_ASAN
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

#ifdef CORV_TEST_UNDER_TSAN
extern "C" const char* __tsan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif
