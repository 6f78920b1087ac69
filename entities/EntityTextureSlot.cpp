/*
 * Swaps the texture held in a slot, letting go of the old reference before the new one is
 * requested.
 */
#include "entities/EntityTextureSlot.h"

#include "resources/ResourceManager.h"
#include "resources/TextureRes.h"

void ReplaceEntityTexture(CTextureRes*& slot, const String& path, CResourceManager<CTextureRes>* textures)
{
    if (slot != nullptr)
        slot->Release();
    slot = nullptr;
    if (!path.IsEmpty() && textures != nullptr)
        slot = textures->Get(CPath(path.GetFileName()));
}
