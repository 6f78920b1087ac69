#pragma once

// The GL back-end's records of device objects. An object created on a
// thread that does not hold the context keeps a copy of what it needs (its
// description, initial bytes, source) until the context's thread realises
// it; GL names are 0 until then.

#include "platform/gpu/Backend.h"
#include "platform/gpu/gl/GlProgram.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gpu
{

class CGlBackend;

struct SGlObject : SObject
{
    bool realised = false;
};

struct SGlBuffer : SGlObject
{
    BufferDesc desc;
    uint32_t name = 0;
    std::vector<uint8_t> initial;   // until realised
};

struct SGlTexture : SGlObject
{
    TextureDesc desc;
    uint32_t name = 0;
    uint32_t target = 0;           // GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP
    uint32_t internalFormat = 0;   // of the storage
    bool depth = false;            // a depth or depth-stencil storage
    bool stencil = false;
    bool backBuffer = false;
    // Where a back buffer's image is (CGlBackend::PlaceImage): drawn into
    // the window's framebuffer, in the texture, or in both after a copy
    // from one to the other. A clear of it waits for the image's next use,
    // which decides where it lands, so that no copy is made for it.
    bool inWindow = false;
    bool inTexture = true;
    bool clearPending = false;
    float clearColour[4] = {};
    // A frame that draws it with a depth target or beside other targets
    // draws it in the texture from then on, and the next frame starts
    // there: going back to the window would cost a copy each way.
    bool drawnWithOthers = false;   // this frame
    bool keptInTexture = false;
    // Tight top-down bytes per subresource: the initial image until
    // realised, then what a map hands out.
    std::vector<std::vector<uint8_t>> images;
    // Per subresource: the current map writes (uploaded at Unmap).
    std::vector<uint8_t> mapWrites;

    uint32_t Width(uint32_t mip) const { return desc.width >> mip ? desc.width >> mip : 1; }
    uint32_t Height(uint32_t mip) const { return desc.height >> mip ? desc.height >> mip : 1; }
};

enum class GlViewKind : uint8_t
{
    ShaderResource,
    RenderTarget,
    DepthStencil,
};

struct SGlView : SGlObject
{
    GlViewKind kind = GlViewKind::ShaderResource;
    SGlTexture* texture = nullptr;   // kept alive by the device layer
    Format format = Format::UNKNOWN;
    ViewDimension dimension = ViewDimension::Texture2D;
    uint32_t mip = 0;
    uint32_t mipLevels = 1;
    uint32_t name = 0;               // shader views: the texture view
};

struct SGlShader : SGlObject
{
    GlStage stage = GlStage::Vertex;
    uint8_t samplerSlots[kGlTextureUnits] = {};
    std::string source;              // until compiled
    std::string key;                 // names the program in messages
    bool compiled = false;           // the compile was tried (at the first draw)
    uint32_t program = 0;            // 0 until compiled and after a failed compile: draws are skipped
    // A pixel program that reads window rows (gl_FragCoord, dFdy) has a
    // twin for drawing into the window, whose rows run bottom-up, compiled
    // at its first draw there (the source is kept until then).
    bool readsRows = false;
    bool windowCompiled = false;
    uint32_t windowProgram = 0;
};

struct SGlAttribute
{
    uint32_t location = 0;
    uint32_t slot = 0;
    uint32_t offset = 0;
    Format format = Format::UNKNOWN;
};

struct SGlInputLayout : SGlObject
{
    std::vector<SGlAttribute> attributes;
    bool instanced = false;          // slot 1 is per instance
    uint32_t vertexArray = 0;
};

template <typename Desc>
struct SGlState : SGlObject
{
    Desc desc;
};
using SGlBlendState = SGlState<BlendDesc>;
using SGlDepthStencilState = SGlState<DepthStencilDesc>;
using SGlRasterizerState = SGlState<RasterizerDesc>;

struct SGlSampler : SGlObject
{
    SamplerDesc desc;
    uint32_t name = 0;
    // An anisotropic sampler's twin without anisotropy (0 for the others).
    // A view of one texel filters to that texel whatever the filter, and
    // llvmpipe's anisotropic path costs several probes a lookup even then.
    uint32_t singleTexelName = 0;
};

struct SGlQuery : SGlObject
{
    uint32_t name = 0;
    bool begun = false;
    bool ended = false;
};

} // namespace gpu
