#include "program/ResourceSystemService.h"

#include "program/ProgramReport.h"
#include "resources/ResourceSystem.h"

CResourceSystemService::CResourceSystemService(CResourceSystem& resources) : m_resources(resources)
{
    m_resources.resourceSet.SetFonts(&m_fontManager);
    // Fonts go before the textures their pages hold.
    m_resources.resourceSet.AddManagerClearStep([this] {
        m_fontManager.ClearFonts();
        m_fontResources.Clear();
    });
}

CResourceSystemService::~CResourceSystemService()
{
    // The shaders and pictures are the resource system's to clear; only the
    // fonts are this service's.
    m_resources.resourceSet.SetFonts(nullptr);
    m_fontManager.ClearFonts();
    m_fontResources.Clear();
}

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

void CResourceSystemService::InitFonts()
{
    m_fontManager.Init(&m_resources.shaders);
}

void CResourceSystemService::ClearFonts()
{
    m_fontManager.ClearFonts();
}

void CResourceSystemService::ShutdownFonts()
{
    m_fontManager.Shutdown();
}

void CResourceSystemService::StartResourceSet()
{
    m_resources.BuildTextureIndex();
    m_resources.StartResourceSet();
}

void CResourceSystemService::ReloadFonts()
{
    m_resources.resourceSet.ReloadFonts();
}

void CResourceSystemService::ShutdownResourceSet()
{
    m_resources.resourceSet.Shutdown();
}

void CResourceSystemService::UpdateTextures(float gameTime)
{
    m_resources.textures.UpdateAll(gameTime);
}

void CResourceSystemService::Report(CReportWriter& out) const
{
    out.Line("shader cache entries %u, material cache entries %u", m_resources.shaderCache.ListShaders().Count(),
             m_resources.materialCache.GetCount());
    out.Line("textures %u, shaders %u, materials %u, fonts %u", m_resources.textures.GetCount(),
             m_resources.shaders.GetCount(), m_resources.materials.GetCount(), m_fontResources.GetCount());
}
