// Object creation: every description is checked here, so back-ends only see
// what they can honour.
#include "platform/gpu/Device.h"

#include <algorithm>
#include <cstring>

namespace gpu
{

namespace
{
// The refusal text in CreateBuffer repeats this number, so change both together. At 16 bytes a
// step the limit is 4096 steps.
constexpr uint32_t kMaxConstantBufferBytes = 65536;
// Also written out in the refusal text of CreateInputLayout.
constexpr uint32_t kMaxInputElements = 16;

// Ties each usage to the access it can serve, matching what MapAllowed later permits. Default and
// Immutable take no CPU access; Dynamic takes write access alone, so read plus write fails, and
// must be bound somewhere; Staging is the reverse, unbound but with some CPU access.
bool ValidUsageAccess(Usage usage, uint32_t bindFlags, uint32_t cpuAccess)
{
    switch (usage)
    {
    case Usage::Default:
    case Usage::Immutable:
        return cpuAccess == 0;
    case Usage::Dynamic:
        return cpuAccess == CPU_ACCESS_WRITE && bindFlags != 0;
    case Usage::Staging:
        return bindFlags == 0 && cpuAccess != 0;
    }
    return false;
}

// A typeless or depth storage format has a depth view format of its family.
bool CanBindDepth(Format format)
{
    // The typeless formats are listed by hand. A new one meant for depth has to be added here,
    // unless IsDepthFormat accepts it, or CheckTexture refuses it with BIND_DEPTH_STENCIL.
    switch (format)
    {
    case Format::R16_TYPELESS:
    case Format::R32_TYPELESS:
    case Format::R24G8_TYPELESS:
    case Format::R32G8X24_TYPELESS:
        return true;
    default:
        return IsDepthFormat(format);
    }
}

// Defined by exclusion, and block formats are not among the exclusions. Callers that cannot take
// those, such as render target views and input elements, test IsBlockFormat as well.
bool IsColourFormat(Format format)
{
    return IsKnownFormat(format) && !IsTypeless(format) && !IsDepthFormat(format);
}

// Guards against values cast into an enum from outside its range. It assumes enumerators that run
// without gaps from 0 up to last; a negative value turns into a large unsigned one and fails.
// Adding an enumerator at the end means updating the last value at the call sites.
template <typename E>
bool InRange(E value, E last)
{
    return uint32_t(value) <= uint32_t(last);
}
} // namespace

// Final step for kinds whose record needs no description. Callers must already hold the call lock
// and have checked the device and the arguments. If make yields null, the caller gets an empty
// handle and no Refuse is issued here.
template <ObjectKind K, typename Make>
THandle<K> CDevice::CreateObject(const char* operation, Make make)
{
    std::unique_ptr<SObject> object = make();
    if (!object)
        return THandle<K>();
    // Ownership of the object moves into Register. The null last argument says that the new record
    // is not wanted back, in contrast to buffers, textures and views, which fill theirs in.
    return THandle<K>{Register(K, std::move(object), operation, nullptr)};
}

// Checks first, then creates in the back-end, then registers. Initial data is optional except for
// immutable buffers. When given, it may be longer than byteWidth but not shorter; dataSize is
// ignored when the pointer is null.
BufferHandle CDevice::CreateBuffer(const BufferDesc& desc, const void* initialData, size_t dataSize)
{
    const char* op = "CreateBuffer";
    CCallLock lock(*this);
    if (!NeedDevice(op))
        return BufferHandle();
    const char* reason = nullptr;
    // The first rule that fails supplies the reported reason. A constant buffer of 80 bytes
    // passes, one of 72 fails because 72 % 16 is 8. Since that flag may not be combined with
    // others, the following test is left with vertex and index flags and unknown bits.
    if (desc.byteWidth == 0)
        reason = "zero size";
    else if (!InRange(desc.usage, Usage::Staging) || !ValidUsageAccess(desc.usage, desc.bindFlags, desc.cpuAccess))
        reason = "usage, binding and CPU access do not fit";
    else if ((desc.bindFlags & BIND_CONSTANT_BUFFER) &&
             (desc.byteWidth % 16 != 0 || desc.byteWidth > kMaxConstantBufferBytes ||
              desc.bindFlags != BIND_CONSTANT_BUFFER))
        reason = "constant buffers are multiples of 16 bytes up to 65536, bound alone";
    else if ((desc.bindFlags & ~uint32_t(BIND_VERTEX_BUFFER | BIND_INDEX_BUFFER | BIND_CONSTANT_BUFFER)) != 0)
        reason = "buffers bind as vertex, index or constant buffers";
    else if (desc.usage == Usage::Immutable && initialData == nullptr)
        reason = "immutable without initial data";
    else if (initialData != nullptr && dataSize < desc.byteWidth)
        reason = "initial data shorter than described";
    if (reason != nullptr)
    {
        Refuse(op, reason);
        return BufferHandle();
    }
    SRecord* record = nullptr;
    std::unique_ptr<SObject> object = m_backend.CreateBuffer(desc, initialData);
    if (!object)
        return BufferHandle();
    BufferHandle handle{Register(ObjectKind::Buffer, std::move(object), op, &record)};
    // The context calls depend on this copy: binding reads bindFlags, Map reads usage and
    // cpuAccess, and CopyResource compares byteWidth. The pointer stays null if Register hands
    // back no record.
    if (record != nullptr)
        record->buffer = desc;
    return handle;
}

// Reports through reason and leaves the Refuse to the caller. reason must be null on entry,
// because the chain sets it on failure and does not reset it on success.
bool CDevice::CheckTexture(const TextureDesc& desc, std::span<const SubresourceData> initial,
                           const char*& reason) const
{
    // The order carries meaning: sizes are bounded before FullMipCount uses them, and the format
    // is known before the format helpers judge it. mipLevels 0 passes and asks for the full chain.
    // A texture that is both depth target and shader resource must use a typeless format such as
    // R24G8_TYPELESS, because a depth format is refused with BIND_SHADER_RESOURCE; each view then
    // names its own format.
    if (desc.width == 0 || desc.height == 0)
        reason = "zero size";
    else if (desc.width > kMaxTextureSize || desc.height > kMaxTextureSize)
        reason = "larger than 16384";
    else if (!IsKnownFormat(desc.format))
        reason = "unknown format";
    else if (desc.mipLevels > FullMipCount(desc.width, desc.height))
        reason = "too many mip levels";
    else if (desc.cube ? (desc.arraySize != 6 || desc.width != desc.height) : desc.arraySize != 1)
        reason = "2D textures have one slice, cube maps six square ones";
    else if (IsBlockFormat(desc.format) && (desc.width % 4 != 0 || desc.height % 4 != 0))
        reason = "block-compressed sizes are multiples of 4";
    else if (!InRange(desc.usage, Usage::Staging) || !ValidUsageAccess(desc.usage, desc.bindFlags, desc.cpuAccess))
        reason = "usage, binding and CPU access do not fit";
    else if ((desc.bindFlags & ~uint32_t(BIND_SHADER_RESOURCE | BIND_RENDER_TARGET | BIND_DEPTH_STENCIL)) != 0)
        reason = "textures bind as shader resource, render target or depth-stencil";
    else if ((desc.bindFlags & BIND_DEPTH_STENCIL) &&
             ((desc.bindFlags & BIND_RENDER_TARGET) || !CanBindDepth(desc.format) || desc.cube))
        reason = "depth-stencil binding needs a 2D texture of a depth format family";
    else if ((desc.bindFlags & BIND_RENDER_TARGET) && (IsBlockFormat(desc.format) || IsDepthFormat(desc.format)))
        reason = "render targets need a colour format";
    else if (IsDepthFormat(desc.format) && (desc.bindFlags & BIND_SHADER_RESOURCE))
        reason = "a depth format cannot be sampled: create the typeless format";
    else if (desc.usage == Usage::Dynamic && desc.mipLevels != 1)
        reason = "dynamic textures have one level";
    else if (desc.usage == Usage::Immutable && initial.empty())
        reason = "immutable without initial data";
    if (reason != nullptr)
        return false;

    // desc still holds the caller's 0 at this point. CreateTexture2D expands it by the same rule,
    // and the two must agree, or the data would be checked against a different number of levels
    // than the back-end receives.
    const uint32_t mips = desc.mipLevels == 0 ? FullMipCount(desc.width, desc.height) : desc.mipLevels;
    if (!initial.empty())
    {
        // Initial data is all or nothing: a cube map with 3 levels needs exactly 18 entries. The
        // product is computed as size_t to avoid a 32-bit overflow.
        if (initial.size() != size_t(mips) * desc.arraySize)
        {
            reason = "initial data for a different number of subresources";
            return false;
        }
        for (size_t i = 0; i < initial.size(); ++i)
        {
            // Entries come slice by slice with all levels of a slice together, the numbering the
            // copy calls use. With 3 levels, entry 4 is level 1 of slice 1.
            const uint32_t mip = uint32_t(i % mips);
            const uint32_t rowBytes = RowBytes(desc.format, MipSize(desc.width, mip));
            const uint32_t rows = RowCount(desc.format, MipSize(desc.height, mip));
            const SubresourceData& data = initial[i];
            // The last row need not be padded to the pitch. With a pitch of 256, rows of 200 bytes
            // and 4 rows, 256 * 3 + 200 = 968 bytes are enough. The sum is done in 64 bits so that
            // a large pitch cannot wrap it. RowCount must give at least 1, or rows - 1 would wrap.
            if (data.data == nullptr || data.rowPitch < rowBytes ||
                uint64_t(data.size) < uint64_t(data.rowPitch) * (rows - 1) + rowBytes)
            {
                reason = "initial data shorter than described";
                return false;
            }
        }
    }
    return true;
}

TextureHandle CDevice::CreateTexture2D(const TextureDesc& desc, std::span<const SubresourceData> initial)
{
    const char* op = "CreateTexture2D";
    CCallLock lock(*this);
    if (!NeedDevice(op))
        return TextureHandle();
    // CheckTexture requires this to start as null.
    const char* reason = nullptr;
    if (!CheckTexture(desc, initial, reason))
    {
        Refuse(op, reason);
        return TextureHandle();
    }
    // The back-end and the record both get the expanded level count, not the 0 of the request.
    // CopySubresourceRegion divides by the stored value and the view checks compare against it, so
    // a 0 must not reach the record.
    TextureDesc full = desc;
    if (full.mipLevels == 0)
        full.mipLevels = FullMipCount(desc.width, desc.height);
    std::unique_ptr<SObject> object = m_backend.CreateTexture2D(full, initial);
    if (!object)
        return TextureHandle();
    SRecord* record = nullptr;
    TextureHandle handle{Register(ObjectKind::Texture, std::move(object), op, &record)};
    if (record != nullptr)
    {
        record->texture = full;
        // One element per subresource, 0 for unmapped and 1 for mapped. Without CPU access the
        // vector stays empty, which Unmap reads as nothing being mapped.
        if (full.cpuAccess != 0)
            record->mapped.assign(size_t(full.mipLevels) * full.arraySize, 0);
    }
    return handle;
}

// Common start of the three view creators: checks the device and resolves the texture. The record
// comes back both as the result and through textureRecord, and null means the caller should return
// an empty handle. The caller must hold the call lock for as long as it uses the record.
CDevice::SRecord* CDevice::ResolveView(ObjectKind kind, TextureHandle texture, const char* operation,
                                       SRecord*& textureRecord)
{
    textureRecord = nullptr;
    if (!NeedDevice(operation))
        return nullptr;
    bool ok = true;
    textureRecord = Resolve(ObjectKind::Texture, texture.value, operation, ok);
    // An empty handle leaves ok set, so it has to be refused here; a view needs a texture. A
    // handle that failed to resolve has cleared ok and gets no second message.
    if (textureRecord == nullptr && ok)
        Refuse(operation, "no texture");
    return textureRecord;
}

// Fills the gaps in the description from the texture, checks the completed view, creates it and
// then links it to its texture. A null desc asks for a view of the whole texture in its own
// format.
ShaderResourceViewHandle CDevice::CreateShaderResourceView(TextureHandle texture, const ShaderResourceViewDesc* desc)
{
    const char* op = "CreateShaderResourceView";
    CCallLock lock(*this);
    SRecord* tex = nullptr;
    if (ResolveView(ObjectKind::ShaderResourceView, texture, op, tex) == nullptr)
        return ShaderResourceViewHandle();
    ShaderResourceViewDesc view = desc != nullptr ? *desc : ShaderResourceViewDesc();
    // The cube dimension is filled in when no description is given. A caller that passes one for a
    // cube map must set TextureCube itself, or the dimension test below refuses it.
    if (desc == nullptr && tex->texture.cube)
        view.dimension = ViewDimension::TextureCube;
    // For a typeless texture this yields a typeless view format, which is refused below. Such
    // textures need a description that names a concrete format.
    if (view.format == Format::UNKNOWN)
        view.format = tex->texture.format;
    // 0 levels means all from mostDetailedMip down: with 9 levels and a start at 2, the view gets
    // 7. The condition keeps the subtraction from wrapping; a start past the end leaves 0, which
    // the last test refuses.
    if (view.mipLevels == 0 && view.mostDetailedMip < tex->texture.mipLevels)
        view.mipLevels = tex->texture.mipLevels - view.mostDetailedMip;
    const char* reason = nullptr;
    // The checks see the completed description, so filled-in values must pass the same rules as
    // given ones. The level sum is widened to 64 bits so that a huge start plus a count cannot
    // wrap back into range.
    if (!(tex->texture.bindFlags & BIND_SHADER_RESOURCE))
        reason = "texture not bound as shader resource";
    else if (!IsKnownFormat(view.format) || IsTypeless(view.format) || IsDepthFormat(view.format) ||
             !AreViewCompatible(tex->texture.format, view.format))
        reason = "view format does not fit the texture";
    else if (!InRange(view.dimension, ViewDimension::TextureCube) ||
             (view.dimension == ViewDimension::TextureCube) != tex->texture.cube)
        reason = "view dimension does not fit the texture";
    else if (view.mipLevels == 0 || uint64_t(view.mostDetailedMip) + view.mipLevels > tex->texture.mipLevels)
        reason = "mip range outside the texture";
    if (reason != nullptr)
    {
        Refuse(op, reason);
        return ShaderResourceViewHandle();
    }
    std::unique_ptr<SObject> object = m_backend.CreateShaderResourceView(TextureRef(*tex), view);
    if (!object)
        return ShaderResourceViewHandle();
    const uint16_t parent = texture.value;
    SRecord* record = nullptr;
    ShaderResourceViewHandle handle{Register(ObjectKind::ShaderResourceView, std::move(object), op, &record)};
    if (record != nullptr)
    {
        // The view remembers its texture and the texture counts its views, so the two must be
        // updated together. This happens after registration has succeeded, so a failed creation
        // leaves the count unchanged. The texture is looked up again through its handle, since tex
        // was resolved before Register added a record.
        record->parent = parent;
        ++Find(ObjectKind::Texture, parent)->references;
    }
    return handle;
}

RenderTargetViewHandle CDevice::CreateRenderTargetView(TextureHandle texture, const RenderTargetViewDesc* desc)
{
    const char* op = "CreateRenderTargetView";
    CCallLock lock(*this);
    SRecord* tex = nullptr;
    if (ResolveView(ObjectKind::RenderTargetView, texture, op, tex) == nullptr)
        return RenderTargetViewHandle();
    RenderTargetViewDesc view = desc != nullptr ? *desc : RenderTargetViewDesc();
    if (view.format == Format::UNKNOWN)
        view.format = tex->texture.format;
    const char* reason = nullptr;
    // A typeless format taken over from the texture fails IsColourFormat, so a typeless texture
    // needs a description with a concrete format. Cube maps get no render target view, and
    // mipSlice must name an existing level.
    if (!(tex->texture.bindFlags & BIND_RENDER_TARGET))
        reason = "texture not bound as render target";
    else if (!IsColourFormat(view.format) || IsBlockFormat(view.format) ||
             !AreViewCompatible(tex->texture.format, view.format))
        reason = "view format does not fit the texture";
    else if (view.mipSlice >= tex->texture.mipLevels || tex->texture.cube)
        reason = "mip or dimension outside the texture";
    if (reason != nullptr)
    {
        Refuse(op, reason);
        return RenderTargetViewHandle();
    }
    std::unique_ptr<SObject> object = m_backend.CreateRenderTargetView(TextureRef(*tex), view);
    if (!object)
        return RenderTargetViewHandle();
    SRecord* record = nullptr;
    RenderTargetViewHandle handle{Register(ObjectKind::RenderTargetView, std::move(object), op, &record)};
    // Same parent and reference bookkeeping as for shader resource views; it must stay behind the
    // registration.
    if (record != nullptr)
    {
        record->parent = texture.value;
        ++Find(ObjectKind::Texture, texture.value)->references;
    }
    return handle;
}

DepthStencilViewHandle CDevice::CreateDepthStencilView(TextureHandle texture, const DepthStencilViewDesc* desc)
{
    const char* op = "CreateDepthStencilView";
    CCallLock lock(*this);
    SRecord* tex = nullptr;
    if (ResolveView(ObjectKind::DepthStencilView, texture, op, tex) == nullptr)
        return DepthStencilViewHandle();
    DepthStencilViewDesc view = desc != nullptr ? *desc : DepthStencilViewDesc();
    if (view.format == Format::UNKNOWN)
        view.format = tex->texture.format;
    const char* reason = nullptr;
    // A texture stored as R24G8_TYPELESS needs a description naming a depth format of its family,
    // because the inherited typeless format is not a depth format. The read-only flags depend on
    // the feature level, and a read-only stencil additionally needs a format that has one.
    if (!(tex->texture.bindFlags & BIND_DEPTH_STENCIL))
        reason = "texture not bound as depth-stencil";
    else if (!IsDepthFormat(view.format) || !AreViewCompatible(tex->texture.format, view.format))
        reason = "view format does not fit the texture";
    else if (view.readOnlyStencil && !HasStencilPart(view.format))
        reason = "read-only stencil without a stencil part";
    else if ((view.readOnlyDepth || view.readOnlyStencil) && m_level < FeatureLevel::Level_11_0)
        reason = "read-only depth views need feature level 11.0";
    if (reason != nullptr)
    {
        Refuse(op, reason);
        return DepthStencilViewHandle();
    }
    std::unique_ptr<SObject> object = m_backend.CreateDepthStencilView(TextureRef(*tex), view);
    if (!object)
        return DepthStencilViewHandle();
    SRecord* record = nullptr;
    DepthStencilViewHandle handle{Register(ObjectKind::DepthStencilView, std::move(object), op, &record)};
    if (record != nullptr)
    {
        record->parent = texture.value;
        ++Find(ObjectKind::Texture, texture.value)->references;
    }
    return handle;
}

// The bytes are not examined here beyond being present; whether they form a usable shader is up to
// the back-end, and a null object from it becomes an empty handle. CreatePixelShader follows the
// same steps.
VertexShaderHandle CDevice::CreateVertexShader(const void* code, size_t size)
{
    CCallLock lock(*this);
    if (!NeedDevice("CreateVertexShader"))
        return VertexShaderHandle();
    if (code == nullptr || size == 0)
    {
        Refuse("CreateVertexShader", "no code");
        return VertexShaderHandle();
    }
    return CreateObject<ObjectKind::VertexShader>(
        "CreateVertexShader", [&] { return m_backend.CreateVertexShader(static_cast<const uint8_t*>(code), size); });
}

PixelShaderHandle CDevice::CreatePixelShader(const void* code, size_t size)
{
    CCallLock lock(*this);
    if (!NeedDevice("CreatePixelShader"))
        return PixelShaderHandle();
    if (code == nullptr || size == 0)
    {
        Refuse("CreatePixelShader", "no code");
        return PixelShaderHandle();
    }
    return CreateObject<ObjectKind::PixelShader>(
        "CreatePixelShader", [&] { return m_backend.CreatePixelShader(static_cast<const uint8_t*>(code), size); });
}

InputLayoutHandle CDevice::CreateInputLayout(std::span<const InputElement> elements, const void* signature,
                                             size_t size)
{
    const char* op = "CreateInputLayout";
    CCallLock lock(*this);
    if (!NeedDevice(op))
        return InputLayoutHandle();
    const char* reason = nullptr;
    if (elements.empty() || elements.size() > kMaxInputElements)
        reason = "1 to 16 elements";
    else if (signature == nullptr || size == 0)
        reason = "no vertex program to check against";
    // The loop runs on after a failure, but the null test keeps the first reason. The step rate
    // must agree with perInstance: a per-instance element needs a rate of at least 1, a per-vertex
    // element needs 0. Input slots stop at 1, as in IASetVertexBuffers.
    for (const InputElement& element : elements)
        if (reason == nullptr &&
            (element.semanticName == nullptr || element.semanticName[0] == 0 || !IsColourFormat(element.format) ||
             IsBlockFormat(element.format) || element.inputSlot >= 2 ||
             (element.perInstance ? element.instanceStepRate == 0 : element.instanceStepRate != 0)))
            reason = "an element cannot be honoured";
    if (reason != nullptr)
    {
        Refuse(op, reason);
        return InputLayoutHandle();
    }
    return CreateObject<ObjectKind::InputLayout>(op, [&] {
        return m_backend.CreateInputLayout(elements, static_cast<const uint8_t*>(signature), size);
    });
}

BlendStateHandle CDevice::CreateBlendState(const BlendDesc& desc)
{
    const char* op = "CreateBlendState";
    CCallLock lock(*this);
    if (!NeedDevice(op))
        return BlendStateHandle();
    // Upper bound for all four factors, so InverseDestinationColour has to stay the last
    // enumerator.
    const BlendFactor last = BlendFactor::InverseDestinationColour;
    // Comparing writeMask by size finds unknown bits on the condition that COLOUR_WRITE_ALL has
    // all its lower bits set.
    if (!InRange(desc.source, last) || !InRange(desc.destination, last) || !InRange(desc.sourceAlpha, last) ||
        !InRange(desc.destinationAlpha, last) || !InRange(desc.op, BlendOp::Max) ||
        !InRange(desc.opAlpha, BlendOp::Max) || desc.writeMask > COLOUR_WRITE_ALL)
    {
        Refuse(op, "description cannot be honoured");
        return BlendStateHandle();
    }
    return CreateObject<ObjectKind::BlendState>(op, [&] { return m_backend.CreateBlendState(desc); });
}

DepthStencilStateHandle CDevice::CreateDepthStencilState(const DepthStencilDesc& desc)
{
    const char* op = "CreateDepthStencilState";
    CCallLock lock(*this);
    if (!NeedDevice(op))
        return DepthStencilStateHandle();
    // Applied to both faces whatever the rest of the description says, so even a face that goes
    // unused must hold valid enum values.
    auto faceOk = [](const StencilFace& face) {
        return InRange(face.failOp, StencilOp::Decrement) && InRange(face.depthFailOp, StencilOp::Decrement) &&
               InRange(face.passOp, StencilOp::Decrement) && InRange(face.func, Comparison::Always);
    };
    if (!InRange(desc.depthFunc, Comparison::Always) || !faceOk(desc.front) || !faceOk(desc.back))
    {
        Refuse(op, "description cannot be honoured");
        return DepthStencilStateHandle();
    }
    return CreateObject<ObjectKind::DepthStencilState>(op, [&] { return m_backend.CreateDepthStencilState(desc); });
}

RasterizerStateHandle CDevice::CreateRasterizerState(const RasterizerDesc& desc)
{
    const char* op = "CreateRasterizerState";
    CCallLock lock(*this);
    if (!NeedDevice(op))
        return RasterizerStateHandle();
    // Wireframe and Back must remain the last enumerators of their enums, or new values would be
    // refused here.
    if (!InRange(desc.fill, FillMode::Wireframe) || !InRange(desc.cull, CullMode::Back))
    {
        Refuse(op, "description cannot be honoured");
        return RasterizerStateHandle();
    }
    return CreateObject<ObjectKind::RasterizerState>(op, [&] { return m_backend.CreateRasterizerState(desc); });
}

SamplerStateHandle CDevice::CreateSamplerState(const SamplerDesc& desc)
{
    const char* op = "CreateSamplerState";
    CCallLock lock(*this);
    if (!NeedDevice(op))
        return SamplerStateHandle();
    // maxAnisotropy has to be 1 to 16 whatever the filter, so 0 is refused even where anisotropy
    // plays no part. The LOD test is negated to refuse NaN as well; equal limits pass and pin
    // sampling to one level.
    if (!InRange(desc.filter, Filter::ComparisonLinearMinMagPointMip) || !InRange(desc.addressU, AddressMode::Border) ||
        !InRange(desc.addressV, AddressMode::Border) || !InRange(desc.addressW, AddressMode::Border) ||
        !InRange(desc.comparison, Comparison::Always) || desc.maxAnisotropy < 1 || desc.maxAnisotropy > 16 ||
        !(desc.minLod <= desc.maxLod))
    {
        Refuse(op, "description cannot be honoured");
        return SamplerStateHandle();
    }
    return CreateObject<ObjectKind::SamplerState>(op, [&] { return m_backend.CreateSamplerState(desc); });
}

QueryHandle CDevice::CreateQuery(QueryKind kind)
{
    const char* op = "CreateQuery";
    CCallLock lock(*this);
    if (!NeedDevice(op))
        return QueryHandle();
    // A new query kind must be admitted here before the back-end can see it. GetData returns a
    // single 64-bit value, which a new kind would have to fit.
    if (kind != QueryKind::Occlusion)
    {
        Refuse(op, "unknown query kind");
        return QueryHandle();
    }
    return CreateObject<ObjectKind::Query>(op, [&] { return m_backend.CreateQuery(kind); });
}

} // namespace gpu
