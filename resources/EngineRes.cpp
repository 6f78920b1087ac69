/*
 * Counts references to a resource and passes the first and last of them on to its dependencies.
 * AddRef and Release change the count and walk or empty the dependency list inside one
 * CTransitionScope, so threads sharing the lock see each transition as a single step. Once a
 * release has emptied the list, a later AddRef(true) has nothing to restore until AddDependency
 * fills it again.
 */
#include "resources/EngineRes.h"

#include "core/Mutex.h"

CEngineRes::CEngineRes(const CPath& path) : m_path(path)
{
    m_refCount.exchange(0);
}

CEngineRes::~CEngineRes() = default;

CEngineRes::CTransitionScope::CTransitionScope(const CEngineRes& res) : m_lock(res.m_transitionLock)
{
    if (m_lock)
        m_lock->Lock();
}

CEngineRes::CTransitionScope::~CTransitionScope()
{
    if (m_lock)
        m_lock->Unlock();
}

uint32_t CEngineRes::AddRef(bool restoreDependencies)
{
    CTransitionScope scope(*this);
    const int32_t count = ++m_refCount;
    if (count == 1 && restoreDependencies)
    {
        for (CEngineRes* dependency : m_dependencies)
            dependency->AddRef(true);
    }
    return uint32_t(count);
}

uint32_t CEngineRes::Release()
{
    CTransitionScope scope(*this);
    const int32_t count = --m_refCount;
    if (count == 0)
    {
        // Detach first: a dependency's release may reach code that looks at
        // this list.
        TDynArray<CEngineRes*> dependencies;
        std::swap(dependencies, m_dependencies);
        ReleaseResourceList(dependencies);
    }
    return uint32_t(count);
}

bool CEngineRes::Reload()
{
    if (!IsOutdated())
        return false;
    Unload();
    return Load();
}

void CEngineRes::FillBaseInfo(SResourceInfo& info) const
{
    info.name = m_path.ToString();
    info.refCount = uint32_t(m_refCount.load());
    info.memoryUsage = m_memoryUsage;
    info.dependencyCount = m_dependencies.Count();
    info.memoryEstimate = 0;
}

void CEngineRes::GetInfo(SResourceInfo& info)
{
    FillBaseInfo(info);
}

void CEngineRes::AddDependency(CEngineRes* dependency)
{
    if (dependency)
        m_dependencies.PushBack(dependency);
}

bool CEngineRes::RemoveScriptHandle()
{
    // A failed exchange reloads held with the current count and the loop tests it again. When two
    // threads give back the last handle at once, one gets true and the other sees 0 and returns
    // false.
    int32_t held = m_scriptHandles.load();
    while (held > 0)
        if (m_scriptHandles.compare_exchange_weak(held, held - 1))
            return true;
    return false;
}

void ReleaseResourceList(TDynArray<CEngineRes*>& list)
{
    for (CEngineRes* resource : list)
        resource->Release();
    list.Clear();
}
