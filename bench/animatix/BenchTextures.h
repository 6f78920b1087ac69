#pragma once
// Atlas textures for the benchmarks: one stand-in texture of 1024 x 1024
// texels for every name, never dereferenced.

#include "animatix/AnimatixAtlas.h"

class CBenchTextures : public IAnimatixTextures
{
public:
    CTextureRes* Acquire(const String&) override { return reinterpret_cast<CTextureRes*>(&m_texture); }
    Vec2 GetSize(CTextureRes*) override { return Vec2(1024.0f, 1024.0f); }
    void Release(CTextureRes*) override {}

private:
    int m_texture = 0;
};
