#pragma once

#include "core/DynArray.h"
#include "core/Mutex.h"
#include "resources/EngineRes.h"

#include <map>
#include <set>

// Listing interface shared by every manager.
class IQNResourceManager
{
public:
    virtual ~IQNResourceManager() = default;
    // Appends one record per cached path (a failed path reports the default).
    virtual void ListResources(TDynArray<SResourceInfo>& infos) = 0;
};

// The cache of one resource type: path -> resource, never evicting. A failed
// load is replaced by the default resource (created on the first failure)
// and the failed path is cached as a name of it; a manager without a default
// path returns null and tries again next time. Every method may be called
// from any thread (see EngineRes.h). Owns every resource it created.
template <class T>
class CResourceManager : public IQNResourceManager
{
public:
    // defaultText: the default resource's path ("" for none), lower-cased.
    explicit CResourceManager(const String& defaultText = String())
    {
        if (!defaultText.IsEmpty())
            m_defaultPath = CPath(defaultText);
    }
    ~CResourceManager() override { Clear(); }
    CResourceManager(const CResourceManager&) = delete;
    CResourceManager& operator=(const CResourceManager&) = delete;

    // The resource with one new reference owned by the caller, or null when
    // it failed and there is no default. A resource is registered before it
    // loads and takes its first reference, so a nested request for the same
    // path made by that loading (an animated texture naming itself among its
    // frames, or two naming each other) finds it and gets null without a
    // reference: the caller skips it.
    T* Get(const CPath& path)
    {
        CMutexLock lock(m_mutex);
        auto found = m_resources.find(path);
        if (found != m_resources.end())
        {
            if (m_loading.count(found->second) != 0)
                return nullptr;
            found->second->AddRef(true);
            return found->second;
        }
        T* resource = new T(path);
        resource->SetTransitionLock(&m_mutex);
        Created(*resource);
        m_resources.emplace(path, resource);
        m_loading.insert(resource);
        if (resource->Load())
        {
            resource->AddRef(false);
            m_loading.erase(resource);
            if (resource->NeedsUpdate())
                m_updateList.PushBack(resource);
            return resource;
        }
        m_loading.erase(resource);
        m_resources.erase(path);
        delete resource;
        if (!m_defaultResource)
        {
            if (m_defaultPath.IsEmpty())
                return nullptr;
            m_defaultResource = CreateDefault();
            if (!m_defaultResource)
                return nullptr;
        }
        m_defaultResource->AddRef(false);
        m_resources.emplace(path, m_defaultResource);
        return m_defaultResource;
    }

    T* GetByName(const String& name) { return Get(CPath(name)); }

    // The resource cached under path (the default for a failed path), or
    // null: never loads and takes no reference. The answer stays valid while
    // the manager lives; its count may change under the caller's feet.
    T* Find(const CPath& path) const
    {
        CMutexLock lock(m_mutex);
        auto found = m_resources.find(path);
        return found != m_resources.end() ? found->second : nullptr;
    }

    // The default, created (and kept, with no reference) when missing; null
    // when there is no default path or it fails to load.
    T* EnsureDefault()
    {
        CMutexLock lock(m_mutex);
        if (!m_defaultResource && !m_defaultPath.IsEmpty())
            m_defaultResource = CreateDefault();
        return m_defaultResource;
    }

    T* GetDefault() const
    {
        CMutexLock lock(m_mutex);
        return m_defaultResource;
    }
    const CPath& GetDefaultPath() const { return m_defaultPath; }

    void ListResources(TDynArray<SResourceInfo>& infos) override
    {
        CMutexLock lock(m_mutex);
        for (auto& [path, resource] : m_resources)
        {
            SResourceInfo info;
            resource->GetInfo(info);
            infos.PushBack(info);
        }
    }

    // Calls visit(resource) for every cached path in map order, under the
    // manager's lock (the device reset walks the shaders this way).
    template <class Visit>
    void ForEachResource(Visit visit)
    {
        CMutexLock lock(m_mutex);
        for (auto& [path, resource] : m_resources)
            visit(*resource);
    }
    template <class Visit>
    void ForEachResource(Visit visit) const
    {
        CMutexLock lock(m_mutex);
        for (const auto& [path, resource] : m_resources)
            visit(static_cast<const T&>(*resource));
    }

    // Calls Update(time) on every resource that needed updates when loaded.
    void UpdateAll(float totalTime)
    {
        CMutexLock lock(m_mutex);
        for (T* resource : m_updateList)
            resource->Update(totalTime);
    }
    uint32_t GetUpdateCount() const
    {
        CMutexLock lock(m_mutex);
        return m_updateList.Count();
    }
    uint32_t GetCount() const
    {
        CMutexLock lock(m_mutex);
        return uint32_t(m_resources.size());
    }

    // Unloads and deletes every resource and the default whatever their
    // counts, without ReleaseGPU. The manager is empty and usable afterwards.
    void Clear()
    {
        CMutexLock lock(m_mutex);
        for (auto& [path, resource] : m_resources)
        {
            if (resource != m_defaultResource)
            {
                resource->Unload();
                delete resource;
            }
        }
        if (m_defaultResource)
        {
            m_defaultResource->Unload();
            delete m_defaultResource;
        }
        m_resources.clear();
        m_updateList.Clear();
        m_defaultResource = nullptr;
    }

protected:
    // Called on every resource the manager makes, before its Load, under the
    // manager's lock: a manager whose resources need a service of its own
    // hands it over here.
    virtual void Created(T& /*resource*/) {}

private:
    T* CreateDefault()
    {
        T* resource = new T(m_defaultPath);
        resource->SetTransitionLock(&m_mutex);
        Created(*resource);
        if (resource->Load())
            return resource;
        delete resource;
        return nullptr;
    }

    mutable CMutex m_mutex;
    std::map<CPath, T*> m_resources;
    // Resources in their Load or first AddRef (on the thread holding m_mutex).
    std::set<const T*> m_loading;
    TDynArray<T*> m_updateList;
    T* m_defaultResource = nullptr;
    CPath m_defaultPath;
};
