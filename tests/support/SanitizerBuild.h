// Whether this unit is compiled for a sanitizer run. GCC names the
// sanitizers by its own macros; Clang defines none of them and answers
// __has_feature instead, so a test that asks only one of the two runs its
// sanitizer-hostile cases under the other compiler's sanitizer. No include
// guard: the definitions repeat identically, and every unit of a unity batch
// that includes it gets them.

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
