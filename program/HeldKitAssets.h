#pragma once
// Kit assets (".hkt" as CHavokRes) held for a level: one reference each,
// taken from a manager by path and given back together when the next level
// loads. Main thread.

#include <vector>

class CHavokRes;
class CHavokResManager;

class CHeldKitAssets
{
public:
    // manager: not owned, must outlive this object.
    explicit CHeldKitAssets(CHavokResManager& manager) : m_manager(manager) {}
    ~CHeldKitAssets() { ReleaseAll(); }
    CHeldKitAssets(const CHeldKitAssets&) = delete;
    CHeldKitAssets& operator=(const CHeldKitAssets&) = delete;

    // Takes a reference to the asset of path (engine path without ".hkt");
    // false when it does not load.
    bool Take(const char* path);
    void ReleaseAll();
    const std::vector<CHavokRes*>& Get() const { return m_assets; }

private:
    CHavokResManager& m_manager;
    std::vector<CHavokRes*> m_assets;
};
