#pragma once
// The application object's resource service over the resource subsystem:
// start-up loads the shader and material caches and starts the resource set
// over a fresh texture index, each frame updates the textures that ask for
// it, and shutdown saves the shader cache and stops the resource set. A
// missing cache file is an empty cache (a fresh install has none). Main
// thread.

#include "app/SystemServices.h"

class CResourceSystem;

class CResourceSystemService : public IResourceService
{
public:
    // resources: not owned, must outlive the service.
    explicit CResourceSystemService(CResourceSystem& resources) : m_resources(resources) {}

    void LoadShaderCache() override;
    void SaveShaderCache() override;
    void LoadMaterialCache() override;
    void SaveMaterialCache() override;
    // Builds the texture-name index, then starts the resource set over it.
    void StartResourceSet() override;
    void ShutdownResourceSet() override;
    void UpdateTextures(float gameTime) override;

private:
    CResourceSystem& m_resources;
};
