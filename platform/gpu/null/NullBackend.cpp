// Factory, device, creation and swap chain of the null back-end.
#include "platform/gpu/null/NullBackend.h"

#include <algorithm>
#include <cstring>

namespace gpu
{

// Gives log entries a readable name for an object, its kind and handle joined by "#".
std::string DescribeObject(const SObject* object)
{
    if (object == nullptr)
        return "none";
    return std::string(GetKindName(object->kind)) + "#" + std::to_string(object->handle);
}

CNullBackend::CNullBackend(SNullFixture fixture) : m_fixture(std::move(fixture)) {}

// Each injected failure is a countdown: a count of 2 makes the next two calls that reach it fail
// and lets the third through. Zero is left alone, so the unsigned count never wraps.
bool CNullBackend::Fire(uint32_t& count)
{
    if (count == 0)
        return false;
    --count;
    return true;
}

// Appends without asking Logging(); callers whose argument text takes work to build ask first, so
// that the work is skipped when nothing is logged.
void CNullBackend::Log(const char* operation, std::string arguments, std::span<const uint8_t> bytes)
{
    m_log.Append(operation, std::move(arguments), bytes);
}

// The kind is checked before the downcast because static_cast checks nothing at run time. Null and
// objects of other kinds are ignored.
void CNullBackend::SupplyQueryResult(SObject* query, uint64_t samples)
{
    if (query != nullptr && query->kind == ObjectKind::Query)
        static_cast<SNullQuery*>(query)->samples = samples;
}

// --- Factory and enumeration ---------------------------------------------------

Result CNullBackend::CreateFactory()
{
    if (Fire(m_failures.factory))
        return Result::Failed;
    m_factory = true;
    return Result::Ok;
}

void CNullBackend::ReleaseFactory()
{
    m_factory = false;
}

// An index past the fixture's list gives NotFound and leaves desc untouched, so a caller can
// enumerate by counting up from 0 until then.
Result CNullBackend::GetAdapter(uint32_t adapter, AdapterDesc& desc)
{
    if (adapter >= m_fixture.adapters.size())
        return Result::NotFound;
    const SNullAdapter& source = m_fixture.adapters[adapter];
    desc.description = source.description;
    desc.dedicatedVideoMemory = source.dedicatedVideoMemory;
    desc.dedicatedSystemMemory = source.dedicatedSystemMemory;
    desc.sharedSystemMemory = source.sharedSystemMemory;
    return Result::Ok;
}

Result CNullBackend::GetOutput(uint32_t adapter, uint32_t output, OutputDesc& desc)
{
    // The adapter test has to come first, as the second operand already indexes the list with it.
    if (adapter >= m_fixture.adapters.size() || output >= m_fixture.adapters[adapter].outputs.size())
        return Result::NotFound;
    const SNullOutput& source = m_fixture.adapters[adapter].outputs[output];
    desc.deviceName = source.deviceName;
    desc.desktopRect = source.desktopRect;
    return Result::Ok;
}

void CNullBackend::GetDisplayModes(uint32_t adapter, uint32_t output, Format format, std::vector<ModeDesc>& modes)
{
    // Cleared before the range check, so an unknown adapter or output gives an empty list and not
    // the caller's earlier contents.
    modes.clear();
    if (adapter >= m_fixture.adapters.size() || output >= m_fixture.adapters[adapter].outputs.size())
        return;
    for (const ModeDesc& mode : m_fixture.adapters[adapter].outputs[output].modes)
        if (mode.format == format)
            modes.push_back(mode);
}

// True means refused. Otherwise obtained gets the first level in the caller's order that the
// adapter has: for a list {A, B} and an adapter with only B, that is B. The caller's order is the
// preference; levels are not compared by height.
bool CNullBackend::LevelListRefused(uint32_t adapter, std::span<const FeatureLevel> levels, FeatureLevel* obtained)
{
    if (adapter >= m_fixture.adapters.size())
        return true;
    const SNullAdapter& source = m_fixture.adapters[adapter];
    const bool names11_1 = std::find(levels.begin(), levels.end(), FeatureLevel::Level_11_1) != levels.end();
    // A list that names 11_1 is refused whole by an adapter that does not know that level, even if
    // its other levels would match, as the Direct3D 11.0 runtime does. The caller has to try again
    // without it. The injected failure is only counted down on adapters that do know the level.
    if (names11_1 && (!source.knowsLevel11_1 || Fire(m_failures.level11_1List)))
        return true;
    for (FeatureLevel level : levels)
        if (std::find(source.levels.begin(), source.levels.end(), level) != source.levels.end())
        {
            if (obtained != nullptr)
                *obtained = level;
            return false;
        }
    return true;
}

// Shares the check with CreateDevice, so this probe can also use up an injected level11_1List
// failure.
bool CNullBackend::CanCreateDevice(uint32_t adapter, std::span<const FeatureLevel> levels)
{
    return !LevelListRefused(adapter, levels, nullptr);
}

Result CNullBackend::CreateDevice(uint32_t adapter, std::span<const FeatureLevel> levels, FeatureLevel& obtained)
{
    // obtained may already be written when the injected device failure fires, so it only has
    // meaning together with Ok. A refused level list does not use up that failure.
    if (LevelListRefused(adapter, levels, &obtained) || Fire(m_failures.device))
        return Result::Failed;
    m_device = true;
    // A new device starts with nothing bound; ReleaseDevice clears the slots too, so no pointer to
    // an old object stays in them between devices.
    m_bound = SNullBoundState();
    Log("CreateDevice", std::string("adapter ") + std::to_string(adapter) + " level " + GetFeatureLevelName(obtained));
    return Result::Ok;
}

void CNullBackend::ReleaseDevice()
{
    m_device = false;
    m_bound = SNullBoundState();
    Log("ReleaseDevice", "");
}

void CNullBackend::SetMaximumFrameLatency(uint32_t frames)
{
    m_frameLatency = frames;
    Log("SetMaximumFrameLatency", std::to_string(frames));
}

// --- Creation ---------------------------------------------------------------------

std::unique_ptr<SObject> CNullBackend::CreateBuffer(const BufferDesc& desc, const void* initialData)
{
    auto buffer = std::make_unique<SNullBuffer>();
    buffer->desc = desc;
    buffer->data = CNullBytes(desc.byteWidth);
    // initialData must hold at least byteWidth bytes. Without it the buffer keeps what CNullBytes
    // starts with, and the log entry carries no bytes.
    if (initialData != nullptr)
        std::memcpy(buffer->Bytes().data(), initialData, desc.byteWidth);
    if (Logging())
        Log("CreateBuffer",
            "size " + std::to_string(desc.byteWidth) + " usage " + std::to_string(int(desc.usage)) + " bind " +
                std::to_string(desc.bindFlags),
            initialData != nullptr ? std::span<const uint8_t>(buffer->Bytes()) : std::span<const uint8_t>());
    return buffer;
}

// Allocates one tightly packed block per mip of each array slice, shared by ordinary textures and
// back buffers. With 3 mips and 2 slices there are 6 blocks, and MipOf turns the running index
// back into a mip level.
std::unique_ptr<SNullTexture> CNullBackend::MakeTexture(const TextureDesc& desc)
{
    auto texture = std::make_unique<SNullTexture>();
    texture->desc = desc;
    texture->subresources.reserve(size_t(desc.mipLevels) * desc.arraySize);
    for (size_t i = 0; i < size_t(desc.mipLevels) * desc.arraySize; ++i)
    {
        const uint32_t mip = texture->MipOf(uint32_t(i));
        // Widened to size_t before the multiplication, so the size of a large mip is not cut to 32
        // bits.
        texture->subresources.emplace_back(size_t(texture->RowPitch(mip)) * RowCount(desc.format, texture->Height(mip)));
    }
    return texture;
}

std::unique_ptr<SObject> CNullBackend::CreateTexture2D(const TextureDesc& desc,
                                                       std::span<const SubresourceData> initial)
{
    std::unique_ptr<SNullTexture> texture = MakeTexture(desc);
    std::vector<uint8_t> uploaded;
    // initial follows the order of the subresources and must not have more entries than there are.
    // It may be empty or shorter; the remaining subresources keep their starting contents.
    for (size_t i = 0; i < initial.size(); ++i)
    {
        const uint32_t mip = texture->MipOf(uint32_t(i));
        const uint32_t pitch = texture->RowPitch(mip);
        const uint32_t rows = RowCount(desc.format, texture->Height(mip));
        const uint8_t* source = static_cast<const uint8_t*>(initial[i].data);
        const std::span<uint8_t> bytes = texture->Bytes(uint32_t(i));
        // Copied row by row because the source rows may be padded. With a tight pitch of 12 and a
        // source pitch of 16, row 2 is read from byte 32 and written to byte 24.
        for (uint32_t row = 0; row < rows; ++row)
            std::memcpy(bytes.data() + size_t(row) * pitch, source + size_t(row) * initial[i].rowPitch, pitch);
        // The log gets the tight copy, so padding in the caller's rows never reaches it.
        if (Logging())
            uploaded.insert(uploaded.end(), bytes.begin(), bytes.end());
    }
    if (Logging())
        Log("CreateTexture2D",
            std::to_string(desc.width) + "x" + std::to_string(desc.height) + " mips " +
                std::to_string(desc.mipLevels) + " slices " + std::to_string(desc.arraySize) + " " +
                GetFormatInfo(desc.format).name + " usage " + std::to_string(int(desc.usage)) + " bind " +
                std::to_string(desc.bindFlags),
            uploaded);
    return texture;
}

std::unique_ptr<SObject> CNullBackend::CreateShaderResourceView(const STextureRef& texture,
                                                                const ShaderResourceViewDesc& desc)
{
    auto view = std::make_unique<SNullView>();
    // A plain pointer that owns nothing: the texture must outlive the view. The cast relies on the
    // reference naming a texture made by this back-end.
    view->texture = static_cast<SNullTexture*>(texture.object);
    view->format = desc.format;
    view->mip = desc.mostDetailedMip;
    view->mipLevels = desc.mipLevels;
    view->dimension = desc.dimension;
    if (Logging())
        Log("CreateShaderResourceView", DescribeObject(texture.object) + " " + GetFormatInfo(desc.format).name);
    return view;
}

std::unique_ptr<SObject> CNullBackend::CreateRenderTargetView(const STextureRef& texture,
                                                              const RenderTargetViewDesc& desc)
{
    auto view = std::make_unique<SNullView>();
    view->texture = static_cast<SNullTexture*>(texture.object);
    view->format = desc.format;
    // Only the format and the mip are taken over; the level count and dimension stay at
    // SNullView's defaults.
    view->mip = desc.mipSlice;
    if (Logging())
        Log("CreateRenderTargetView", DescribeObject(texture.object) + " " + GetFormatInfo(desc.format).name);
    return view;
}

std::unique_ptr<SObject> CNullBackend::CreateDepthStencilView(const STextureRef& texture,
                                                              const DepthStencilViewDesc& desc)
{
    auto view = std::make_unique<SNullView>();
    view->texture = static_cast<SNullTexture*>(texture.object);
    view->format = desc.format;
    // Depth and stencil are marked read-only independently of each other, and the log names just
    // the flags that are set.
    view->readOnlyDepth = desc.readOnlyDepth;
    view->readOnlyStencil = desc.readOnlyStencil;
    if (Logging())
        Log("CreateDepthStencilView", DescribeObject(texture.object) + " " + GetFormatInfo(desc.format).name +
                                          (desc.readOnlyDepth ? " read-only-depth" : "") +
                                          (desc.readOnlyStencil ? " read-only-stencil" : ""));
    return view;
}

namespace
{
// Keeps the size and not the code, so the bytes can only be seen through the log entry that the
// two callers write beforehand.
std::unique_ptr<SObject> MakeShader(const uint8_t* code, size_t size)
{
    auto shader = std::make_unique<SNullShader>();
    (void)code;
    shader->codeSize = size;
    return shader;
}

// One template serves the blend, depth-stencil, rasterizer and sampler states, which differ only
// in the description they hold a copy of.
template <typename Desc>
std::unique_ptr<SObject> MakeState(const Desc& desc)
{
    auto state = std::make_unique<SNullState<Desc>>();
    state->desc = desc;
    return state;
}
} // namespace

std::unique_ptr<SObject> CNullBackend::CreateVertexShader(const uint8_t* code, size_t size)
{
    if (Logging())
        Log("CreateVertexShader", "", std::span(code, size));
    return MakeShader(code, size);
}

std::unique_ptr<SObject> CNullBackend::CreatePixelShader(const uint8_t* code, size_t size)
{
    if (Logging())
        Log("CreatePixelShader", "", std::span(code, size));
    return MakeShader(code, size);
}

std::unique_ptr<SObject> CNullBackend::CreateInputLayout(std::span<const InputElement> elements,
                                                         const uint8_t* signature, size_t size)
{
    // An injected failure shows as a null object and leaves no log entry.
    if (Fire(m_failures.inputLayout))
        return nullptr;
    auto layout = std::make_unique<SNullInputLayout>();
    layout->elements.assign(elements.begin(), elements.end());
    // The elements arrive with name pointers that belong to the caller, so the layout keeps its
    // own strings. Reserving avoids moving them while they are added.
    layout->names.reserve(elements.size());
    std::string text;
    for (InputElement& element : layout->elements)
    {
        layout->names.emplace_back(element.semanticName);
        // An element POSITION, index 0, in slot 0 at offset 12 reads as "POSITION0:", the format's
        // name, then "@0+12".
        text += layout->names.back() + std::to_string(element.semanticIndex) + ":" +
                GetFormatInfo(element.format).name + "@" + std::to_string(element.inputSlot) + "+" +
                std::to_string(element.byteOffset) + " ";
    }
    // Repointed only after the last name is in place. Short strings usually keep their characters
    // inside the string object, so a c_str() taken earlier would dangle if the vector moved its
    // contents.
    for (size_t i = 0; i < layout->elements.size(); ++i)
        layout->elements[i].semanticName = layout->names[i].c_str();
    layout->signature.assign(signature, signature + size);
    if (Logging())
        Log("CreateInputLayout", text);
    return layout;
}

std::unique_ptr<SObject> CNullBackend::CreateBlendState(const BlendDesc& desc)
{
    Log("CreateBlendState", "");
    return MakeState(desc);
}

std::unique_ptr<SObject> CNullBackend::CreateDepthStencilState(const DepthStencilDesc& desc)
{
    Log("CreateDepthStencilState", "");
    return MakeState(desc);
}

std::unique_ptr<SObject> CNullBackend::CreateRasterizerState(const RasterizerDesc& desc)
{
    Log("CreateRasterizerState", "");
    return MakeState(desc);
}

std::unique_ptr<SObject> CNullBackend::CreateSamplerState(const SamplerDesc& desc)
{
    if (Logging())
        Log("CreateSamplerState", "anisotropy " + std::to_string(desc.maxAnisotropy));
    return MakeState(desc);
}

std::unique_ptr<SObject> CNullBackend::CreateQuery(QueryKind kind)
{
    if (Fire(m_failures.query))
        return nullptr;
    Log("CreateQuery", "occlusion");
    return std::make_unique<SNullQuery>();
}

// Takes ownership: the object lives until the function returns, so it can still be described for
// the log and compared with the bound slots.
void CNullBackend::Destroy(std::unique_ptr<SObject> object)
{
    if (!object)
        return;
    if (Logging())
        Log("Destroy", DescribeObject(object.get()));
    // Nothing stays bound to a destroyed object.
    const SObject* gone = object.get();
    // Compares addresses. A pointer left behind would dangle, and could even match a later object
    // allocated at the same address. The same object may sit in several slots, so the search does
    // not stop at the first match.
    auto forget = [gone](SObject*& slot) {
        if (slot == gone)
            slot = nullptr;
    };
    forget(m_bound.inputLayout);
    forget(m_bound.indexBuffer);
    forget(m_bound.vertexShader);
    forget(m_bound.pixelShader);
    forget(m_bound.depthTarget);
    forget(m_bound.blendState);
    forget(m_bound.depthStencilState);
    forget(m_bound.rasterizerState);
    for (SObject*& slot : m_bound.vertexBuffers)
        forget(slot);
    for (SObject*& slot : m_bound.colourTargets)
        forget(slot);
    // These bounds must stay in step with the arrays of SNullBoundState; a slot beyond them would
    // keep its pointer to the freed object.
    for (uint32_t stage = 0; stage < 2; ++stage)
        for (uint32_t i = 0; i < 32; ++i)
        {
            forget(m_bound.constantBuffers[stage][i]);
            forget(m_bound.resources[stage][i]);
            forget(m_bound.samplers[stage][i]);
        }
}

// --- Swap chain ---------------------------------------------------------------------

Result CNullBackend::CreateSwapChain(const SwapChainDesc& desc)
{
    // The two failures are tried in order, at most one per call: with both counts at 1, the first
    // call gives Failed, the second Occluded and the third Ok. Neither failure changes the stored
    // swap-chain state.
    if (Fire(m_failures.swapChain))
        return Result::Failed;
    if (Fire(m_failures.swapChainOccluded))
        return Result::Occluded;
    m_swapChain = true;
    m_swapDesc = desc;
    if (Logging())
        Log("CreateSwapChain", std::to_string(desc.mode.width) + "x" + std::to_string(desc.mode.height) + " buffers " +
                                   std::to_string(desc.bufferCount) + (desc.windowed ? " windowed" : " full-screen"));
    return Result::Ok;
}

void CNullBackend::ReleaseSwapChain()
{
    m_swapChain = false;
    Log("ReleaseSwapChain", "");
}

// Uses the same storage as CreateTexture2D, but takes no initial bytes, writes no log entry and
// sets the back-buffer flag.
std::unique_ptr<SObject> CNullBackend::CreateBackBuffer(const TextureDesc& desc)
{
    std::unique_ptr<SNullTexture> texture = MakeTexture(desc);
    texture->backBuffer = true;
    return texture;
}

Result CNullBackend::ResizeBuffers(uint32_t bufferCount, uint32_t width, uint32_t height, Format format)
{
    // Only the stored description changes. No texture is touched here; storage of the new size
    // comes from a separate CreateBackBuffer call.
    m_swapDesc.bufferCount = bufferCount;
    m_swapDesc.mode.width = width;
    m_swapDesc.mode.height = height;
    if (Logging())
        Log("ResizeBuffers", std::to_string(width) + "x" + std::to_string(height) + " buffers " +
                                 std::to_string(bufferCount));
    return Result::Ok;
}

Result CNullBackend::SetFullscreenState(bool fullScreen)
{
    // Stored inverted, in the same field that CreateSwapChain fills from its description.
    m_swapDesc.windowed = !fullScreen;
    Log("SetFullscreenState", fullScreen ? "1" : "0");
    return Result::Ok;
}

void CNullBackend::MakeWindowAssociation(WindowId window, uint32_t flags)
{
    // The flags are only recorded; the window itself is not used.
    m_associationFlags = flags;
    Log("MakeWindowAssociation", std::to_string(flags));
}

Result CNullBackend::Present(const STextureRef& backBuffer, uint32_t syncInterval)
{
    // Never waits for a display: the program's frame pacing limits the rate.
    ++m_framesPresented;
    m_lastSyncInterval = syncInterval;
    // The reference must name a texture of this back-end with at least one subresource. Its first
    // one is copied, so later drawing into the back buffer leaves the presented image as it was.
    const SNullTexture* texture = static_cast<const SNullTexture*>(backBuffer.object);
    // A copy of a still-uniform back buffer is its pattern alone.
    m_presented = texture->subresources[0];
    if (Logging())
        Log("Present", std::to_string(syncInterval));
    // Closes the log's frame after the Present entry, so that the entry belongs to the frame it
    // ends.
    m_log.EndFrame();
    return Result::Ok;
}

} // namespace gpu
