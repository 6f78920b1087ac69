// Creating and releasing the state presets and the constant pool.
#include "render/device/RenderDevice.h"

#include "console/definitions/RendererVars.h"
#include "filesystem/Path.h"
#include "render/device/TextureFormat.h"
#include "resources/ShaderCache.h"

#include <cstring>
#include <vector>

namespace
{
// Elements of one stream: slot 0 per vertex, slot 1 per instance; offsets
// add up the element sizes.
void AppendElements(std::span<const SInputLayoutElement> source, uint32_t slot,
                    std::vector<gpu::InputElement>& elements)
{
    uint32_t offset = 0;
    for (const SInputLayoutElement& element : source)
    {
        gpu::InputElement out;
        out.semanticName = element.semantic;
        out.semanticIndex = element.semanticIndex;
        out.format = ETextureFormat::GetDXGIFormats(element.format).resource;
        out.inputSlot = slot;
        out.byteOffset = offset;
        // Slot 1 data advances once per drawn instance, hence a step rate of 1. Direct3D requires
        // a rate of 0 for per-vertex elements, so both fields have to follow the slot together.
        out.perInstance = slot == 1;
        out.instanceStepRate = slot == 1 ? 1 : 0;
        elements.push_back(out);
        offset += ETextureFormat::GetBytesPerTexel(element.format);
    }
}
} // namespace

void CRenderDevice::CreatePresets()
{
    CreateInputLayouts();
    for (uint32_t i = 0; i < kDepthStencilStateCount; ++i)
    {
        const SDepthStencilPreset preset = GetDepthStencilPreset(i);
        m_depthStencilStates[i] = m_gpu.CreateDepthStencilState(preset.desc);
        m_stencilRefs[i] = preset.stencilRef;
    }
    for (uint32_t i = 0; i < kBlendStateCount; ++i)
        m_blendStates[i] = m_gpu.CreateBlendState(GetBlendPreset(i));
    for (uint32_t i = 0; i < kRasterizerStateCount; ++i)
    {
        // Each preset yields two states; desc is a local copy whose scissor flag is turned on for
        // the second. SetScissoredRasterizerPreset binds that twin, so both arrays must stay
        // indexed by the same preset number.
        gpu::RasterizerDesc desc = GetRasterizerPreset(i);
        m_rasterizerStates[i] = m_gpu.CreateRasterizerState(desc);
        desc.scissor = true;
        m_scissoredRasterizerStates[i] = m_gpu.CreateRasterizerState(desc);
    }
    CreateSamplers();
    m_constants.Create(m_gpu);
}

void CRenderDevice::CreateInputLayouts()
{
    std::vector<gpu::InputElement> elements;
    for (uint32_t i = 0; i < kInputLayoutCount; ++i)
    {
        // Clearing the handle first leaves a null layout for a format whose bytecode is not found
        // or is too short, while the loop goes on with the others.
        m_inputLayouts[i] = gpu::InputLayoutHandle();
        const uint8_t* blob = nullptr;
        uint32_t size = 0;
        // Shader keys keep their letter case ("decl\DECL_NAME=Mesh").
        CPath key;
        key.SetKeepCase(GetInputLayoutDeclaration(i).signatureKey);
        if (m_shaders == nullptr || !m_shaders->GetByteCode(key, CShaderCache::PROGRAM_VERTEX, blob, size))
            continue;
        // The entry starts with a u32 length n and n bytes of reflection;
        // the program itself follows.
        uint32_t reflection = 0;
        if (size < 4)
            continue;
        std::memcpy(&reflection, blob, 4);
        // Comparing with size - 4 instead of adding to reflection avoids unsigned wraparound, and
        // the size test above keeps the subtraction from wrapping. With size 100 and reflection
        // 20, the program starts at byte 24 and is 76 bytes long.
        if (reflection > size - 4)
            continue;
        const SInputLayoutDeclaration& declaration = GetInputLayoutDeclaration(i);
        elements.clear();
        // Each call starts its offsets at 0 again, since the two slots read from separate buffers.
        // An empty instance span adds nothing.
        AppendElements(declaration.vertex, 0, elements);
        AppendElements(declaration.instance, 1, elements);
        // Direct3D checks the elements against the input signature in the vertex program, which is
        // why a layout needs bytecode.
        m_inputLayouts[i] = m_gpu.CreateInputLayout(elements, blob + 4 + reflection, size - 4 - reflection);
    }
}

void CRenderDevice::CreateSamplers()
{
    const uint32_t anisotropy = AnisotropyFromSetting(r_anisotropy.GetInt());
    for (uint32_t i = 0; i < kSamplerStateCount; ++i)
        m_samplerStates[i] = m_gpu.CreateSamplerState(GetSamplerPreset(i, anisotropy));
}

// Applies a changed r_anisotropy, which is baked into the sampler objects. The caches are filled
// with kSamplerStateCount, a number no preset has; otherwise SetVertexSampler and SetPixelSampler
// would find the old number and skip binding the new sampler.
void CRenderDevice::RecreateSamplers()
{
    if (!m_device)
        return;
    for (gpu::SamplerStateHandle& sampler : m_samplerStates)
        m_gpu.ReleaseAndClear(sampler);
    CreateSamplers();
    // A slot whose sampler was replaced must be bound again.
    std::fill(std::begin(m_cache.vertexSamplers), std::end(m_cache.vertexSamplers), uint8_t(kSamplerStateCount));
    std::fill(std::begin(m_cache.pixelSamplers), std::end(m_cache.pixelSamplers), uint8_t(kSamplerStateCount));
}

void CRenderDevice::ReleasePresets()
{
    for (gpu::InputLayoutHandle& layout : m_inputLayouts)
        m_gpu.ReleaseAndClear(layout);
    for (gpu::BlendStateHandle& state : m_blendStates)
        m_gpu.ReleaseAndClear(state);
    for (gpu::DepthStencilStateHandle& state : m_depthStencilStates)
        m_gpu.ReleaseAndClear(state);
    for (gpu::RasterizerStateHandle& state : m_rasterizerStates)
        m_gpu.ReleaseAndClear(state);
    for (gpu::RasterizerStateHandle& state : m_scissoredRasterizerStates)
        m_gpu.ReleaseAndClear(state);
    for (gpu::SamplerStateHandle& state : m_samplerStates)
        m_gpu.ReleaseAndClear(state);
}
