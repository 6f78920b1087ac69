/*
 * Draws test pictures with cached shader programs and hands the pixels back as bytes. The
 * constructor brings up the back-end, cache, device and target in that order, and stops at the
 * first step that fails with a reason in failure. A test then checks ok, picks programs with
 * UseShader, fills constant slots, draws, and calls ReadTarget. Textures, views, buffers and
 * programs made on the way stay in the rig's lists until the destructor, so handles given to a
 * test last as long as the rig.
 */
#include "support/GlShaderRig.h"

#include "core/MessageSink.h"
#include "render/device/TextureFormat.h"
#include "resources/RenderServices.h"
#include "resources/ObjectShaderParams.h"
#include "resources/ShaderReflection.h"
#include "resources/ShaderRes.h"

#include <algorithm>
#include <cstring>

namespace gl_test
{

namespace
{
// ReadTarget counts four bytes a pixel, so a format of another size would need a change there too.
constexpr uint8_t kTargetFormat = 13;   // R8G8B8A8
// Goes with a stride of 16 bytes, four floats a vertex.
constexpr uint8_t kLayoutSimplePos4 = 6;
// Goes with SUtilVertex and its 24-byte stride.
constexpr uint8_t kLayoutUtil = 3;

} // namespace

CShaderRig::CShaderRig(uint32_t width, uint32_t height, const char* programFolder, bool anySize)
{
    // Installed before any device work, so messages from the steps below are collected too. The
    // hook holds this, which is one reason the rig cannot be copied.
    m_gpu.SetMessageHook([this](const std::string& text) { m_problems.push_back(text); });
    if (!anySize && (width > kMaxWidth || height > kMaxHeight))
    {
        failure = "golden pictures are at most 320 x 180";
        return;
    }
    if (!m_backend.Open(failure))
        return;
    m_files = std::make_unique<CFileSystem>(String(programFolder));
    m_cache = std::make_unique<CShaderCache>(*m_files, String("local/cache"));
    m_cache->Load();
    // Load gives no result here, so the number of pixel programs tells whether a usable cache was
    // found.
    if (m_cache->GetEntryCount(CShaderCache::PROGRAM_PIXEL) == 0)
    {
        failure = std::string("no shader cache in ") + programFolder;
        return;
    }
    m_device = std::make_unique<CRenderDevice>(m_gpu);
    m_device->SetShaderCache(m_cache.get());
    m_device->EnumerateDisplayModes(m_outputs, m_modes);
    if (m_outputs.Count() == 0)
    {
        failure = "no display output on the OpenGL adapter";
        return;
    }
    // Success is read from HasDevice afterwards. The target is created only when there is a
    // device, because the || stops at the first true condition.
    m_device->CreateDevice(m_outputs, 0);
    if (!m_device->HasDevice() || !m_target.Create(*m_device, width, height, kTargetFormat, 0))
    {
        failure = "no device or target";
        return;
    }
    // The draw methods set only geometry, index buffer and topology. Samplers, target, viewport
    // and presets come from here and stay until a test changes them through Device().
    m_device->InvalidateStateCache();
    m_device->BindFrameSamplers();
    m_device->SetRenderTargets(&m_target, nullptr, nullptr, false);
    m_device->SetViewportRect(0, 0, int32_t(width), int32_t(height));
    m_device->SetDepthStencilPreset(2);
    m_device->SetRasterizerPreset(0);
    m_device->SetBlendPreset(1);
    // Reached only when every step above succeeded, so each early return leaves ok false.
    ok = true;
}

CShaderRig::~CShaderRig()
{
    // GPU objects go first, views ahead of the textures they look at, and the device last. After
    // an early return in the constructor the lists are empty and m_device can be null, hence the
    // check further down.
    for (auto& [key, programs] : m_programs)
    {
        m_gpu.ReleaseAndClear(programs.first);
        m_gpu.ReleaseAndClear(programs.second);
    }
    for (gpu::ShaderResourceViewHandle& view : m_views)
        m_gpu.ReleaseAndClear(view);
    for (gpu::TextureHandle& texture : m_textures)
        m_gpu.ReleaseAndClear(texture);
    for (gpu::BufferHandle& buffer : m_buffers)
        m_gpu.ReleaseAndClear(buffer);
    m_target.Release();
    if (m_device)
    {
        m_device->Release(true);
        m_device->ClearDisplayModes(m_outputs, m_modes);
    }
}

std::vector<std::string> CShaderRig::Problems() const
{
    // Grouped by source, back-end messages first and device layer refusals after them, so the
    // order is not the order in time.
    std::vector<std::string> all = m_sink.lines;
    all.insert(all.end(), m_problems.begin(), m_problems.end());
    return all;
}

::testing::AssertionResult CShaderRig::UseShader(const std::string& key)
{
    auto found = m_programs.find(key);
    if (found == m_programs.end())
    {
        CShaderCache::SShaderCode cached;
        const uint8_t* reflection = nullptr;
        uint32_t reflectionSize = 0;
        const uint8_t* vertex = nullptr;
        const uint8_t* pixel = nullptr;
        uint32_t vertexSize = 0;
        uint32_t pixelSize = 0;
        // Each cached stage holds reflection data and program code together. Only the code is
        // needed here; the second split overwrites the reflection results of the first.
        if (!m_cache->GetShader(CShaderRes::MakePath(String(key.c_str())), cached) ||
            !SplitCachedProgram(cached.vertexCode, cached.vertexSize, reflection, reflectionSize, vertex, vertexSize) ||
            !SplitCachedProgram(cached.pixelCode, cached.pixelSize, reflection, reflectionSize, pixel, pixelSize))
            return ::testing::AssertionFailure() << "the cache holds no programs for " << key;
        // Creation can return handles and still report something, so the message count is compared
        // as well. With 2 messages before and 3 after, the key is refused even if both handles are
        // valid.
        const size_t problems = Problems().size();
        std::pair<gpu::VertexShaderHandle, gpu::PixelShaderHandle> programs{
            m_gpu.CreateVertexShader(vertex, vertexSize), m_gpu.CreatePixelShader(pixel, pixelSize)};
        if (!programs.first || !programs.second || Problems().size() != problems)
            return ::testing::AssertionFailure() << key << " does not make GL programs: "
                                                 << (Problems().size() != problems ? Problems().back() : "");
        found = m_programs.emplace(key, programs).first;
    }
    m_device->SetShaders(found->second.first, found->second.second);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult CShaderRig::SetObjectConstants(
    const std::string& key, const std::vector<std::pair<uint8_t, std::vector<float>>>& values)
{
    // Looks the key up in the cache by itself, so it does not depend on an earlier UseShader call.
    // It does not bind the programs either.
    CShaderCache::SShaderCode cached;
    if (!m_cache->GetShader(CShaderRes::MakePath(String(key.c_str())), cached))
        return ::testing::AssertionFailure() << "the cache holds no programs for " << key;
    SShaderRecord record;
    const uint8_t* stages[2] = {cached.vertexCode, cached.pixelCode};
    const uint32_t sizes[2] = {cached.vertexSize, cached.pixelSize};
    // Both stages are read into the same record, and the block is sized and filled from that
    // record only after the loop.
    for (uint32_t stage = 0; stage < 2; ++stage)
    {
        const uint8_t* reflection = nullptr;
        const uint8_t* code = nullptr;
        uint32_t reflectionSize = 0;
        uint32_t codeSize = 0;
        if (!SplitCachedProgram(stages[stage], sizes[stage], reflection, reflectionSize, code, codeSize) ||
            !ReadShaderReflection(reflection, reflectionSize, stage, record, nullptr))
            return ::testing::AssertionFailure() << key << ": damaged reflection";
    }
    // The vector starts zeroed, so parameters that get no value reach the shader as zeros.
    std::vector<uint8_t> block(record.constantSize);
    // The search goes on after a match, so an id listed more than once in the record is written at
    // each of its offsets.
    for (const auto& [id, floats] : values)
        for (uint32_t i = 0; i < record.parameters.Count(); ++i)
            if (record.parameters[i] == id)
            {
                // The shorter of the two lengths wins. For a 16-byte parameter, 3 floats copy 12
                // bytes and leave the last 4 zero, while 6 floats copy only the first 16 bytes.
                const size_t bytes = std::min(floats.size() * 4, size_t(GetObjectShaderParam(id).bytes));
                // Checked before the copy, so a bad offset cannot write past the block. Nothing is
                // uploaded in that case.
                if (record.parameterOffsets[i] + bytes > block.size())
                    return ::testing::AssertionFailure() << key << ": parameter " << int(id) << " lies outside the block";
                std::memcpy(block.data() + record.parameterOffsets[i], floats.data(), bytes);
            }
    m_device->SetConstants(1, block.data(), uint32_t(block.size()));
    return ::testing::AssertionSuccess();
}

void CShaderRig::SetViewRegisters(const float (&registers)[38][4])
{
    // The parameter is a reference to the whole array, so sizeof gives 38 x 4 x 4 = 608 bytes. A
    // plain pointer parameter would give the size of a pointer.
    m_device->SetConstants(0, registers, sizeof(registers));
}

gpu::ShaderResourceViewHandle CShaderRig::MakeTexture(uint32_t width, uint32_t height,
                                                      const std::vector<uint8_t>& rgba)
{
    gpu::TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = gpu::Format::R8G8B8A8_UNORM;
    desc.bindFlags = gpu::BIND_SHADER_RESOURCE;
    // Rows follow each other without padding: a 2 x 2 texture has a row pitch of 8 and needs 16
    // bytes in rgba. The caller must supply width x height x 4 bytes.
    const gpu::SubresourceData data{rgba.data(), width * 4, uint32_t(rgba.size())};
    m_textures.push_back(m_gpu.CreateTexture2D(desc, {&data, 1}));
    m_views.push_back(m_gpu.CreateShaderResourceView(m_textures.back()));
    return m_views.back();
}

gpu::ShaderResourceViewHandle CShaderRig::MakeFloatTexture(uint32_t width, uint32_t height, uint32_t channels,
                                                           const std::vector<float>& values)
{
    gpu::TextureDesc desc;
    desc.width = width;
    desc.height = height;
    // Every channel count other than 1 is taken as four, and the texel size below follows the same
    // choice. A row of 4 texels is 16 bytes with one channel and 64 with four.
    desc.format = channels == 1 ? gpu::Format::R32_FLOAT : gpu::Format::R32G32B32A32_FLOAT;
    desc.bindFlags = gpu::BIND_SHADER_RESOURCE;
    const uint32_t texel = channels == 1 ? 4 : 16;
    const gpu::SubresourceData data{values.data(), width * texel, uint32_t(values.size() * sizeof(float))};
    m_textures.push_back(m_gpu.CreateTexture2D(desc, {&data, 1}));
    m_views.push_back(m_gpu.CreateShaderResourceView(m_textures.back()));
    return m_views.back();
}

gpu::ShaderResourceViewHandle CShaderRig::MakeCubeTexture(const uint8_t (&faces)[6][4])
{
    gpu::TextureDesc desc;
    desc.width = desc.height = 1;
    // The cube is an array of six slices, and data[face] fills slice face, so the order of the
    // faces argument decides which side gets which colour. One texel makes both pitches 4 bytes.
    desc.arraySize = 6;
    desc.cube = true;
    desc.format = gpu::Format::R8G8B8A8_UNORM;
    desc.bindFlags = gpu::BIND_SHADER_RESOURCE;
    gpu::SubresourceData data[6];
    for (int face = 0; face < 6; ++face)
        data[face] = gpu::SubresourceData{faces[face], 4, 4};
    m_textures.push_back(m_gpu.CreateTexture2D(desc, {data, 6}));
    m_views.push_back(m_gpu.CreateShaderResourceView(m_textures.back()));
    return m_views.back();
}

void CShaderRig::SetRegisters(uint32_t slot, const std::vector<float>& values)
{
    // The size is passed in bytes: two registers are 8 floats, or 32 bytes.
    m_device->SetConstants(slot, values.data(), uint32_t(values.size() * sizeof(float)));
}

void CShaderRig::DrawSimplePos4(const std::vector<float>& vertices, int32_t topology)
{
    // Four floats make a vertex, so 12 floats draw 3 vertices. Floats left over after the last
    // full vertex are not drawn.
    DrawVertices(vertices.data(), uint32_t(vertices.size() / 4), 16, kLayoutSimplePos4, topology);
}

void CShaderRig::DrawVertices(const void* bytes, uint32_t count, uint32_t stride, uint8_t layout, int32_t topology)
{
    gpu::BufferDesc desc;
    desc.byteWidth = count * stride;
    desc.bindFlags = gpu::BIND_VERTEX_BUFFER;
    // Each draw makes its own buffer and keeps it in m_buffers, so the bound buffer stays alive
    // after the method returns. Three vertices of 24 bytes take 72 bytes.
    m_buffers.push_back(m_gpu.CreateBuffer(desc, bytes, desc.byteWidth));
    m_device->SetGeometry(SVertexStream{m_buffers.back(), stride, layout}, nullptr);
    // An empty handle clears the index buffer, as the vertices are drawn in the order they are
    // stored.
    m_device->SetIndexBuffer(gpu::BufferHandle());
    m_device->SetTopology(topology);
    m_device->Draw(count, 0);
}

void CShaderRig::DrawQuadStrip()
{
    // The renderer's quad buffer, corner for corner.
    static const float kQuad[4][4] = {{1, -1, 0, 1}, {1, 1, 0, 1}, {-1, -1, 0, 1}, {-1, 1, 0, 1}};
    gpu::BufferDesc desc;
    desc.byteWidth = sizeof(kQuad);
    desc.bindFlags = gpu::BIND_VERTEX_BUFFER;
    m_buffers.push_back(m_gpu.CreateBuffer(desc, kQuad, sizeof(kQuad)));
    m_device->SetGeometry(SVertexStream{m_buffers.back(), 16, kLayoutSimplePos4}, nullptr);
    m_device->SetIndexBuffer(gpu::BufferHandle());
    // Code 4 is the strip, so the four corners give two triangles that share the middle edge.
    m_device->SetTopology(4);
    m_device->Draw(4, 0);
}

void CShaderRig::DrawUtil(const std::vector<SUtilVertex>& vertices, int32_t topology)
{
    DrawVertices(vertices.data(), uint32_t(vertices.size()), sizeof(SUtilVertex), kLayoutUtil, topology);
}

void CShaderRig::Clear(float r, float g, float b, float a)
{
    const float colour[4] = {r, g, b, a};
    m_device->ClearTargets(1, colour, 1.0f, 0);
}

std::vector<uint8_t> CShaderRig::ReadTarget()
{
    // A failed read gives an empty vector, which MatchesGolden then reports as a picture of the
    // wrong size.
    std::vector<uint8_t> rgba(size_t(m_target.width) * m_target.height * 4);
    if (!m_target.ReadBack(rgba.data(), uint32_t(rgba.size())))
        rgba.clear();
    return rgba;
}

} // namespace gl_test
