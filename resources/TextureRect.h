#pragma once

#include "core/Vec2.h"

class CTextureRes;

// A picture: a texture (or a rectangle of an atlas texture), its UV range and
// its size in texels. notOwned marks a record whose texture reference belongs
// to someone else (an atlas), so the holder must not release it.
class CTextureRect
{
public:
    // Binds the whole texture: size from the texture, UV (0, 0)..(1, 1), inset
    // by half a texel on each side when asked. Takes no reference.
    void Set(CTextureRes* texture, bool halfTexelInset);
    // Set with the half-texel inset: UV (0.5 / width, 0.5 / height) to
    // (1 - 0.5 / width, 1 - 0.5 / height), so bilinear filtering never reads
    // past the picture's border texels.
    void SetHalfTexelInset(CTextureRes* texture) { Set(texture, true); }

    CTextureRes* texture = nullptr;
    Vec2 uvMin;
    Vec2 uvMax;
    float width = 0.0f;
    float height = 0.0f;
    bool notOwned = false;
};
