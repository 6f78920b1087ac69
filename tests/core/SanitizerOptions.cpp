// The out-of-memory tests ask for sizes no allocator can serve and check the
// engine's own report. AddressSanitizer and ThreadSanitizer stop the process
// at such a request unless they may hand back null as the C library does;
// with this default the engine's failure path runs under a sanitizer as in a
// normal build. Other findings are untouched, and ASAN_OPTIONS or
// TSAN_OPTIONS still override it.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORV_TEST_UNDER_ASAN 1
#endif
#if __has_feature(thread_sanitizer)
#define CORV_TEST_UNDER_TSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CORV_TEST_UNDER_ASAN 1
#endif
#if defined(__SANITIZE_THREAD__)
#define CORV_TEST_UNDER_TSAN 1
#endif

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

// The names are this file's own; the files compiled after it in the same
// unit do not see them.
#undef CORV_TEST_UNDER_ASAN
#undef CORV_TEST_UNDER_TSAN
