/*
 * Fills a picture record from a whole texture, with zero size when there is none.
 */
#include "resources/TextureRect.h"

#include "resources/TextureRes.h"

void CTextureRect::Set(CTextureRes* bound, bool halfTexelInset)
{
    texture = bound;
    width = bound ? static_cast<float>(bound->GetWidth()) : 0.0f;
    height = bound ? static_cast<float>(bound->GetHeight()) : 0.0f;
    uvMin = {0.0f, 0.0f};
    uvMax = {1.0f, 1.0f};
    // Zero sizes skip the inset, which divides by them.
    if (halfTexelInset && width > 0.0f && height > 0.0f)
    {
        uvMin = {0.5f / width, 0.5f / height};
        uvMax = {1.0f - 0.5f / width, 1.0f - 0.5f / height};
    }
}
