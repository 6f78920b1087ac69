#pragma once
// The kit's base: reference-counted objects, the error handler singleton and
// the start and stop of the kit's base system.
//
// Every kit object (shape, body, constraint, filter, world) starts with one
// reference, its creator's; each holder takes one more (AddReference) and
// gives it back (RemoveReference), and the object is deleted when the last
// goes. Counts change atomically, so holders on different threads may take
// and drop references; the object itself is not made thread-safe by that.
// Kit objects are allocated through the kit's allocation hooks (Memory.h),
// so they count in its statistics beside the back-end's blocks.
//
// Messages: the kit raises a numbered message where a caller misuses it
// (adding a body twice, removing one it does not hold ...). The installed
// ErrorHandler decides what a message does; without one, messages are
// dropped. Levels: 0 report, 1 warning, 2 assert, 3 error.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kit
{

class MemoryRouter;

class ReferencedObject
{
public:
    ReferencedObject() = default;
    ReferencedObject(const ReferencedObject&) = delete;
    ReferencedObject& operator=(const ReferencedObject&) = delete;

    void AddReference() const { m_references.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the object when this was the last reference.
    void RemoveReference() const;
    int32_t GetReferenceCount() const { return m_references.load(std::memory_order_relaxed); }

    static void* operator new(size_t size);
    static void operator delete(void* block);

protected:
    virtual ~ReferencedObject() = default;

private:
    mutable std::atomic<int32_t> m_references{1};
};

enum MessageLevel : int32_t
{
    MESSAGE_REPORT = 0,
    MESSAGE_WARNING = 1,
    MESSAGE_ASSERT = 2,
    MESSAGE_ERROR = 3,
};

// The kit's own message ids.
enum MessageId : uint32_t
{
    MSG_BODY_ALREADY_IN_WORLD = 0x6B690001,
    MSG_BODY_NOT_IN_WORLD = 0x6B690002,
    MSG_CONSTRAINT_ALREADY_IN_WORLD = 0x6B690003,
    MSG_CONSTRAINT_BODY_NOT_IN_WORLD = 0x6B690004,
    MSG_BODY_NOT_DYNAMIC = 0x6B690005,
    MSG_MEMORY_LEAKED = 0x6B690006,
};

// The kit's error singleton (installed with SetErrorHandler).
class ErrorHandler
{
public:
    virtual ~ErrorHandler() = default;
    // A message; answers whether the caller should break into a debugger.
    virtual bool Message(int32_t level, uint32_t id, const char* text, const char* file, int line) = 0;
    virtual void SetEnabled(uint32_t id, bool enabled) = 0;
    virtual bool IsEnabled(uint32_t id) = 0;
    virtual void SetMinimumLevel(int32_t level) = 0;
    virtual int32_t GetMinimumLevel() = 0;
    virtual void EnableAll() = 0;
    virtual void SectionBegin(uint32_t id, const char* name) = 0;
    virtual void SectionEnd() = 0;
};

// Installs the process-wide handler (null: none); returns the one replaced.
// Not owned. Set while no other thread uses the kit.
ErrorHandler* SetErrorHandler(ErrorHandler* handler);
ErrorHandler* GetErrorHandler();
// Hands a message to the installed handler; false without one.
bool RaiseMessage(int32_t level, uint32_t id, const char* text, const char* file = "", int line = 0);

// Receives the base system's own reports (start-up problems); may be null.
using ErrorReportFunction = void (*)(const char* text, void* context);

// Starts the base system on the main thread's router (from
// MemorySystem::Init). False when the router is null or the base already
// runs. Without a handler installed afterwards, messages are dropped.
bool InitBase(MemoryRouter* router, ErrorReportFunction report, void* context);
// Stops it; false when it does not run.
bool QuitBase();
bool IsBaseRunning();

} // namespace kit
