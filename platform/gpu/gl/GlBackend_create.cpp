// Object creation, realisation on the context's thread, and destruction.
#include "platform/gpu/gl/GlBackend.h"

#include "platform/gpu/gl/GlFormats.h"
#include "platform/gpu/gl/GlVertexInputs.h"

#include <cstdio>
#include <cstring>

#ifndef GL_TEXTURE_MAX_ANISOTROPY
// Core GL names this token only from 4.6 on; older headers carry it with an EXT suffix and the
// same value, so defining it here is enough for either.
#define GL_TEXTURE_MAX_ANISOTROPY 0x84FE
#endif

namespace gpu
{

namespace
{
// Any format outside these four counts as colour. The answer is stored in the texture and decides
// in RealiseView whether a view keeps the storage format and picks depth or stencil for sampling.
bool IsDepthInternal(uint32_t internalFormat)
{
    return internalFormat == GL_DEPTH_COMPONENT16 || internalFormat == GL_DEPTH_COMPONENT32F ||
           internalFormat == GL_DEPTH24_STENCIL8 || internalFormat == GL_DEPTH32F_STENCIL8;
}

GLenum GlAddressMode(AddressMode mode)
{
    // The enum value is the index, so the entries must stay in the order of AddressMode. The
    // assertion below catches a changed count, not a changed order.
    static constexpr GLenum kModes[] = {GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER};
    static_assert(std::size(kModes) == size_t(AddressMode::Border) + 1);
    return kModes[size_t(mode)];
}

// A short key for messages about a program the back-end knows only by its
// bytes: the FNV-1a hash of the bytes.
std::string ProgramKey(const uint8_t* bytes, size_t size)
{
    uint32_t hash = 2166136261u;
    // Null or empty input skips the loop and gives the bare starting value, 811c9dc5, so a failure
    // message can still be built for a missing program.
    for (size_t i = 0; bytes != nullptr && i < size; ++i)
        hash = (hash ^ bytes[i]) * 16777619u;
    char text[16];
    std::snprintf(text, sizeof(text), "%08x", hash);
    return text;
}
} // namespace

namespace
{
// The format is the view's own and may differ from the texture's. Passing realised as true is for
// views that need no GL object: Realise then returns at once for them. The cast relies on the
// reference holding an SGlTexture.
std::unique_ptr<SGlView> NewView(GlViewKind kind, const STextureRef& texture, Format format, uint32_t mip,
                                 bool realised = false)
{
    auto view = std::make_unique<SGlView>();
    view->kind = kind;
    view->texture = static_cast<SGlTexture*>(texture.object);
    view->format = format;
    view->mip = mip;
    view->realised = realised;
    return view;
}
} // namespace

// The common last step of the Create methods that need a GL object. The caller gets its object
// either way; off the context's thread, or without a context, only the GL part is put off. A queue
// entry's first field points to an object to realise without owning it, its second owns one to
// destroy, so all fields that Realise reads must be set before this call.
template <typename T>
std::unique_ptr<SObject> CGlBackend::Made(std::unique_ptr<T> object)
{
    // The thread test comes first so that EnsureContext is not called from any other thread.
    if (OnContextThread() && EnsureContext("create"))
        Realise(*object);
    else
        m_pending.push_back({object.get(), nullptr});
    return object;
}

// Finds the concrete type by dynamic_cast and runs its GL creation at most once. Types that need
// nothing here, such as states, programs and target views, are created with the flag already set.
void CGlBackend::Realise(SGlObject& object)
{
    if (object.realised)
        return;
    // Set before the work, so a creation that GL refuses is not tried again.
    object.realised = true;
    if (auto* buffer = dynamic_cast<SGlBuffer*>(&object))
        RealiseBuffer(*buffer);
    else if (auto* texture = dynamic_cast<SGlTexture*>(&object))
        RealiseTexture(*texture);
    else if (auto* view = dynamic_cast<SGlView*>(&object))
        RealiseView(*view);
    else if (auto* layout = dynamic_cast<SGlInputLayout*>(&object))
        RealiseInputLayout(*layout);
    else if (auto* sampler = dynamic_cast<SGlSampler*>(&object))
        RealiseSampler(*sampler);
    else if (auto* query = dynamic_cast<SGlQuery*>(&object))
        m_gl.CreateQueries(GL_SAMPLES_PASSED, 1, &query->name);
}

// --- Buffers and textures -------------------------------------------------------

std::unique_ptr<SObject> CGlBackend::CreateBuffer(const BufferDesc& desc, const void* initialData)
{
    if (!IsOpen())
        return nullptr;
    auto buffer = std::make_unique<SGlBuffer>();
    buffer->desc = desc;
    // The bytes are copied because RealiseBuffer may run later, when the caller's memory may be
    // gone. The caller must supply at least desc.byteWidth bytes.
    if (initialData != nullptr)
        buffer->initial.assign(static_cast<const uint8_t*>(initialData),
                               static_cast<const uint8_t*>(initialData) + desc.byteWidth);
    return Made(std::move(buffer));
}

// NamedBufferStorage makes storage whose size and flags cannot change afterwards, so the usage has
// to be turned into flags first.
void CGlBackend::RealiseBuffer(SGlBuffer& buffer)
{
    GLbitfield flags = 0;
    // GL_DYNAMIC_STORAGE_BIT permits later sub-data updates and the map bits permit mapping. An
    // Immutable buffer gets neither, so its contents must come from the initial data or the zero
    // fill below.
    switch (buffer.desc.usage)
    {
    case Usage::Dynamic: flags = GL_MAP_WRITE_BIT | GL_DYNAMIC_STORAGE_BIT; break;
    case Usage::Staging: flags = GL_MAP_READ_BIT | GL_MAP_WRITE_BIT | GL_DYNAMIC_STORAGE_BIT; break;
    case Usage::Default: flags = GL_DYNAMIC_STORAGE_BIT; break;
    case Usage::Immutable: flags = 0; break;
    }
    m_gl.CreateBuffers(1, &buffer.name);
    if (!buffer.initial.empty())
        m_gl.NamedBufferStorage(buffer.name, GLsizeiptr(buffer.desc.byteWidth), buffer.initial.data(), flags);
    else
    {
        // Unset bytes read as zero, as on the null back-end. The driver
        // fills them: a large ring (the decals' 64 MB) needs no zeroed copy
        // of its own size in our memory first.
        m_gl.NamedBufferStorage(buffer.name, GLsizeiptr(buffer.desc.byteWidth), nullptr, flags);
        // Null data means a fill with zeros. The one-byte element suits any byteWidth, and a clear
        // does not need the dynamic storage flag, so it works for Immutable buffers as well.
        m_gl.ClearNamedBufferData(buffer.name, GL_R8, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    }
    buffer.initial = {};
}

std::unique_ptr<SObject> CGlBackend::CreateTexture2D(const TextureDesc& desc, std::span<const SubresourceData> initial)
{
    // A zero internalFormat marks a format that has no GL storage here; the caller gets null and
    // no message.
    if (!IsOpen() || GetGlFormat(desc.format).internalFormat == 0)
        return nullptr;
    auto texture = std::make_unique<SGlTexture>();
    texture->desc = desc;
    texture->target = desc.cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    // The storage format depends on the bind flags as well as the format, so the depth and stencil
    // tests below look at the chosen storage format, not at desc.format.
    texture->internalFormat = GetGlStorageFormat(desc.format, desc.bindFlags);
    texture->depth = IsDepthInternal(texture->internalFormat);
    texture->stencil =
        texture->internalFormat == GL_DEPTH24_STENCIL8 || texture->internalFormat == GL_DEPTH32F_STENCIL8;
    // Keep tight copies of the initial image until it is uploaded.
    texture->images.resize(initial.size());
    for (size_t i = 0; i < initial.size(); ++i)
    {
        // Images come as all mips of the first face, then all mips of the next. With 4 mip levels,
        // image 6 is mip 2 of face 1. UploadImage splits the index in the same way.
        const uint32_t mip = uint32_t(i % desc.mipLevels);
        const uint32_t rowBytes = RowBytes(desc.format, texture->Width(mip));
        const uint32_t rows = RowCount(desc.format, texture->Height(mip));
        std::vector<uint8_t>& image = texture->images[i];
        image.resize(size_t(rowBytes) * rows);
        // Source rows lie rowPitch apart, the copy's rows rowBytes apart. With 12 bytes per row
        // and a pitch of 16, row 2 is read from offset 32 and written at offset 24.
        for (uint32_t row = 0; row < rows; ++row)
            std::memcpy(&image[size_t(row) * rowBytes],
                        static_cast<const uint8_t*>(initial[i].data) + size_t(row) * initial[i].rowPitch, rowBytes);
    }
    return Made(std::move(texture));
}

// Storage must exist before any image or clear can go into it. For a cube map the single
// TextureStorage2D call allocates all six faces.
void CGlBackend::RealiseTexture(SGlTexture& texture)
{
    m_gl.CreateTextures(texture.target, 1, &texture.name);
    m_gl.TextureStorage2D(texture.name, GLsizei(texture.desc.mipLevels), texture.internalFormat,
                          GLsizei(texture.desc.width), GLsizei(texture.desc.height));
    // The highest level is an index, hence the minus one: 5 mip levels give a maximum level of 4.
    m_gl.TextureParameteri(texture.name, GL_TEXTURE_MAX_LEVEL, GLint(texture.desc.mipLevels - 1));
    // If there are initial images, there must be one for each mip of each array slice, because the
    // upload loop runs to this count and not to the size of the list.
    const uint32_t subresources = texture.desc.mipLevels * texture.desc.arraySize;
    // ClearTexImage rejects compressed formats, so a compressed texture without initial data is
    // left unfilled. The back buffer is not cleared either.
    const bool compressed = GetGlFormat(texture.desc.format).flags & GL_FORMAT_COMPRESSED;
    if (!texture.images.empty())
    {
        for (uint32_t i = 0; i < subresources; ++i)
            UploadImage(texture, i, texture.images[i].data());
    }
    else if (!compressed && !texture.backBuffer)
    {
        // Unset texels read as zero, as on the null back-end.
        const SGlFormat& row = GetGlFormat(texture.desc.format);
        // Each call clears a whole level, which for a cube map includes every face.
        for (uint32_t mip = 0; mip < texture.desc.mipLevels; ++mip)
            m_gl.ClearTexImage(texture.name, GLint(mip), row.clientFormat, row.clientType, nullptr);
    }
    // The copies are needed only once, since a texture is realised a single time; clearing the
    // list frees their pixels.
    texture.images.clear();
}

// Writes one whole mip of one face. The bytes must be tightly packed, RowBytes times RowCount in
// all, because no pitch is passed along.
void CGlBackend::UploadImage(SGlTexture& texture, uint32_t subresource, const uint8_t* bytes)
{
    const SGlFormat& row = GetGlFormat(texture.desc.format);
    const uint32_t mip = subresource % texture.desc.mipLevels;
    const uint32_t face = subresource / texture.desc.mipLevels;
    const GLsizei width = GLsizei(texture.Width(mip));
    const GLsizei height = GLsizei(texture.Height(mip));
    const size_t size = size_t(RowBytes(texture.desc.format, uint32_t(width))) *
                        RowCount(texture.desc.format, uint32_t(height));
    // Declared outside the branch because bytes may point into it until the upload call below has
    // returned.
    std::vector<uint8_t> swapped;
    if (row.flags & GL_FORMAT_SWAP_D24S8)
    {
        swapped.assign(bytes, bytes + size);
        // The words are rearranged in a copy, as the source is const and belongs to the caller.
        // Each texel is one 32-bit word, so the count is the size divided by 4.
        SwapD24S8ToGl(reinterpret_cast<uint32_t*>(swapped.data()), size / 4);
        bytes = swapped.data();
    }
    if (row.flags & GL_FORMAT_COMPRESSED)
    {
        // The direct-state-access calls treat a cube map as a stack of six layers: the face goes
        // in as the z offset with a depth of 1, and the 2D calls do not accept a cube map.
        if (texture.desc.cube)
            m_gl.CompressedTextureSubImage3D(texture.name, GLint(mip), 0, 0, GLint(face), width, height, 1,
                                             row.internalFormat, GLsizei(size), bytes);
        else
            m_gl.CompressedTextureSubImage2D(texture.name, GLint(mip), 0, 0, width, height, row.internalFormat,
                                             GLsizei(size), bytes);
    }
    else if (texture.desc.cube)
        m_gl.TextureSubImage3D(texture.name, GLint(mip), 0, 0, GLint(face), width, height, 1, row.clientFormat,
                               row.clientType, bytes);
    else
        m_gl.TextureSubImage2D(texture.name, GLint(mip), 0, 0, width, height, row.clientFormat, row.clientType,
                               bytes);
}

std::unique_ptr<SObject> CGlBackend::CreateBackBuffer(const TextureDesc& desc)
{
    if (!IsOpen())
        return nullptr;
    auto texture = std::make_unique<SGlTexture>();
    texture->desc = desc;
    texture->target = GL_TEXTURE_2D;
    texture->internalFormat = GetGlStorageFormat(desc.format, desc.bindFlags);
    // Must be set before Made, which may realise the texture at once: RealiseTexture reads it to
    // skip the clear.
    texture->backBuffer = true;
    // The device layer has let the swap chain's previous one go: only this
    // one is drawn in the window from now on.
    m_windowBackBuffer = texture.get();
    // The texture that stands for the window has changed, so the framebuffer state in use can no
    // longer be relied on.
    m_dirty |= DIRTY_FRAMEBUFFER;
    return Made(std::move(texture));
}

// --- Views --------------------------------------------------------------------------

std::unique_ptr<SObject> CGlBackend::CreateShaderResourceView(const STextureRef& texture,
                                                              const ShaderResourceViewDesc& desc)
{
    if (!IsOpen())
        return nullptr;
    auto view = NewView(GlViewKind::ShaderResource, texture, desc.format, desc.mostDetailedMip);
    // These two are filled in before Made because RealiseView reads them, possibly during that
    // very call.
    view->dimension = desc.dimension;
    view->mipLevels = desc.mipLevels;
    return Made(std::move(view));
}

// Target views are framebuffer attachments: nothing to make in GL.
std::unique_ptr<SObject> CGlBackend::CreateRenderTargetView(const STextureRef& texture,
                                                            const RenderTargetViewDesc& desc)
{
    if (!IsOpen())
        return nullptr;
    return NewView(GlViewKind::RenderTarget, texture, desc.format, desc.mipSlice, true);
}

std::unique_ptr<SObject> CGlBackend::CreateDepthStencilView(const STextureRef& texture,
                                                            const DepthStencilViewDesc& desc)
{
    if (!IsOpen())
        return nullptr;
    // The mip is fixed at 0, so depth is drawn to the top level only.
    return NewView(GlViewKind::DepthStencil, texture, desc.format, 0, true);
}

// Makes a second GL texture name that shares the storage of the first, with its own format, mip
// range and sampling parameters. The underlying texture must already be realised, as TextureView
// needs immutable storage to look into.
void CGlBackend::RealiseView(SGlView& view)
{
    const SGlTexture& texture = *view.texture;
    const SGlFormat& row = GetGlFormat(view.format);
    // Depth storage is viewed in its own format, sampling depth or stencil.
    const uint32_t internal = texture.depth ? texture.internalFormat : row.internalFormat;
    const bool cube = view.dimension == ViewDimension::TextureCube;
    // GenTextures and not CreateTextures: TextureView wants a name that has not been given a
    // target yet.
    m_gl.GenTextures(1, &view.name);
    // Levels are renumbered from the view's first mip. With mip 2 and 3 levels, the storage's
    // levels 2 to 4 become levels 0 to 2 of the view. A cube view covers six layers, any other
    // just layer 0.
    m_gl.TextureView(view.name, cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, texture.name, internal, view.mip,
                     view.mipLevels, 0, cube ? 6 : 1);
    // A combined texture yields either its depth or its stencil when sampled, not both at once.
    // The choice is a parameter of the view, so two views of one texture can differ.
    if (texture.depth)
        m_gl.TextureParameteri(view.name, GL_DEPTH_STENCIL_TEXTURE_MODE,
                               (row.flags & GL_FORMAT_STENCIL_VIEW) ? GL_STENCIL_INDEX : GL_DEPTH_COMPONENT);
    if (row.flags & (GL_FORMAT_STENCIL_VIEW | GL_FORMAT_INTEGER))
    {
        // Integer texels are complete only with nearest filtering (reads
        // are texel fetches; a bound sampler object overrides this anyway).
        m_gl.TextureParameteri(view.name, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        m_gl.TextureParameteri(view.name, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    // The single stored channel is red, but shaders expect it as alpha: a stored 0.5 reads as (0,
    // 0, 0, 0.5).
    if (row.flags & GL_FORMAT_ALPHA_FROM_RED)
    {
        m_gl.TextureParameteri(view.name, GL_TEXTURE_SWIZZLE_R, GL_ZERO);
        m_gl.TextureParameteri(view.name, GL_TEXTURE_SWIZZLE_G, GL_ZERO);
        m_gl.TextureParameteri(view.name, GL_TEXTURE_SWIZZLE_B, GL_ZERO);
        m_gl.TextureParameteri(view.name, GL_TEXTURE_SWIZZLE_A, GL_RED);
    }
    // The fourth channel reads as 1 whatever the storage holds.
    if (row.flags & GL_FORMAT_ALPHA_ONE)
        m_gl.TextureParameteri(view.name, GL_TEXTURE_SWIZZLE_A, GL_ONE);
}

// --- Programs and layouts -------------------------------------------------------------

std::unique_ptr<SObject> CGlBackend::CreateShader(GlStage stage, const uint8_t* code, size_t size)
{
    const char* operation = stage == GlStage::Vertex ? "CreateVertexShader" : "CreatePixelShader";
    if (!IsOpen())
        return nullptr;
    SGlProgramHeader header;
    std::string reason;
    // The comma expression sets the reason and yields true, so a program that parses but has the
    // wrong stage also takes the failure path. When parsing itself fails, the right-hand side is
    // not evaluated and the parser's reason stays.
    if (!ParseGlProgram(code, size, header, reason) ||
        (header.stage != stage && (reason = "a program of the other stage", true)))
    {
        Fail(std::string(operation) + " failed: program " + ProgramKey(code, size) + " (" + std::to_string(size) +
             " bytes): " + reason);
        return nullptr;
    }
    auto shader = std::make_unique<SGlShader>();
    shader->stage = stage;
    std::memcpy(shader->samplerSlots, header.samplerSlots, sizeof(shader->samplerSlots));
    // The text is copied, so the shader does not depend on the caller's bytes when it compiles
    // later.
    shader->source.assign(header.source);
    shader->readsRows = stage == GlStage::Pixel && ReadsWindowRows(shader->source);
    shader->key = ProgramKey(code, size);
    // Nothing of GL is made yet: the program compiles at its first draw
    // (CompileShader), so the hundreds a start-up creates cost nothing
    // until they are used.
    shader->realised = true;
    return shader;
}

// Compiles on the first call and afterwards answers from the stored result. A failure is
// remembered too: program stays 0, and later calls return false without compiling or reporting
// again.
bool CGlBackend::CompileShader(SGlShader& shader)
{
    if (shader.compiled)
        return shader.program != 0;
    shader.compiled = true;
    shader.program = CompileProgram(shader.stage, shader.source, shader.key);
    // A program that reads window rows keeps its source for its window
    // twin (DrawnPixelProgram) unless it does not compile at all.
    if (!shader.readsRows || shader.program == 0)
        shader.source = {};
    return shader.program != 0;
}

// Chooses the program for a draw: the ordinary one, or the window twin when drawing in the window
// with a program that reads window rows. CompileShader must have succeeded first, since the twin
// is built from the source it keeps.
uint32_t CGlBackend::DrawnPixelProgram(SGlShader& shader)
{
    if (!m_drawsInWindow || !shader.readsRows)
        return shader.program;
    // The twin is also tried just once. If it fails, windowProgram stays 0 and that is what later
    // window draws receive.
    if (!shader.windowCompiled)
    {
        shader.windowCompiled = true;
        shader.windowProgram = CompileProgram(shader.stage, MakeWindowRowsSource(shader.source), shader.key);
        shader.source = {};
    }
    return shader.windowProgram;
}

// Compiles and links a single-stage separable program in one call. Returns its name, or 0 after
// reporting the log through Fail; a failed program is deleted here, so the caller has nothing to
// release.
uint32_t CGlBackend::CompileProgram(GlStage stage, const std::string& source, const std::string& key)
{
    const char* text = source.c_str();
    const GLuint program =
        m_gl.CreateShaderProgramv(stage == GlStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, 1, &text);
    // Stays 0 when no program name was made, so that case and a failed link share the error path.
    // A compile error shows up as a failed link, with its text in the program's log.
    GLint linked = 0;
    if (program != 0)
        m_gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != 0)
        return program;
    std::string log;
    if (program != 0)
    {
        GLint length = 0;
        m_gl.GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        // At least one byte, so there is always room for the terminator even if GL reports a
        // length of 0.
        log.resize(size_t(std::max(length, 1)));
        m_gl.GetProgramInfoLog(program, GLsizei(log.size()), nullptr, log.data());
        // GL's length counts the terminating zero; cutting at the first zero leaves just the text,
        // and the loop then trims trailing newlines and spaces.
        log.resize(std::strlen(log.c_str()));
        while (!log.empty() && (log.back() == '\n' || log.back() == ' '))
            log.pop_back();
        m_gl.DeleteProgram(program);
    }
    Fail(std::string(stage == GlStage::Vertex ? "vertex" : "pixel") + " program " + key +
         " does not compile: " + (log.empty() ? "no log" : log));
    return 0;
}

std::unique_ptr<SObject> CGlBackend::CreateVertexShader(const uint8_t* code, size_t size)
{
    return CreateShader(GlStage::Vertex, code, size);
}

std::unique_ptr<SObject> CGlBackend::CreatePixelShader(const uint8_t* code, size_t size)
{
    return CreateShader(GlStage::Pixel, code, size);
}

std::unique_ptr<SObject> CGlBackend::CreateInputLayout(std::span<const InputElement> elements, const uint8_t*,
                                                       size_t)
{
    // Locations are fixed by semantic (GlVertexInputs.h), so the vertex
    // program the layout is meant for has nothing to add.
    if (!IsOpen())
        return nullptr;
    auto layout = std::make_unique<SGlInputLayout>();
    for (const InputElement& element : elements)
    {
        // A single element without a location or a vertex format rejects the whole layout, and the
        // message names the semantic at fault. The name may be null, hence the substitute text.
        const int32_t location = GetGlVertexLocation(element.semanticName, element.semanticIndex);
        if (location < 0 || GetGlFormat(element.format).attribSize == 0)
        {
            Fail(std::string("CreateInputLayout failed: ") +
                 (element.semanticName != nullptr ? element.semanticName : "(no semantic)") +
                 std::to_string(element.semanticIndex) +
                 (location < 0 ? " has no attribute location" : " has no vertex format"));
            return nullptr;
        }
        layout->attributes.push_back({uint32_t(location), element.inputSlot, element.byteOffset, element.format});
        layout->instanced = layout->instanced || element.perInstance;
    }
    return Made(std::move(layout));
}

// Records formats and slots only. No buffer is attached here, so one vertex array serves whichever
// vertex buffers are bound to its slots.
void CGlBackend::RealiseInputLayout(SGlInputLayout& layout)
{
    m_gl.CreateVertexArrays(1, &layout.vertexArray);
    for (const SGlAttribute& attribute : layout.attributes)
    {
        const SGlFormat& row = GetGlFormat(attribute.format);
        m_gl.EnableVertexArrayAttrib(layout.vertexArray, attribute.location);
        // Integer shader inputs must be fed through the IFormat call; the other one converts
        // values to float. The location is tested as well, because the shader's declared type
        // matters even if the format is not flagged as integer.
        if ((row.flags & GL_FORMAT_INTEGER) || IsGlIntegerLocation(attribute.location))
            m_gl.VertexArrayAttribIFormat(layout.vertexArray, attribute.location, GLint(row.attribSize), row.attribType,
                                          attribute.offset);
        else
            m_gl.VertexArrayAttribFormat(layout.vertexArray, attribute.location, GLint(row.attribSize), row.attribType,
                                         row.attribNormalised ? GL_TRUE : GL_FALSE, attribute.offset);
        m_gl.VertexArrayAttribBinding(layout.vertexArray, attribute.location, attribute.slot);
    }
    // The divisor is set for slot 1 alone, so per-instance elements have to come from that slot;
    // the other slots advance per vertex.
    if (layout.instanced)
        m_gl.VertexArrayBindingDivisor(layout.vertexArray, 1, 1);
}

// --- States and queries ------------------------------------------------------------------

std::unique_ptr<SObject> CGlBackend::CreateBlendState(const BlendDesc& desc)
{
    // State objects only carry their description and own no GL name. They therefore need neither
    // an open back-end nor Made, and DestroyNow has nothing of GL to delete for them.
    auto state = std::make_unique<SGlBlendState>();
    state->desc = desc;
    state->realised = true;
    return state;
}

std::unique_ptr<SObject> CGlBackend::CreateDepthStencilState(const DepthStencilDesc& desc)
{
    auto state = std::make_unique<SGlDepthStencilState>();
    state->desc = desc;
    state->realised = true;
    return state;
}

std::unique_ptr<SObject> CGlBackend::CreateRasterizerState(const RasterizerDesc& desc)
{
    auto state = std::make_unique<SGlRasterizerState>();
    state->desc = desc;
    state->realised = true;
    return state;
}

std::unique_ptr<SObject> CGlBackend::CreateSamplerState(const SamplerDesc& desc)
{
    if (!IsOpen())
        return nullptr;
    auto sampler = std::make_unique<SGlSampler>();
    sampler->desc = desc;
    return Made(std::move(sampler));
}

// An anisotropic sampler gets two GL objects, alike except for the anisotropy: a maximum of 8
// gives one with 8 and one with 1. With a maximum of 1 or any other filter, only the first is
// made.
void CGlBackend::RealiseSampler(SGlSampler& sampler)
{
    const SamplerDesc& desc = sampler.desc;
    const bool anisotropic = desc.filter == Filter::Anisotropic && desc.maxAnisotropy > 1;
    sampler.name = MakeGlSampler(desc, anisotropic ? float(desc.maxAnisotropy) : 1.0f);
    if (anisotropic)
        sampler.singleTexelName = MakeGlSampler(desc, 1.0f);
}

uint32_t CGlBackend::MakeGlSampler(const SamplerDesc& desc, float maxAnisotropy)
{
    uint32_t name = 0;
    m_gl.CreateSamplers(1, &name);
    // The defaults are full trilinear filtering, which Linear and Anisotropic keep; the other
    // cases change only what differs.
    GLenum minFilter = GL_LINEAR_MIPMAP_LINEAR;
    GLenum magFilter = GL_LINEAR;
    switch (desc.filter)
    {
    case Filter::Point: minFilter = GL_NEAREST_MIPMAP_NEAREST; magFilter = GL_NEAREST; break;
    case Filter::LinearMinMagPointMip:
    // Linear within a level but nearest between levels. Magnification has no levels to choose
    // from, so it stays linear.
    case Filter::ComparisonLinearMinMagPointMip: minFilter = GL_LINEAR_MIPMAP_NEAREST; break;
    case Filter::Linear:
    case Filter::Anisotropic: break;
    }
    m_gl.SamplerParameteri(name, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
    m_gl.SamplerParameteri(name, GL_TEXTURE_MAG_FILTER, GLint(magFilter));
    m_gl.SamplerParameteri(name, GL_TEXTURE_WRAP_S, GLint(GlAddressMode(desc.addressU)));
    m_gl.SamplerParameteri(name, GL_TEXTURE_WRAP_T, GLint(GlAddressMode(desc.addressV)));
    m_gl.SamplerParameteri(name, GL_TEXTURE_WRAP_R, GLint(GlAddressMode(desc.addressW)));
    m_gl.SamplerParameterfv(name, GL_TEXTURE_BORDER_COLOR, desc.borderColour);
    m_gl.SamplerParameterf(name, GL_TEXTURE_LOD_BIAS, desc.mipLodBias);
    m_gl.SamplerParameterf(name, GL_TEXTURE_MIN_LOD, desc.minLod);
    m_gl.SamplerParameterf(name, GL_TEXTURE_MAX_LOD, desc.maxLod);
    m_gl.SamplerParameterf(name, GL_TEXTURE_MAX_ANISOTROPY, maxAnisotropy);
    // Only the comparison filter turns comparing on: a lookup then returns the filtered result of
    // the test against the reference value instead of the stored depth.
    if (desc.filter == Filter::ComparisonLinearMinMagPointMip)
    {
        m_gl.SamplerParameteri(name, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        m_gl.SamplerParameteri(name, GL_TEXTURE_COMPARE_FUNC, GLint(GetGlComparison(desc.comparison)));
    }
    return name;
}

// The kind is ignored: Realise makes every query one that counts samples passed.
std::unique_ptr<SObject> CGlBackend::CreateQuery(QueryKind)
{
    if (!IsOpen())
        return nullptr;
    return Made(std::make_unique<SGlQuery>());
}

// --- Destruction ---------------------------------------------------------------------------

void CGlBackend::Destroy(std::unique_ptr<SObject> object)
{
    if (!object)
        return;
    // Off the context's thread the queue takes ownership, which keeps the object and its GL names
    // alive until they can be deleted there. Otherwise the object is freed on return, after
    // DestroyNow has deleted its names.
    if (OnContextThread() && EnsureContext("Destroy"))
        DestroyNow(*object);
    else
        m_pending.push_back({nullptr, std::move(object)});
}

// Clears every record of the object along with its GL names. GL may hand out a deleted name again,
// and a stale record would make a new object with that name look already bound. Names of 0 belong
// to objects that were not realised and are not deleted.
void CGlBackend::DestroyNow(SObject& object)
{
    ForgetBound(&object);
    if (auto* buffer = dynamic_cast<SGlBuffer*>(&object))
    {
        if (buffer->name != 0)
            m_gl.DeleteBuffers(1, &buffer->name);
        // ~0u stands for no known binding, so the next use of this slot does not match and binds
        // afresh.
        for (uint32_t& bound : m_glUniforms)
            bound = bound == buffer->name ? ~0u : bound;
    }
    else if (auto* texture = dynamic_cast<SGlTexture*>(&object))
    {
        if (m_windowBackBuffer == texture)
            m_windowBackBuffer = nullptr;
        if (m_drawnBackBuffer == texture)
        {
            m_drawnBackBuffer = nullptr;
            m_dirty |= DIRTY_FRAMEBUFFER;
        }
        // Done while the name is still known, so that framebuffers built on this texture do not
        // outlive it in the cache.
        ForgetFramebuffers(texture->name);
        if (texture->name != 0)
            m_gl.DeleteTextures(1, &texture->name);
    }
    else if (auto* view = dynamic_cast<SGlView*>(&object))
    {
        if (view->name != 0)
            m_gl.DeleteTextures(1, &view->name);
        for (uint32_t& bound : m_glTextures)
            bound = bound == view->name ? ~0u : bound;
    }
    else if (auto* shader = dynamic_cast<SGlShader*>(&object))
    {
        // Either may be 0: the first until the shader's first draw, the second unless a window
        // twin was built.
        for (const uint32_t program : {shader->program, shader->windowProgram})
            if (program != 0)
            {
                ForgetPipelines(program);
                m_gl.DeleteProgram(program);
            }
    }
    else if (auto* layout = dynamic_cast<SGlInputLayout*>(&object))
    {
        if (layout->vertexArray != 0)
        {
            // Deleting the bound vertex array would silently reset GL's binding to 0 and leave
            // m_boundVertexArray wrong, so the empty one is bound first and recorded.
            if (m_boundVertexArray == layout->vertexArray)
            {
                m_gl.BindVertexArray(m_emptyVertexArray);
                m_boundVertexArray = m_emptyVertexArray;
            }
            m_gl.DeleteVertexArrays(1, &layout->vertexArray);
        }
    }
    else if (auto* sampler = dynamic_cast<SGlSampler*>(&object))
    {
        for (const uint32_t name : {sampler->name, sampler->singleTexelName})
        {
            if (name == 0)
                continue;
            m_gl.DeleteSamplers(1, &name);
            for (uint32_t& bound : m_glSamplers)
                bound = bound == name ? ~0u : bound;
        }
    }
    else if (auto* query = dynamic_cast<SGlQuery*>(&object))
    {
        if (query->name != 0)
            m_gl.DeleteQueries(1, &query->name);
    }
}

// Compares addresses only, so it works for any type of object and an object that is not bound
// changes nothing. It must run while the object is still alive.
void CGlBackend::ForgetBound(const SObject* object)
{
    // A released object may still be bound; nothing may reach it later.
    auto forget = [&](auto*& pointer, uint32_t dirty) {
        // The dirty bit is raised only on a match, so releasing an unbound object causes no state
        // to be set again.
        if (pointer == object)
        {
            pointer = nullptr;
            m_dirty |= dirty;
        }
    };
    forget(m_bound.layout, DIRTY_VERTICES);
    for (auto*& buffer : m_bound.vertexBuffers)
        forget(buffer, DIRTY_VERTICES);
    forget(m_bound.indexBuffer, DIRTY_VERTICES);
    for (auto*& shader : m_bound.shaders)
        forget(shader, DIRTY_SHADERS);
    // Constants, resources and samplers raise no dirty bit. Their GL bindings are tracked by name
    // in separate arrays, which DestroyNow resets itself.
    for (auto& stage : m_bound.constants)
        for (auto*& buffer : stage)
            forget(buffer, 0);
    for (auto& stage : m_bound.resources)
        for (auto*& view : stage)
            forget(view, 0);
    for (auto& stage : m_bound.samplers)
        for (auto*& sampler : stage)
            forget(sampler, 0);
    for (auto*& view : m_bound.colour)
        forget(view, DIRTY_FRAMEBUFFER);
    forget(m_bound.depth, DIRTY_FRAMEBUFFER);
    forget(m_bound.blend, DIRTY_BLEND);
    forget(m_bound.depthStencil, DIRTY_DEPTH_STENCIL);
    forget(m_bound.rasterizer, DIRTY_RASTERIZER);
    // Views of a released texture go first, but a texture's own slots are
    // checked too for the back buffer's framebuffer.
    for (auto& stage : m_bound.resources)
        for (auto*& view : stage)
            if (view != nullptr && view->texture == object)
                view = nullptr;
}

} // namespace gpu
