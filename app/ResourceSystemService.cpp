/*
 * Passes each call straight to the matching member of the resource system and keeps no state of
 * its own beyond that reference.
 */
#include "app/ResourceSystemService.h"

#include "resources/ResourceSystem.h"

void CResourceSystemService::LoadShaderCache()
{
    m_resources.shaderCache.Load();
}

void CResourceSystemService::SaveShaderCache()
{
    m_resources.shaderCache.Save();
}

void CResourceSystemService::LoadMaterialCache()
{
    m_resources.materialCache.Load();
}

void CResourceSystemService::SaveMaterialCache()
{
    m_resources.materialCache.Save();
}

void CResourceSystemService::StartResourceSet()
{
    // Must come first: the set started on the next line works over this index.
    m_resources.BuildTextureIndex();
    m_resources.StartResourceSet();
}

void CResourceSystemService::ShutdownResourceSet()
{
    m_resources.resourceSet.Shutdown();
}

void CResourceSystemService::UpdateTextures(float gameTime)
{
    m_resources.textures.UpdateAll(gameTime);
}
