/*
 * Keeps one process-wide counter and one name per drawing operation, both indexed by the enum
 * value and both guarded against values outside the list.
 */
#include "render/draw/LineOperations.h"

#include <atomic>

namespace
{
std::atomic<uint64_t> g_counts[kLineOperationCount];

const char* const kNames[] = {
#define CORV_LINE_OPERATION_NAME(name) #name,
    CORV_LINE_OPERATIONS(CORV_LINE_OPERATION_NAME)
#undef CORV_LINE_OPERATION_NAME
};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == kLineOperationCount);
} // namespace

const char* GetLineOperationName(ELineOperation operation)
{
    return uint32_t(operation) < kLineOperationCount ? kNames[uint32_t(operation)] : "";
}

void CountLineOperation(ELineOperation operation)
{
    // Count itself and anything above it are ignored, as they would index past the table. Relaxed
    // order still loses no increments.
    if (uint32_t(operation) < kLineOperationCount)
        g_counts[uint32_t(operation)].fetch_add(1, std::memory_order_relaxed);
}

uint64_t GetLineOperationCount(ELineOperation operation)
{
    return uint32_t(operation) < kLineOperationCount ? g_counts[uint32_t(operation)].load(std::memory_order_relaxed)
                                                     : 0;
}
