#pragma once
// Start records of the engine's threads: one fixed entry per thread kind.
// Every thread the engine starts itself is started with its kind's entry; the
// main thread applies entry ETC_MAIN to itself at start-up.

#include "core/SThreadConfig.h"

#include <cstdint>

// Thread kind, its ideal processor (none: -1) and its priority level.
#define CORV_THREAD_CONFIGS(X)       \
    X(ETC_MAIN, -1, 2)               \
    X(ETC_JOB_WORKER, -1, 2)         \
    X(ETC_ASYNC_IO, -1, 2)           \
    X(ETC_ASYNC_PACKAGES, -1, 2)     \
    X(ETC_LOADING, -1, 2)            \
    X(ETC_INIT, -1, 2)               \
    X(ETC_SAVING, -1, 2)             \
    X(ETC_VIDEO_DECOMPRESS, -1, 3)

enum EThreadConfig : int32_t
{
#define CORV_THREAD_CONFIG_ENUM(id, processor, level) id,
    CORV_THREAD_CONFIGS(CORV_THREAD_CONFIG_ENUM)
#undef CORV_THREAD_CONFIG_ENUM
    ETC_COUNT
};

inline constexpr SThreadConfig g_ThreadConfigs[] = {
#define CORV_THREAD_CONFIG_ENTRY(id, processor, level) SThreadConfig{processor, level},
    CORV_THREAD_CONFIGS(CORV_THREAD_CONFIG_ENTRY)
#undef CORV_THREAD_CONFIG_ENTRY
};
static_assert(sizeof(g_ThreadConfigs) / sizeof(g_ThreadConfigs[0]) == ETC_COUNT && ETC_COUNT == 8,
              "one start record per engine thread kind");
