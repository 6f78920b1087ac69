/*
 * Looks textures up by path through the current forms manager, and pairs each successful load with
 * a release that also clears the caller's pointer.
 */
#include "ui/controls/UITextureLoad.h"

#include "filesystem/Path.h"
#include "resources/ResourceManager.h"
#include "resources/TextureRes.h"
#include "ui/UIFormsManager.h"

CTextureRes* LoadUITexture(const String& path)
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    CResourceManager<CTextureRes>* textures = forms != nullptr ? forms->GetDrawing().textures : nullptr;
    if (textures == nullptr || path.IsEmpty())
        return nullptr;
    CTextureRes* texture = textures->Get(CPath(path));
    // A reference to the default texture must go back too, as the caller sees only null.
    if (texture != nullptr && texture == textures->GetDefault())
    {
        texture->Release();
        return nullptr;
    }
    return texture;
}

void ReleaseUITexture(CTextureRes*& texture)
{
    if (texture != nullptr)
        texture->Release();
    texture = nullptr;
}
