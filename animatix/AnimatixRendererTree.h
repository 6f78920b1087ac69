#pragma once
// What the Animatix renderer's files share while one tree is drawn.

#include "animatix/AnimatixRenderer.h"
#include "resources/ShaderRes.h"
#include "resources/TextureRes.h"

namespace animatix_draw
{
constexpr uint32_t kOverlay = 41;
constexpr uint32_t kOverlayRefraction = 40;
constexpr uint32_t kPostProcessContent = 47;

inline uint16_t HandleOf(const CShaderRes* shader)
{
    return shader != nullptr ? shader->GetRenderHandle() : 0;
}

inline uint16_t HandleOf(const CTextureRes* texture)
{
    return texture != nullptr ? texture->GetRenderHandle() : 0;
}
} // namespace animatix_draw

// What one tree's layers share.
struct CAnimatixRenderer::STreeDraw
{
    const SAnimatixDrawTree* call = nullptr;
    CAnimatixObject* tree = nullptr;
    uint32_t group = animatix_draw::kOverlay;
    uint32_t bits = 0;
    bool refraction = false;
    bool hasBaseMask = false;
    CTextureRes* baseMask = nullptr;
    CTextureRes* atlasTexture = nullptr;
    float stereo = 0.0f;
    uint8_t depthStencil = 2;
    float refractionRect[6] = {};
    float rows[12] = {};
    // Atlas coordinates made for another texture size than the texture's
    // (texels, when the atlas was read before its texture) are scaled to
    // the texture.
    Vec2 uvScale{1.0f, 1.0f};
    bool hasCamera = false;
    SAnimatixViewCamera camera;
    // Post-processed: the settings every layer's record starts from.
    bool postProcess = false;
    SAnimatixPostProcess settings;
    // The mesh chunk (group) being drawn; -1 without a mesh.
    int32_t chunk = -1;
};
