/*
 * Brings the physics kit up and down, and supplies the allocator and error handler it runs on.
 * Init starts the memory system, then the base system, then installs the handler and picks the
 * step mode; Quit stops the systems in reverse order. The memory router pointer doubles as the
 * running flag, so InstallThread has an effect only between the two.
 */
#include "physics/PhysicsKit.h"

#include "core/Memory.h"
#include "core/QNSys.h"

#include <algorithm>

namespace
{
// The kit's base system reports nothing.
void SilentReport(const char*, void*) {}
} // namespace

// ---- Allocator, error handler

void* CPhysicsMemoryAllocator::BlockAlloc(size_t size) { return MemAllocTagged(size, MEMTAG_HAVOK); }

void CPhysicsMemoryAllocator::BlockFree(void* block, size_t) { MemFree(block); }

const std::vector<uint32_t>& CPhysicsErrorHandler::GetSilencedMessageIds()
{
    // Messages of the original kit the game silenced; our kit raises none
    // of these ids, so silencing them changes nothing, but the list stays
    // data should a kit raise them.
    static const std::vector<uint32_t> ids = {0x34DF5494, 0xAD345A23, 0x6E8D163B, 0x7DD65995,
                                              0x11FCE585, 0xAF55ADDE, 0x2FF8C16F, 0x345BA334,
                                              0x267BC474, 0x2FF8C16D, 0xF034546F, 0x71C72FE7};
    return ids;
}

CPhysicsErrorHandler::CPhysicsErrorHandler()
{
    for (uint32_t id : GetSilencedMessageIds())
        m_disabled.Insert(id);
}

bool CPhysicsErrorHandler::Message(int32_t level, uint32_t id, const char*, const char*, int)
{
    // Only the exact error level can return true; other levels return false whatever the id.
    return level == kit::MESSAGE_ERROR && IsEnabled(id);
}

void CPhysicsErrorHandler::SetEnabled(uint32_t id, bool enabled)
{
    if (enabled)
        m_disabled.Remove(id);
    else
        m_disabled.Insert(id);
}

// The set holds the exceptions, so an id nobody has mentioned is enabled.
bool CPhysicsErrorHandler::IsEnabled(uint32_t id) { return !m_disabled.Contains(id); }

// This also enables the ids silenced at construction.
void CPhysicsErrorHandler::EnableAll() { m_disabled.Clear(); }

// ---- Kit

CPhysicsKit::CPhysicsKit(ProcessorCounter counter) : m_counter(counter != nullptr ? counter : &QNSys::GetLogicalProcessorCount)
{
}

CPhysicsKit::~CPhysicsKit()
{
    if (IsRunning())
        Quit();
}

// 3 processors give 0 workers, 4 give 2, 8 give 6, and 16 give 11 because 14 is capped. The test
// for 4 also keeps the unsigned subtraction from wrapping.
uint32_t CPhysicsKit::WorkerCountFor(uint32_t processors) { return processors >= 4 ? std::min(processors - 2, 11u) : 0; }

bool CPhysicsKit::Init()
{
    if (IsRunning())
        return false;
    m_memoryRouter = kit::MemorySystem::Init(m_allocator);
    if (m_memoryRouter == nullptr)
        return false;
    m_routersInstalled.fetch_add(1);
    if (!kit::InitBase(m_memoryRouter, &SilentReport, nullptr))
    {
        // The memory system is already up, so it is taken down again; clearing the pointer makes
        // IsRunning false and lets Init be tried again.
        kit::MemorySystem::Quit();
        m_memoryRouter = nullptr;
        return false;
    }
    m_errorHandler = new CPhysicsErrorHandler();
    kit::SetErrorHandler(m_errorHandler);
    m_workerCount = WorkerCountFor(m_counter());
    m_multithreaded = m_workerCount > 0;
    RegisterCommands();
    return true;
}

bool CPhysicsKit::Quit()
{
    if (!IsRunning())
        return false;
    // The pool and queue exist only as the step mode: nothing to stop.
    const bool baseStopped = kit::QuitBase();
    // Both stops run before their results are combined, so a failed base stop does not skip the
    // memory system.
    const bool memoryStopped = kit::MemorySystem::Quit();
    m_memoryRouter = nullptr;
    // The kit was given this pointer, so the handler is deleted only after both systems have
    // stopped.
    delete m_errorHandler;
    m_errorHandler = nullptr;
    return baseStopped && memoryStopped;
}

void CPhysicsKit::InstallThread(const char* name)
{
    if (!IsRunning())
        return;
    kit::MemorySystem::InstallRouter(name);
    m_routersInstalled.fetch_add(1);
}

void CPhysicsKit::RemoveThread() { kit::MemorySystem::RemoveRouter(); }

std::vector<std::string> CPhysicsKit::GetThreadNames() const { return kit::MemorySystem::GetRouterNames(); }
