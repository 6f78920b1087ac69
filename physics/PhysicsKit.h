#pragma once
// CPhysicsKit: the start and stop of the physics kit. Init (the first step
// of the application's start-up, before the job workers) builds the kit's
// memory system over the engine allocator ("havok" tag), starts its base
// system, installs the error handler and decides the step mode from the
// processor count; Quit (after the workers stopped and the world went)
// undoes it. Init also registers the physics debug commands.
//
// The worker rule: with 4 or more logical processors the kit counts
// min(count - 2, 11) workers and the world steps in multithreaded mode;
// with fewer, single-threaded. The back-end is single-threaded, so no kit
// worker starts: a multithreaded step runs on the calling thread (or, in
// loading state 3, in one job; physics/README.md has the rules).
//
// Per-thread routers: every engine thread that may touch the kit calls
// InstallThread with its name on entry and RemoveThread on exit.
//
// The program makes one object; tests make their own. Init, Quit and the
// commands run on the main thread; InstallThread/RemoveThread on the thread
// they name.

#include "core/AVLtree.h"
#include "platform/physics/Base.h"
#include "platform/physics/Memory.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CEntity;

// The kit's source of large blocks: the engine allocator under the
// "havok" memory tag. Failure is fatal (the engine allocator's rule).
class CPhysicsMemoryAllocator final : public kit::BlockAllocator
{
public:
    void* BlockAlloc(size_t size) override;
    void BlockFree(void* block, size_t size) override;
};

// The kit's error singleton: kit messages are never printed; an enabled
// error-level message asks for a debugger break. The ids silenced from the
// start are data (GetSilencedMessageIds).
class CPhysicsErrorHandler final : public kit::ErrorHandler
{
public:
    CPhysicsErrorHandler();
    bool Message(int32_t level, uint32_t id, const char* text, const char* file, int line) override;
    // On removes the id from the disabled set, off adds it.
    void SetEnabled(uint32_t id, bool enabled) override;
    bool IsEnabled(uint32_t id) override;
    void SetMinimumLevel(int32_t) override {}
    int32_t GetMinimumLevel() override { return 0; }
    void EnableAll() override;
    void SectionBegin(uint32_t, const char*) override {}
    void SectionEnd() override {}

    // The message ids silenced at construction.
    static const std::vector<uint32_t>& GetSilencedMessageIds();

private:
    TSet<uint32_t> m_disabled;
};

// The sink of the kit's memory statistics: accepts every byte and keeps
// none, so p_debug_memory shows nothing.
class CPhysicsStreamWriterToLog final : public kit::StreamWriter
{
public:
    bool IsOk() override { return true; }
    int Write(const void*, int length) override { return length; }
    void Flush() override {}
    bool Seek(int, int) override { return false; }
};

class CPhysicsKit
{
public:
    using ProcessorCounter = uint32_t (*)();

    // counter gives the logical processors the worker rule reads (the
    // scheduler's affinity set by default).
    explicit CPhysicsKit(ProcessorCounter counter = nullptr);
    // Quits a running kit.
    ~CPhysicsKit();
    CPhysicsKit(const CPhysicsKit&) = delete;
    CPhysicsKit& operator=(const CPhysicsKit&) = delete;

    // Starts the kit; false when its base system does not start (then no
    // error handler and single-threaded). The caller goes on either way.
    bool Init();
    // Stops it; false when it did not run or the memory system reports
    // blocks still held.
    bool Quit();
    bool IsRunning() const { return m_memoryRouter != nullptr; }

    bool IsMultithreaded() const { return m_multithreaded; }
    // Workers the rule gives for the counted processors (none start).
    uint32_t GetWorkerCount() const { return m_workerCount; }
    static uint32_t WorkerCountFor(uint32_t processors);

    // The calling thread's router under name, and its removal.
    void InstallThread(const char* name);
    void RemoveThread();
    // Names of the threads with a router installed now.
    std::vector<std::string> GetThreadNames() const;
    // Routers installed since construction (the main thread's included).
    uint32_t GetRoutersInstalled() const { return m_routersInstalled.load(); }

    CPhysicsErrorHandler* GetErrorHandler() const { return m_errorHandler; }

    // The three debug commands (Execute and Help), on the global registry.
    static void RegisterCommands();

private:
    ProcessorCounter m_counter;
    bool m_multithreaded = false;
    uint32_t m_workerCount = 0;
    CPhysicsMemoryAllocator m_allocator;
    kit::MemoryRouter* m_memoryRouter = nullptr;
    CPhysicsErrorHandler* m_errorHandler = nullptr;
    std::atomic<uint32_t> m_routersInstalled{0};
};

// The entity itself when its type flags hold both TYPE_MESH and
// TYPE_SKINNEDMESH; else null.
CEntity* AsSkinnedMesh(CEntity* entity);

// How p_debug_ragdoll enables the ragdoll of one skinned mesh: the scene
// entity kinds set it when they are made; until then the command finds the
// skinned meshes and enables nothing. Main thread.
using RagdollEnabler = void (*)(CEntity& skinnedMesh);
void SetRagdollEnabler(RagdollEnabler enabler);
