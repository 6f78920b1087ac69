/*
 * Holds the process-wide error handler and running flag as atomics, and ends reference-counted
 * objects; QuitBase also drops the handler, so a restart needs it installed again.
 */
#include "platform/physics/Base.h"

#include "platform/physics/Memory.h"

namespace kit
{
namespace
{
std::atomic<ErrorHandler*> s_handler{nullptr};
std::atomic<bool> s_baseRunning{false};
} // namespace

void ReferencedObject::RemoveReference() const
{
    // fetch_sub returns the count before the drop, so 1 means the last reference; acq_rel makes
    // other holders' earlier writes visible before the delete.
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

ErrorHandler* SetErrorHandler(ErrorHandler* handler) { return s_handler.exchange(handler); }

ErrorHandler* GetErrorHandler() { return s_handler.load(); }

bool RaiseMessage(int32_t level, uint32_t id, const char* text, const char* file, int line)
{
    // Loaded once, so the null test and the call use the same pointer.
    ErrorHandler* handler = s_handler.load();
    return handler != nullptr && handler->Message(level, id, text, file, line);
}

bool InitBase(MemoryRouter* router, ErrorReportFunction report, void* context)
{
    if (router == nullptr || s_baseRunning.load())
    {
        if (report != nullptr)
            report(router == nullptr ? "kit base: no memory router" : "kit base: already running", context);
        return false;
    }
    EnsureAllocationHooks();
    s_baseRunning.store(true);
    return true;
}

bool QuitBase()
{
    if (!s_baseRunning.exchange(false))
        return false;
    s_handler.store(nullptr);
    return true;
}

bool IsBaseRunning() { return s_baseRunning.load(); }

} // namespace kit
