/*
 * Each successful take adds one entry, even for a path already held, and each entry is released
 * once.
 */
#include "program/HeldKitAssets.h"

#include "physics/HavokRes.h"

bool CHeldKitAssets::Take(const char* path)
{
    CHavokRes* asset = m_manager.Get(CPath(path));
    if (asset == nullptr)
        return false;
    m_assets.push_back(asset);
    return true;
}

void CHeldKitAssets::ReleaseAll()
{
    for (CHavokRes* asset : m_assets)
        asset->Release();
    // Emptied so that the destructor's later call does not release the same entries again.
    m_assets.clear();
}
