#pragma once
// CResourceDecalTextures: the decals' textures from the installed resource
// system, looked up when a decal is built. The world and its decal manager
// are made before the resource system, and the default cube appears only
// once the renderer has loaded its built-in textures, so nothing is held
// here: without a resource system decals take no textures, as before it.
//
// Threads: any thread that builds decals (the texture manager's lookups
// are its own to guard).

#include "world/DecalState.h"

class CResourceDecalTextures final : public IDecalTextureSource
{
public:
    CTextureRes* Find(const String& name) override;
    CTextureRes* GetDefaultCube() override;
    void AddReference(CTextureRes* texture) override;
    void Release(CTextureRes* texture) override;

private:
    // The source over what is installed at this moment.
    static CDecalTextureSource Current();
};
