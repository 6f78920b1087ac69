#pragma once

// The atlases' textures from the texture manager: get-or-load by file title
// (a texture that fails to load is the manager's default, which also stands
// for an atlas entry that is missing), sizes from the renderer's record.

#include "animatix/AnimatixAtlas.h"
#include "resources/ResourceManager.h"
#include "resources/TextureRes.h"

class CAnimatixTextures : public IAnimatixTextures
{
public:
    // Not owned; outlives every atlas made with it.
    explicit CAnimatixTextures(CResourceManager<CTextureRes>& textures) : m_textures(textures) {}
    CTextureRes* Acquire(const String& name) override { return m_textures.GetByName(name); }
    Vec2 GetSize(CTextureRes* texture) override
    {
        return Vec2(float(texture->GetWidth()), float(texture->GetHeight()));
    }
    void Release(CTextureRes* texture) override { texture->Release(); }
    // The manager's default texture stands for a missing picture.
    CTextureRes* GetPlaceholder() override { return m_textures.EnsureDefault(); }

private:
    CResourceManager<CTextureRes>& m_textures;
};
