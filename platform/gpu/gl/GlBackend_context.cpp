// The GL back-end's immediate context: bound state applied at draw time,
// clears, draws, maps, copies and queries.
#include "platform/gpu/gl/GlBackend.h"

#include "platform/gpu/gl/GlFormats.h"

#include <algorithm>
#include <cstring>

namespace gpu
{

namespace
{
// The table is indexed by the enumerator's value, so its order must follow the declaration of
// StencilOp. GL_INCR and GL_DECR stop at the ends of the range while the _WRAP forms roll over: on
// an 8-bit stencil of 255, GL_INCR leaves 255 and GL_INCR_WRAP gives 0.
GLenum GlStencilOp(StencilOp op)
{
    static constexpr GLenum kOps[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                      GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    // Ties the table's length to the last enumerator, so a value added before Decrement stops the
    // build. It checks the length only; two swapped entries would still compile.
    static_assert(std::size(kOps) == size_t(StencilOp::Decrement) + 1);
    return kOps[size_t(op)];
}

// Works like GlStencilOp: position in the table is the enumerator's value, with no range check at
// run time. ApplyBlend uses it for the colour and the alpha factors alike.
GLenum GlBlendFactor(BlendFactor factor)
{
    static constexpr GLenum kFactors[] = {GL_ZERO,
                                          GL_ONE,
                                          GL_SRC_COLOR,
                                          GL_ONE_MINUS_SRC_COLOR,
                                          GL_SRC_ALPHA,
                                          GL_ONE_MINUS_SRC_ALPHA,
                                          GL_DST_ALPHA,
                                          GL_ONE_MINUS_DST_ALPHA,
                                          GL_DST_COLOR,
                                          GL_ONE_MINUS_DST_COLOR};
    static_assert(std::size(kFactors) == size_t(BlendFactor::InverseDestinationColour) + 1);
    return kFactors[size_t(factor)];
}

GLenum GlBlendOp(BlendOp op)
{
    static constexpr GLenum kOps[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    static_assert(std::size(kOps) == size_t(BlendOp::Max) + 1);
    return kOps[size_t(op)];
}

// The first two enumerators both give GL_POINTS. The draws translate the topology at the moment of
// the GL call, which is why it needs no dirty bit.
GLenum GlTopology(Topology topology)
{
    static constexpr GLenum kModes[] = {GL_POINTS, GL_POINTS, GL_LINES, GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_PATCHES};
    static_assert(std::size(kModes) == size_t(Topology::PatchList3) + 1);
    return kModes[size_t(topology)];
}

// A 2D view whose one level is one texel: every filter and address mode
// reads that texel (a cube's faces may be filtered across their edges, so
// cubes are not).
bool IsSingleTexel(const SGlView& view)
{
    // The size is taken at the view's own first level, not at the texture's: a one-level view of
    // mip 2 of a 4x4 texture is 1x1 and qualifies, while a view of the whole chain does not.
    // ApplyTextures uses the answer to pick a sampler's singleTexelName.
    return view.texture != nullptr && !view.texture->desc.cube && view.mipLevels == 1 &&
           view.texture->Width(view.mip) == 1 && view.texture->Height(view.mip) == 1;
}

// Direct3D's defaults for a state slot left empty.
const BlendDesc kDefaultBlend{};
const DepthStencilDesc kDefaultDepthStencil{};
const RasterizerDesc kDefaultRasterizer{};
} // namespace

// --- Binding (recorded; applied at the next draw) ----------------------------------

void CGlBackend::SetTopology(Topology topology)
{
    // No dirty bit is set, since the topology is an argument of each draw call and not state that
    // GL keeps.
    m_bound.topology = topology;
}

void CGlBackend::SetInputLayout(SObject* layout)
{
    // A layout brings its own vertex array, and GL keeps buffer bindings inside the vertex array.
    // A change of layout therefore has to put the vertex and index buffers into the new array too,
    // which the one DIRTY_VERTICES bit covers.
    m_bound.layout = static_cast<SGlInputLayout*>(layout);
    m_dirty |= DIRTY_VERTICES;
}

void CGlBackend::SetVertexBuffer(uint32_t slot, SObject* buffer, uint32_t stride, uint32_t offset)
{
    // Two slots are recorded and applied; a higher slot is ignored without a report.
    if (slot >= 2)
        return;
    m_bound.vertexBuffers[slot] = static_cast<SGlBuffer*>(buffer);
    m_bound.strides[slot] = stride;
    m_bound.offsets[slot] = offset;
    m_dirty |= DIRTY_VERTICES;
}

void CGlBackend::SetIndexBuffer(SObject* buffer, Format, uint32_t offset)
{
    // Indices are 16-bit: the only index format the device layer accepts.
    m_bound.indexBuffer = static_cast<SGlBuffer*>(buffer);
    // The offset is kept apart from the buffer because GL's element buffer binding has none; the
    // indexed draws add it to their start position.
    m_bound.indexOffset = offset;
    m_dirty |= DIRTY_VERTICES;
}

void CGlBackend::SetVertexShader(SObject* shader)
{
    m_bound.shaders[0] = static_cast<SGlShader*>(shader);
    m_dirty |= DIRTY_SHADERS;
}

void CGlBackend::SetPixelShader(SObject* shader)
{
    m_bound.shaders[1] = static_cast<SGlShader*>(shader);
    m_dirty |= DIRTY_SHADERS;
}

// Sets no dirty bit: ApplyDrawState compares the constant buffers with m_glUniforms at every draw,
// so a change is found there. Stages are 0 for vertex and 1 for pixel, and an index out of range
// is ignored.
void CGlBackend::SetConstantBuffer(uint32_t stage, uint32_t slot, SObject* buffer)
{
    if (stage < 2 && slot < kConstantBindings)
        m_bound.constants[stage][slot] = static_cast<SGlBuffer*>(buffer);
}

// Like the constants, views and samplers carry no dirty bit, as ApplyTextures goes through every
// texture unit at each draw. That also lets it react when a recorded view becomes a render target,
// which no call here would announce.
void CGlBackend::SetShaderResource(uint32_t stage, uint32_t slot, SObject* view)
{
    if (stage < 2 && slot < kPixelResourceSlots)
        m_bound.resources[stage][slot] = static_cast<SGlView*>(view);
}

void CGlBackend::SetSampler(uint32_t stage, uint32_t slot, SObject* sampler)
{
    if (stage < 2 && slot < kGlSamplerSlots)
        m_bound.samplers[stage][slot] = static_cast<SGlSampler*>(sampler);
}

// Replaces the whole set: slots past the count become null. With a count of 2, slots 0 and 1 come
// from the array and slots 2 to 7 are emptied. The array must hold as many entries as the clamped
// count, and an entry may be null.
void CGlBackend::SetRenderTargets(uint32_t count, SObject* const* colour, SObject* depth)
{
    m_bound.colourCount = std::min<uint32_t>(count, 8);
    for (uint32_t i = 0; i < 8; ++i)
        m_bound.colour[i] = i < m_bound.colourCount ? static_cast<SGlView*>(colour[i]) : nullptr;
    m_bound.depth = static_cast<SGlView*>(depth);
    m_dirty |= DIRTY_FRAMEBUFFER;
}

// A null factor stands for 1 in all four channels. The factor shares DIRTY_BLEND with the state
// object, so changing either one applies both again.
void CGlBackend::SetBlendState(SObject* state, const float factor[4], uint32_t)
{
    m_bound.blend = static_cast<SGlBlendState*>(state);
    for (int i = 0; i < 4; ++i)
        m_bound.blendFactor[i] = factor != nullptr ? factor[i] : 1.0f;
    m_dirty |= DIRTY_BLEND;
}

// The reference value is stored whole and cut to eight bits when ApplyDepthStencil hands it to GL.
void CGlBackend::SetDepthStencilState(SObject* state, uint32_t stencilRef)
{
    m_bound.depthStencil = static_cast<SGlDepthStencilState*>(state);
    m_bound.stencilRef = stencilRef;
    m_dirty |= DIRTY_DEPTH_STENCIL;
}

void CGlBackend::SetRasterizerState(SObject* state)
{
    m_bound.rasterizer = static_cast<SGlRasterizerState*>(state);
    m_dirty |= DIRTY_RASTERIZER;
}

void CGlBackend::SetViewport(const Viewport& viewport)
{
    m_bound.viewport = viewport;
    m_dirty |= DIRTY_VIEWPORT;
}

void CGlBackend::SetScissorRect(const Rect& rect)
{
    m_bound.scissor = rect;
    m_dirty |= DIRTY_SCISSOR;
}

void CGlBackend::ClearState()
{
    // Only the record is reset; GL keeps its old state until the next draw. Setting every dirty
    // bit makes that draw apply the defaults. The m_gl... arrays of bound names stay as they are,
    // because they describe what GL holds and not what was asked for.
    m_bound = SBound();
    m_dirty = DIRTY_ALL;
}

void CGlBackend::Flush()
{
    if (EnsureContext("Flush"))
        m_gl.Flush();
}

// --- Framebuffers and pipelines ----------------------------------------------------

uint32_t CGlBackend::Framebuffer(const SFramebufferKey& key)
{
    // Framebuffers are built once per combination of textures and mips and found again by key. The
    // key holds GL names, which GL may hand out again after a deletion, so ForgetFramebuffers has
    // to drop the entries of a texture that goes away.
    if (auto found = m_framebuffers.find(key); found != m_framebuffers.end())
        return found->second;
    GLuint framebuffer = 0;
    m_gl.CreateFramebuffers(1, &framebuffer);
    GLenum drawBuffers[8];
    GLsizei drawCount = 0;
    for (uint32_t i = 0; i < 8; ++i)
    {
        if (key.colour[i] != 0)
            m_gl.NamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0 + i, key.colour[i],
                                         GLint(key.colourMips[i]));
        // Entry i names attachment i or GL_NONE, so shader output i reaches target slot i even
        // across a gap. Targets in slots 0 and 2 give attachment 0, none, attachment 2 and a
        // drawCount of 3.
        drawBuffers[i] = key.colour[i] != 0 ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
        if (key.colour[i] != 0)
            drawCount = GLsizei(i + 1);
    }
    if (key.depth != 0)
        m_gl.NamedFramebufferTexture(framebuffer, key.depthStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                     key.depth, 0);
    if (drawCount == 0)
    {
        // With no colour target, drawBuffers[0] is GL_NONE. It has to be set, as a new framebuffer
        // starts out drawing to colour attachment 0, which does not exist here.
        m_gl.NamedFramebufferDrawBuffers(framebuffer, 1, drawBuffers);
        m_gl.NamedFramebufferReadBuffer(framebuffer, GL_NONE);
    }
    else
    {
        m_gl.NamedFramebufferDrawBuffers(framebuffer, drawCount, drawBuffers);
        m_gl.NamedFramebufferReadBuffer(framebuffer, GL_COLOR_ATTACHMENT0);
    }
    const GLenum status = m_gl.CheckNamedFramebufferStatus(framebuffer, GL_DRAW_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        Fail("a target combination is incomplete (status " + std::to_string(status) + ")");
    // An incomplete framebuffer is stored as well, so the failure is reported when the combination
    // is first built and not at each later use.
    m_framebuffers.emplace(key, framebuffer);
    return framebuffer;
}

// Drops every cached framebuffer that has the texture as a colour or depth attachment.
void CGlBackend::ForgetFramebuffers(uint32_t texture)
{
    // Zero marks an empty slot in the key, so searching for it would match nearly every
    // framebuffer.
    if (texture == 0)
        return;
    for (auto it = m_framebuffers.begin(); it != m_framebuffers.end();)
    {
        const SFramebufferKey& key = it->first;
        const bool uses = key.depth == texture || std::find(std::begin(key.colour), std::end(key.colour), texture) !=
                                                      std::end(key.colour);
        if (uses)
        {
            m_gl.DeleteFramebuffers(1, &it->second);
            it = m_framebuffers.erase(it);
            // The deleted framebuffer may be the bound one, and GL then falls back to framebuffer
            // 0. The dirty bit makes the next use of the bound targets look up or build one again.
            m_dirty |= DIRTY_FRAMEBUFFER;
        }
        else
            ++it;
    }
}

// Joins separately linked programs in a pipeline object, cached by the pair of names. A pixel
// program of 0 leaves the fragment stage empty, as a depth-only draw needs.
uint32_t CGlBackend::Pipeline(uint32_t vertexProgram, uint32_t pixelProgram)
{
    const auto key = std::make_pair(vertexProgram, pixelProgram);
    if (auto found = m_pipelines.find(key); found != m_pipelines.end())
        return found->second;
    GLuint pipeline = 0;
    m_gl.CreateProgramPipelines(1, &pipeline);
    m_gl.UseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vertexProgram);
    if (pixelProgram != 0)
        m_gl.UseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, pixelProgram);
    m_pipelines.emplace(key, pipeline);
    return pipeline;
}

void CGlBackend::ForgetPipelines(uint32_t program)
{
    for (auto it = m_pipelines.begin(); it != m_pipelines.end();)
    {
        if (it->first.first == program || it->first.second == program)
        {
            // m_boundPipeline must be cleared along with the GL binding. GL may give the freed
            // name to the next pipeline, and ApplyDrawState would then take it for the bound one
            // and skip the bind.
            if (m_boundPipeline == it->second)
            {
                m_gl.BindProgramPipeline(0);
                m_boundPipeline = 0;
            }
            m_gl.DeleteProgramPipelines(1, &it->second);
            it = m_pipelines.erase(it);
            m_dirty |= DIRTY_SHADERS;
        }
        else
            ++it;
    }
}

// Turns the recorded targets into a GL framebuffer, and decides whether the draws go to the window
// (framebuffer 0) or into textures. It also sets m_drawnBackBuffer and m_drawnWithOthers, which
// ApplyDrawState reads at every draw, so those two hold until the targets next change.
void CGlBackend::ApplyFramebuffer()
{
    if (!(m_dirty & DIRTY_FRAMEBUFFER))
        return;
    // A target left unbound keeps the key's initial value, so equal sets of targets give equal
    // keys and share a framebuffer.
    SFramebufferKey key;
    uint32_t colours = 0;
    m_drawnBackBuffer = nullptr;
    for (uint32_t i = 0; i < m_bound.colourCount; ++i)
        if (const SGlView* view = m_bound.colour[i])
        {
            key.colour[i] = view->texture->name;
            key.colourMips[i] = view->mip;
            ++colours;
            if (view->texture->backBuffer)
                m_drawnBackBuffer = view->texture;
        }
    if (m_bound.depth != nullptr)
    {
        key.depth = m_bound.depth->texture->name;
        key.depthStencil = m_bound.depth->texture->stencil;
    }
    // The swap chain's back buffer bound alone is drawn in the window.
    const SGlView* first = m_bound.colourCount != 0 ? m_bound.colour[0] : nullptr;
    // The window can stand in only for the back buffer's mip 0 in slot 0, with no other colour
    // target and no depth. Since the last test compares with a non-null texture, alone also
    // implies that m_drawnBackBuffer is set, and the next lines may dereference it.
    const bool alone = first != nullptr && colours == 1 && m_bound.depth == nullptr && first->mip == 0 &&
                       m_drawnBackBuffer == first->texture;
    m_drawnWithOthers = m_drawnBackBuffer != nullptr && !alone;
    // A back buffer marked keptInTexture stays out of the window even when bound alone.
    // ApplyDrawState sets that mark once the buffer is drawn together with other targets.
    const bool inWindow = alone && !m_drawnBackBuffer->keptInTexture && ShowsInWindow(*m_drawnBackBuffer);
    SetWindowOrigin(inWindow);
    if (inWindow)
        m_dirty |= DIRTY_VIEWPORT | DIRTY_SCISSOR;   // flipped by this back buffer's height
    m_boundFramebuffer = inWindow ? 0 : Framebuffer(key);
    m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_boundFramebuffer);
    m_dirty &= ~uint32_t(DIRTY_FRAMEBUFFER);
}

// Chooses the framebuffer through which one texture level is cleared: the bound one if the level
// is attached there and all bound targets have its size, otherwise one made from the key own,
// which has just this texture attached. When the bound one serves, drawBuffer receives the slot,
// so a texture bound in slot 1 is cleared as draw buffer 1.
uint32_t CGlBackend::ClearFramebuffer(const SGlTexture& texture, uint32_t mip, bool depth, const SFramebufferKey& own,
                                      GLint& drawBuffer)
{
    drawBuffer = 0;
    const uint32_t width = texture.Width(mip);
    const uint32_t height = texture.Height(mip);
    bool attached = false;
    // With attachments of different sizes, GL defines the result only within the area they all
    // share. A 1024x1024 texture bound beside a 512x512 one could be cleared in just a quarter, so
    // any mismatch sends the clear to the texture's own framebuffer.
    auto sameSize = [&](const SGlView& view) {
        return view.texture->Width(view.mip) == width && view.texture->Height(view.mip) == height;
    };
    for (uint32_t i = 0; i < m_bound.colourCount; ++i)
        if (const SGlView* view = m_bound.colour[i])
        {
            if (!sameSize(*view))
                return Framebuffer(own);
            // The mip has to match as well as the texture: another level of the same texture may
            // be the one bound. The first matching slot is used.
            if (!depth && view->texture == &texture && view->mip == mip && !attached)
            {
                attached = true;
                drawBuffer = GLint(i);
            }
        }
    if (m_bound.depth != nullptr)
    {
        if (!sameSize(*m_bound.depth))
            return Framebuffer(own);
        attached = attached || (depth && m_bound.depth->texture == &texture);
    }
    if (!attached)
        return Framebuffer(own);
    // The targets may so far only be recorded. Applying them brings m_boundFramebuffer and
    // m_drawsInWindow up to date before either is used.
    ApplyFramebuffer();
    // The window's framebuffer holds the back buffer's image, not its
    // texture (whose clear this then is).
    return m_drawsInWindow ? Framebuffer(own) : m_boundFramebuffer;
}

// --- Draw state -----------------------------------------------------------------------

bool CGlBackend::ApplyDrawState(const char* operation)
{
    if (!m_device || !EnsureContext(operation))
        return false;
    // Programs compile at their first draw; one that fails has no GL
    // program and its draws are skipped (the failure is reported once).
    SGlShader* vertex = m_bound.shaders[0];
    // A null pixel shader is allowed and gives a pipeline without a fragment stage; a null vertex
    // shader skips the draw.
    SGlShader* pixel = m_bound.shaders[1];
    if (vertex == nullptr || !CompileShader(*vertex) || (pixel != nullptr && !CompileShader(*pixel)))
        return false;
    // The framebuffer first: whether it is the window's decides the clip
    // origin, the pixel program and the flips below.
    ApplyFramebuffer();
    if (m_dirty & DIRTY_SHADERS)
    {
        const uint32_t pixelProgram = pixel != nullptr ? DrawnPixelProgram(*pixel) : 0;
        // This return leaves DIRTY_SHADERS and the later bits set, so the next draw tries them
        // again. Only the framebuffer bit has been cleared by now.
        if (pixel != nullptr && pixelProgram == 0)
            return false;
        const uint32_t pipeline = Pipeline(vertex->program, pixelProgram);
        if (pipeline != m_boundPipeline)
        {
            m_gl.BindProgramPipeline(pipeline);
            m_boundPipeline = pipeline;
        }
    }
    // Runs at every draw and not just when the targets change, because a clear, map or copy in
    // between may have moved the back buffer's image.
    if (m_drawnBackBuffer != nullptr)
    {
        if (m_drawnWithOthers)
        {
            m_drawnBackBuffer->drawnWithOthers = true;
            // From here on ApplyFramebuffer keeps this back buffer in its texture, even when it is
            // later bound alone.
            m_drawnBackBuffer->keptInTexture = true;
        }
        // The draw adds to the image where it is drawn.
        PlaceImage(*m_drawnBackBuffer, m_drawsInWindow);
        // Must follow PlaceImage: the earlier image is first brought to where this draw lands, and
        // only then is that place recorded as written. The other way round, pixels the draw does
        // not cover would be lost.
        ImageWritten(*m_drawnBackBuffer, m_drawsInWindow);
    }
    if (m_dirty & DIRTY_VERTICES)
    {
        // Without a layout the empty vertex array is used, since a core-profile context refuses to
        // draw with no vertex array bound.
        const uint32_t vertexArray = m_bound.layout != nullptr ? m_bound.layout->vertexArray : m_emptyVertexArray;
        for (uint32_t slot = 0; slot < 2; ++slot)
        {
            const SGlBuffer* buffer = m_bound.vertexBuffers[slot];
            m_gl.VertexArrayVertexBuffer(vertexArray, slot, buffer != nullptr ? buffer->name : 0,
                                         GLintptr(m_bound.offsets[slot]), GLsizei(m_bound.strides[slot]));
        }
        // The element buffer is part of the vertex array, like the two vertex slots above. All are
        // set by name, so this works whether or not the array is bound yet.
        m_gl.VertexArrayElementBuffer(vertexArray, m_bound.indexBuffer != nullptr ? m_bound.indexBuffer->name : 0);
        if (vertexArray != m_boundVertexArray)
        {
            m_gl.BindVertexArray(vertexArray);
            m_boundVertexArray = vertexArray;
        }
    }
    if (m_dirty & DIRTY_BLEND)
        ApplyBlend();
    if (m_dirty & DIRTY_DEPTH_STENCIL)
        ApplyDepthStencil();
    if (m_dirty & DIRTY_RASTERIZER)
        ApplyRasterizer();
    // In the window rows count from the bottom: a rectangle's top row is
    // the target's height less its bottom.
    const int32_t windowRows = m_drawsInWindow ? int32_t(m_drawnBackBuffer->desc.height) : 0;
    if (m_dirty & DIRTY_VIEWPORT)
    {
        const Viewport& v = m_bound.viewport;
        // A viewport with y 100 and height 200 on a target 1080 rows high starts at 1080 - 100 -
        // 200 = 780 in the window, and at 100 in a texture.
        const float y = m_drawsInWindow ? float(windowRows) - v.y - v.height : v.y;
        m_gl.ViewportIndexedf(0, v.x, y, v.width, v.height);
        m_gl.DepthRangef(v.minDepth, v.maxDepth);
    }
    if (m_dirty & DIRTY_SCISSOR)
    {
        const Rect& r = m_bound.scissor;
        // GL rejects a negative width or height and would keep the previous scissor box. An
        // inverted rectangle becomes an empty one instead: top 300 and bottom 100 give a height of
        // 0.
        const int32_t height = std::max(r.bottom - r.top, 0);
        m_gl.Scissor(r.left, m_drawsInWindow ? windowRows - r.top - height : r.top, std::max(r.right - r.left, 0),
                     height);
    }
    // Reached only once all the fixed state has been applied. The textures and constants below do
    // not use these bits.
    m_dirty = 0;
    ApplyTextures();
    for (uint32_t binding = 0; binding < kConstantBindings; ++binding)
    {
        // Both stages share the binding points; the engine binds one buffer
        // to both, and the pixel stage's wins where they differ.
        const SGlBuffer* buffer =
            m_bound.constants[1][binding] != nullptr ? m_bound.constants[1][binding] : m_bound.constants[0][binding];
        const uint32_t name = buffer != nullptr ? buffer->name : 0;
        // m_glUniforms mirrors GL's binding points so that an unchanged buffer costs no call. Code
        // that binds a uniform buffer elsewhere has to keep the array in step, or a needed bind
        // would be skipped here.
        if (m_glUniforms[binding] != name)
        {
            m_gl.BindBufferBase(GL_UNIFORM_BUFFER, binding, name);
            m_glUniforms[binding] = name;
        }
    }
    return true;
}

// Sets the texture and sampler of each unit. The unit kGlVertexTextureUnit serves slot 0 of the
// vertex stage; every other unit serves the pixel stage's slot of the same number.
void CGlBackend::ApplyTextures()
{
    for (uint32_t unit = 0; unit < kGlTextureUnits; ++unit)
    {
        const bool vertexUnit = unit == kGlVertexTextureUnit;
        const uint32_t stage = vertexUnit ? 0 : 1;
        const SGlView* view = m_bound.resources[stage][vertexUnit ? 0 : unit];
        // A texture bound as a target is never sampled: Direct3D unbinds
        // such views, and in GL it would be a feedback loop.
        if (view != nullptr)
        {
            const SGlTexture* texture = view->texture;
            // The test is by texture and not by mip, so sampling one level while another is a
            // target also gives an empty unit. Only the local pointer is cleared: the recorded
            // view stays and comes back at the first draw after the target is unbound.
            bool target = m_bound.depth != nullptr && m_bound.depth->texture == texture;
            for (uint32_t i = 0; i < m_bound.colourCount && !target; ++i)
                target = m_bound.colour[i] != nullptr && m_bound.colour[i]->texture == texture;
            if (target)
                view = nullptr;
            else if (texture->backBuffer)
                PlaceImage(*view->texture, false);
        }
        const uint32_t name = view != nullptr ? view->name : 0;
        if (m_glTextures[unit] != name)
        {
            m_gl.BindTextureUnit(unit, name);
            m_glTextures[unit] = name;
        }
        const SGlShader* shader = m_bound.shaders[stage];
        // Direct3D binds textures and samplers apart, while a GL unit pairs them. The shader's
        // samplerSlots says which sampler slot goes with the texture on each unit; a value outside
        // the slots means none.
        const uint8_t slot = shader != nullptr ? shader->samplerSlots[unit] : kGlNoSampler;
        const SGlSampler* sampler = slot < kGlSamplerSlots ? m_bound.samplers[stage][slot] : nullptr;
        // Sampler name 0 makes GL fall back to the filter and address settings stored in the
        // texture itself.
        uint32_t samplerName = sampler != nullptr ? sampler->name : 0;
        // A sampler may carry a second GL object for single-texel views. It is chosen at each
        // draw, since the same sampler can meet a 1x1 view in one draw and a larger one in the
        // next.
        if (sampler != nullptr && sampler->singleTexelName != 0 && view != nullptr && IsSingleTexel(*view))
            samplerName = sampler->singleTexelName;
        if (m_glSamplers[unit] != samplerName)
        {
            m_gl.BindSampler(unit, samplerName);
            m_glSamplers[unit] = samplerName;
        }
    }
}

// A missing state object is replaced by the defaults, as in the two methods below. The factors and
// operations are sent only while blending is on, but the write mask applies either way.
void CGlBackend::ApplyBlend()
{
    const BlendDesc& d = m_bound.blend != nullptr ? m_bound.blend->desc : kDefaultBlend;
    if (d.enable)
    {
        m_gl.Enable(GL_BLEND);
        m_gl.BlendFuncSeparate(GlBlendFactor(d.source), GlBlendFactor(d.destination), GlBlendFactor(d.sourceAlpha),
                               GlBlendFactor(d.destinationAlpha));
        m_gl.BlendEquationSeparate(GlBlendOp(d.op), GlBlendOp(d.opAlpha));
    }
    else
        m_gl.Disable(GL_BLEND);
    const float* f = m_bound.blendFactor;
    m_gl.BlendColor(f[0], f[1], f[2], f[3]);
    // The mask is remembered because GL's clears obey it: OpenMasks opens it for a clear and
    // RestoreMasks puts this value back.
    m_masks.colour = d.writeMask;
    m_gl.ColorMask((d.writeMask & COLOUR_WRITE_RED) != 0, (d.writeMask & COLOUR_WRITE_GREEN) != 0,
                   (d.writeMask & COLOUR_WRITE_BLUE) != 0, (d.writeMask & COLOUR_WRITE_ALPHA) != 0);
}

void CGlBackend::ApplyDepthStencil()
{
    const DepthStencilDesc& d = m_bound.depthStencil != nullptr ? m_bound.depthStencil->desc : kDefaultDepthStencil;
    if (d.depthEnable)
    {
        m_gl.Enable(GL_DEPTH_TEST);
        m_gl.DepthFunc(GetGlComparison(d.depthFunc));
    }
    else
        m_gl.Disable(GL_DEPTH_TEST);
    // Direct3D writes no depth while the test is off; GL neither.
    m_masks.depthWrite = d.depthWrite;
    m_gl.DepthMask(d.depthWrite ? GL_TRUE : GL_FALSE);
    if (d.stencilEnable)
    {
        m_gl.Enable(GL_STENCIL_TEST);
        // GL clamps the reference to the stencil's range where the mask wraps it: 0x101 becomes 1
        // here, but would become 255 if passed whole to an 8-bit stencil.
        const GLint ref = GLint(m_bound.stencilRef & 0xFF);
        m_gl.StencilFuncSeparate(GL_FRONT, GetGlComparison(d.front.func), ref, d.stencilReadMask);
        m_gl.StencilFuncSeparate(GL_BACK, GetGlComparison(d.back.func), ref, d.stencilReadMask);
        m_gl.StencilOpSeparate(GL_FRONT, GlStencilOp(d.front.failOp), GlStencilOp(d.front.depthFailOp),
                               GlStencilOp(d.front.passOp));
        m_gl.StencilOpSeparate(GL_BACK, GlStencilOp(d.back.failOp), GlStencilOp(d.back.depthFailOp),
                               GlStencilOp(d.back.passOp));
        m_masks.stencilWrite = d.stencilWriteMask;
    }
    else
    {
        m_gl.Disable(GL_STENCIL_TEST);
        // With the test off nothing writes stencil in a draw, so the open mask is harmless, and
        // RestoreMasks then has a definite value to return to.
        m_masks.stencilWrite = 0xFF;
    }
    m_gl.StencilMask(m_masks.stencilWrite);
}

void CGlBackend::ApplyRasterizer()
{
    const RasterizerDesc& d = m_bound.rasterizer != nullptr ? m_bound.rasterizer->desc : kDefaultRasterizer;
    m_gl.PolygonMode(GL_FRONT_AND_BACK, d.fill == FillMode::Wireframe ? GL_LINE : GL_FILL);
    if (d.cull == CullMode::None)
        m_gl.Disable(GL_CULL_FACE);
    else
    {
        m_gl.Enable(GL_CULL_FACE);
        m_gl.CullFace(d.cull == CullMode::Front ? GL_FRONT : GL_BACK);
    }
    // GL judges the winding as it appears on the screen, as Direct3D does,
    // so the sense carries over: under the upper-left origin in a texture
    // and under the lower-left one in the window alike (the culling tests
    // show both).
    m_gl.FrontFace(d.frontCounterClockwise ? GL_CCW : GL_CW);
    if (d.depthBias != 0 || d.slopeScaledDepthBias != 0.0f)
    {
        // GL has a separate switch for each polygon mode. Fill and line are both enabled so that
        // the bias also holds in wireframe.
        m_gl.Enable(GL_POLYGON_OFFSET_FILL);
        m_gl.Enable(GL_POLYGON_OFFSET_LINE);
        // GL takes the slope factor first and the constant bias second.
        m_gl.PolygonOffset(d.slopeScaledDepthBias, float(d.depthBias));
    }
    else
    {
        m_gl.Disable(GL_POLYGON_OFFSET_FILL);
        m_gl.Disable(GL_POLYGON_OFFSET_LINE);
    }
    // The switch is reversed: GL_DEPTH_CLAMP turns off clipping at the near and far planes and
    // clamps the depth instead, which is what a state without depthClip asks for.
    if (d.depthClip)
        m_gl.Disable(GL_DEPTH_CLAMP);
    else
        m_gl.Enable(GL_DEPTH_CLAMP);
    m_masks.scissorTest = d.scissor;
    if (d.scissor)
        m_gl.Enable(GL_SCISSOR_TEST);
    else
        m_gl.Disable(GL_SCISSOR_TEST);
}

// --- Clears ---------------------------------------------------------------------------

void CGlBackend::OpenMasks(bool colour, bool depth, bool stencil)
{
    if (colour)
        m_gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (depth)
        m_gl.DepthMask(GL_TRUE);
    if (stencil)
        m_gl.StencilMask(0xFF);
    if (m_masks.scissorTest)
        m_gl.Disable(GL_SCISSOR_TEST);
}

// Returns to the values last applied by the Apply methods, not to those recorded since. GL is thus
// as it was before the clear, and pending dirty bits still describe what is left to do.
void CGlBackend::RestoreMasks()
{
    const uint8_t c = m_masks.colour;
    m_gl.ColorMask((c & COLOUR_WRITE_RED) != 0, (c & COLOUR_WRITE_GREEN) != 0, (c & COLOUR_WRITE_BLUE) != 0,
                   (c & COLOUR_WRITE_ALPHA) != 0);
    m_gl.DepthMask(m_masks.depthWrite ? GL_TRUE : GL_FALSE);
    m_gl.StencilMask(m_masks.stencilWrite);
    if (m_masks.scissorTest)
        m_gl.Enable(GL_SCISSOR_TEST);
}

void CGlBackend::ClearRenderTargetView(SObject* object, const float colour[4])
{
    if (!m_device || !EnsureContext("ClearRenderTargetView"))
        return;
    const auto& view = static_cast<const SGlView&>(*object);
    SGlTexture& texture = *view.texture;
    // A back buffer that can show in the window is not cleared at once. The colour is stored and
    // both places are marked as not holding the image, since a full clear makes any earlier
    // contents worthless.
    if (texture.backBuffer && ShowsInWindow(texture))
    {
        // The image's next use decides where the clear lands: no copy
        // between the window and the texture is ever made for it.
        texture.clearPending = true;
        texture.inWindow = false;
        texture.inTexture = false;
        std::copy(colour, colour + 4, texture.clearColour);
        return;
    }
    ClearColour(texture, view.mip, view.format, colour);
    if (texture.backBuffer)
        ImageWritten(texture, false);
}

// Clears one level at once, wherever ClearFramebuffer finds it attached. The view's format, which
// may differ from the texture's, decides how the colour is passed on.
void CGlBackend::ClearColour(const SGlTexture& texture, uint32_t mip, Format format, const float colour[4])
{
    SFramebufferKey key;
    key.colour[0] = texture.name;
    key.colourMips[0] = mip;
    GLint drawBuffer = 0;
    const uint32_t framebuffer = ClearFramebuffer(texture, mip, false, key, drawBuffer);
    const uint32_t flags = GetGlFormat(format).flags;
    OpenMasks(true, false, false);
    if (flags & GL_FORMAT_INTEGER)
    {
        // Direct3D converts the colour to integers for integer formats.
        GLuint values[4];
        // The fraction is cut off, and negative values become 0 before the cast, since converting
        // a negative float to unsigned is undefined: 2.7 gives 2 and -1.0 gives 0.
        for (int i = 0; i < 4; ++i)
            values[i] = colour[i] > 0.0f ? GLuint(colour[i]) : 0u;
        m_gl.ClearNamedFramebufferuiv(framebuffer, GL_COLOR, drawBuffer, values);
    }
    else if (flags & GL_FORMAT_ALPHA_FROM_RED)
    {
        // These formats keep alpha in the red channel, so the colour's fourth value goes first: a
        // clear to (0, 0, 0, 1) sends (1, 0, 0, 0).
        const float alpha[4] = {colour[3], 0.0f, 0.0f, 0.0f};
        m_gl.ClearNamedFramebufferfv(framebuffer, GL_COLOR, drawBuffer, alpha);
    }
    else
        m_gl.ClearNamedFramebufferfv(framebuffer, GL_COLOR, drawBuffer, colour);
    RestoreMasks();
}

void CGlBackend::ClearDepthStencilView(SObject* object, uint32_t flags, float depth, uint8_t stencil)
{
    if (!m_device || !EnsureContext("ClearDepthStencilView"))
        return;
    const auto& view = static_cast<const SGlView&>(*object);
    SFramebufferKey key;
    key.depth = view.texture->name;
    key.depthStencil = view.texture->stencil;
    GLint drawBuffer = 0;
    const uint32_t framebuffer = ClearFramebuffer(*view.texture, 0, true, key, drawBuffer);
    const bool clearDepth = (flags & CLEAR_DEPTH) != 0;
    // A stencil flag on a texture without stencil is dropped. If it was the only flag, no clear is
    // issued.
    const bool clearStencil = (flags & CLEAR_STENCIL) != 0 && view.texture->stencil;
    OpenMasks(false, clearDepth, clearStencil);
    // Depth and stencil together take GL's combined call; either one alone leaves the other part
    // unchanged.
    if (clearDepth && clearStencil)
        m_gl.ClearNamedFramebufferfi(framebuffer, GL_DEPTH_STENCIL, 0, depth, GLint(stencil));
    else if (clearDepth)
        m_gl.ClearNamedFramebufferfv(framebuffer, GL_DEPTH, 0, &depth);
    else if (clearStencil)
    {
        const GLint value = stencil;
        m_gl.ClearNamedFramebufferiv(framebuffer, GL_STENCIL, 0, &value);
    }
    RestoreMasks();
}

// --- Draws ----------------------------------------------------------------------------

void CGlBackend::Draw(uint32_t vertexCount, uint32_t startVertex)
{
    if (!ApplyDrawState("Draw"))
        return;
    m_gl.DrawArrays(GlTopology(m_bound.topology), GLint(startVertex), GLsizei(vertexCount));
}

void CGlBackend::DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex)
{
    // Without an index buffer GL would read the offset as a client address, so the draw is
    // skipped. The recorded state stays pending for the next draw.
    if (m_bound.indexBuffer == nullptr || !ApplyDrawState("DrawIndexed"))
        return;
    // The byte position in the index buffer, at two bytes an index: offset 256 and start index 6
    // give 256 + 12 = 268. Widening startIndex first keeps the product from wrapping at 32 bits on
    // a 64-bit build. GL takes the result in the form of a pointer.
    const uintptr_t offset = m_bound.indexOffset + uintptr_t(startIndex) * 2;
    m_gl.DrawElementsBaseVertex(GlTopology(m_bound.topology), GLsizei(indexCount), GL_UNSIGNED_SHORT,
                                reinterpret_cast<const void*>(offset), baseVertex);
}

void CGlBackend::DrawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t startIndex,
                                      int32_t baseVertex, uint32_t startInstance)
{
    if (m_bound.indexBuffer == nullptr || !ApplyDrawState("DrawIndexedInstanced"))
        return;
    const uintptr_t offset = m_bound.indexOffset + uintptr_t(startIndex) * 2;
    m_gl.DrawElementsInstancedBaseVertexBaseInstance(GlTopology(m_bound.topology), GLsizei(indexCount),
                                                     GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(offset),
                                                     GLsizei(instanceCount), baseVertex, startInstance);
}

// --- Maps -------------------------------------------------------------------------------

Result CGlBackend::MapBuffer(SObject* object, const BufferDesc& desc, MapMode mode, MappedSubresource& mapped)
{
    if (!EnsureContext("Map"))
        return Result::Failed;
    auto& buffer = static_cast<SGlBuffer&>(*object);
    GLbitfield access = 0;
    switch (mode)
    {
    case MapMode::Read: access = GL_MAP_READ_BIT; break;
    case MapMode::Write:
    // The driver orders the map after the draws that read the object.
    case MapMode::WriteDoNotWait: access = GL_MAP_WRITE_BIT; break;
    case MapMode::ReadWrite: access = GL_MAP_READ_BIT | GL_MAP_WRITE_BIT; break;
    // Invalidating gives up the old contents, so the driver need not wait for draws that still
    // read them. The caller must write every byte it will use.
    case MapMode::WriteDiscard: access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT; break;
    // The caller writes only bytes the GPU no longer reads (the renderer's
    // ring of four buffers), so no wait is needed.
    case MapMode::WriteNoOverwrite: access = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT; break;
    }
    void* data = m_gl.MapNamedBufferRange(buffer.name, 0, GLsizeiptr(desc.byteWidth), access);
    if (data == nullptr)
    {
        Fail("Map failed: the driver refused to map a buffer");
        return Result::Failed;
    }
    mapped.data = data;
    mapped.rowPitch = desc.byteWidth;
    mapped.depthPitch = desc.byteWidth;
    return Result::Ok;
}

void CGlBackend::UnmapBuffer(SObject* object, const BufferDesc&)
{
    if (EnsureContext("Unmap"))
        m_gl.UnmapNamedBuffer(static_cast<SGlBuffer&>(*object).name);
}

// Reads one subresource into bytes with its rows tightly packed. Subresources count the mips of
// one face before the next face: with 4 mip levels, subresource 9 is mip 1 of face 2.
void CGlBackend::ReadImage(SGlTexture& texture, uint32_t subresource, std::vector<uint8_t>& bytes)
{
    const SGlFormat& row = GetGlFormat(texture.desc.format);
    const uint32_t mip = subresource % texture.desc.mipLevels;
    const uint32_t face = subresource / texture.desc.mipLevels;
    const uint32_t width = texture.Width(mip);
    const uint32_t height = texture.Height(mip);
    const size_t size = size_t(RowBytes(texture.desc.format, width)) * RowCount(texture.desc.format, height);
    bytes.resize(size);
    if (row.flags & GL_FORMAT_COMPRESSED)
    {
        // Compressed blocks need their own call, since GetTextureSubImage would return them
        // decoded. The face is passed as the z offset in both calls.
        m_gl.GetCompressedTextureSubImage(texture.name, GLint(mip), 0, 0, GLint(face), GLsizei(width),
                                          GLsizei(height), 1, GLsizei(size), bytes.data());
        return;
    }
    // Typeless colour storage reads back in its colour twin's layout, which
    // matches the typeless format's bytes.
    GLenum format = row.clientFormat;
    GLenum type = row.clientType;
    if ((row.flags & GL_FORMAT_COLOUR_TYPELESS) && !texture.depth)
        format = row.clientFormat == GL_DEPTH_COMPONENT ? GL_RED : format;
    m_gl.GetTextureSubImage(texture.name, GLint(mip), 0, 0, GLint(face), GLsizei(width), GLsizei(height), 1, format,
                            type, GLsizei(size), bytes.data());
    if (row.flags & GL_FORMAT_SWAP_D24S8)
        SwapD24S8FromGl(reinterpret_cast<uint32_t*>(bytes.data()), size / 4);
}

// Hands out a copy in main memory, held in texture.images until UnmapTexture. The subresource must
// be below mipLevels times arraySize, as it indexes the arrays directly.
Result CGlBackend::MapTexture(const STextureRef& ref, uint32_t subresource, MapMode mode, MappedSubresource& mapped)
{
    if (!EnsureContext("Map"))
        return Result::Failed;
    auto& texture = static_cast<SGlTexture&>(*ref.object);
    // ReadImage reads the texture, so a back buffer's image has to be brought there from the
    // window first.
    if (texture.backBuffer)
        PlaceImage(texture, false);
    const uint32_t subresources = texture.desc.mipLevels * texture.desc.arraySize;
    // Sized for all subresources at once, so mapping a second one while the first is still mapped
    // does not resize the array again.
    if (texture.images.size() < subresources)
        texture.images.resize(subresources);
    if (texture.mapWrites.size() < subresources)
        texture.mapWrites.resize(subresources, 0);
    std::vector<uint8_t>& image = texture.images[subresource];
    // The image is fetched now (a read waits for the GPU); what is written
    // goes up at Unmap. A discard and a do-not-wait map (whose caller
    // rewrites every byte) fetch nothing.
    if (mode == MapMode::WriteDiscard || mode == MapMode::WriteDoNotWait)
    {
        const uint32_t mip = subresource % texture.desc.mipLevels;
        // The zero fill gives the buffer its size and defined contents. Bytes the caller leaves
        // unwritten are uploaded as zero, not as the texture's former data.
        image.assign(size_t(RowBytes(texture.desc.format, texture.Width(mip))) *
                         RowCount(texture.desc.format, texture.Height(mip)),
                     0);
    }
    else
        ReadImage(texture, subresource, image);
    // Remembered for UnmapTexture, which is not told the mode: a read-only map must not upload
    // anything.
    texture.mapWrites[subresource] = mode != MapMode::Read;
    const uint32_t mip = subresource % texture.desc.mipLevels;
    mapped.data = image.data();
    mapped.rowPitch = RowBytes(texture.desc.format, texture.Width(mip));
    mapped.depthPitch = uint32_t(image.size());
    return Result::Ok;
}

void CGlBackend::UnmapTexture(const STextureRef& ref, uint32_t subresource)
{
    // Ends one MapTexture of the same subresource, uploading the image if it was mapped for
    // writing. A subresource beyond the images array was never mapped and is ignored.
    auto& texture = static_cast<SGlTexture&>(*ref.object);
    if (subresource >= texture.images.size() || !EnsureContext("Unmap"))
        return;
    if (subresource < texture.mapWrites.size() && texture.mapWrites[subresource])
    {
        UploadImage(texture, subresource, texture.images[subresource].data());
        if (texture.backBuffer)
            ImageWritten(texture, false);
    }
    // Empties the copy, so the pointer given out by MapTexture is no longer valid after this.
    texture.images[subresource] = {};
}

// --- Copies -----------------------------------------------------------------------------

void CGlBackend::CopyBuffer(SObject* destination, SObject* source)
{
    if (!EnsureContext("CopyResource"))
        return;
    const auto& to = static_cast<const SGlBuffer&>(*destination);
    const auto& from = static_cast<const SGlBuffer&>(*source);
    // Copies as much as both buffers hold: from 256 bytes to 64 it moves 64, and bytes of a larger
    // destination past the source's end keep their contents.
    m_gl.CopyNamedBufferSubData(from.name, to.name, 0, 0,
                                GLsizeiptr(std::min(to.desc.byteWidth, from.desc.byteWidth)));
}

// Copies every level and layer of the source. The source's sizes drive the loop, so the
// destination needs at least as many levels and layers, with matching dimensions.
void CGlBackend::CopyTexture(const STextureRef& destination, const STextureRef& source)
{
    if (!EnsureContext("CopyResource"))
        return;
    auto& to = static_cast<SGlTexture&>(*destination.object);
    auto& from = static_cast<SGlTexture&>(*source.object);
    if (from.backBuffer)
        PlaceImage(from, false);
    // A whole copy replaces the back buffer's image wherever it was.
    if (to.backBuffer)
        ImageWritten(to, false);
    for (uint32_t mip = 0; mip < from.desc.mipLevels; ++mip)
        m_gl.CopyImageSubData(from.name, from.target, GLint(mip), 0, 0, 0, to.name, to.target, GLint(mip), 0, 0, 0,
                              GLsizei(from.Width(mip)), GLsizei(from.Height(mip)), GLsizei(from.desc.arraySize));
}

void CGlBackend::CopyTextureRegion(const STextureRef& destination, uint32_t destinationSubresource, uint32_t x,
                                   uint32_t y, const STextureRef& source, uint32_t sourceSubresource,
                                   const Box& region)
{
    if (!EnsureContext("CopySubresourceRegion"))
        return;
    auto& to = static_cast<SGlTexture&>(*destination.object);
    auto& from = static_cast<SGlTexture&>(*source.object);
    const uint32_t fromMip = sourceSubresource % from.desc.mipLevels;
    const uint32_t fromFace = sourceSubresource / from.desc.mipLevels;
    // Tried first, before the calls below bring any image into its texture. When it returns true
    // the copy has been done in the window.
    if (CopyIntoWindow(to, x, y, from, sourceSubresource, region))
        return;
    if (from.backBuffer)
        PlaceImage(from, false);
    if (to.backBuffer)
    {
        // Unlike a whole copy, a region leaves the rest of the image in place, so the existing
        // image must be in the texture before the region is written and the texture recorded as
        // its holder.
        PlaceImage(to, false);
        ImageWritten(to, false);
    }
    const uint32_t toMip = destinationSubresource % to.desc.mipLevels;
    const uint32_t toFace = destinationSubresource / to.desc.mipLevels;
    // The box gives edges and GL takes sizes: left 16 and right 48 copy 32 columns. One layer is
    // copied, chosen by the face on each side.
    m_gl.CopyImageSubData(from.name, from.target, GLint(fromMip), GLint(region.left), GLint(region.top),
                          GLint(fromFace), to.name, to.target, GLint(toMip), GLint(x), GLint(y), GLint(toFace),
                          GLsizei(region.right - region.left), GLsizei(region.bottom - region.top), 1);
}

// --- Queries ------------------------------------------------------------------------------

void CGlBackend::BeginQuery(SObject* object)
{
    auto& query = static_cast<SGlQuery&>(*object);
    // GL allows one active samples query at a time. A second Begin is ignored and leaves that
    // query's begun unset, so its End does nothing and cannot close the query that is running.
    if (m_queryActive || !EnsureContext("Begin"))
        return;
    m_gl.BeginQuery(GL_SAMPLES_PASSED, query.name);
    // Hides the previous result: GetQueryData answers NotReady until this run has been ended.
    query.ended = false;
    query.begun = true;
    m_queryActive = true;
}

void CGlBackend::EndQuery(SObject* object)
{
    auto& query = static_cast<SGlQuery&>(*object);
    if (!query.begun || !EnsureContext("End"))
        return;
    m_gl.EndQuery(GL_SAMPLES_PASSED);
    query.begun = false;
    query.ended = true;
    m_queryActive = false;
}

// Returns NotReady for a query that was not ended, whose context is unavailable or whose result is
// still pending; data is written only on Ok.
Result CGlBackend::GetQueryData(SObject* object, uint64_t& data, bool doNotFlush)
{
    auto& query = static_cast<SGlQuery&>(*object);
    if (!query.ended || !EnsureContext("GetData"))
        return Result::NotReady;
    // Availability is polled; the result is read only once it is there, so
    // this never waits for the GPU.
    GLuint available = 0;
    m_gl.GetQueryObjectuiv(query.name, GL_QUERY_RESULT_AVAILABLE, &available);
    if (available == 0)
    {
        // Commands still queued in the driver might never reach the GPU while the caller only
        // polls. The flush gets them going, unless the caller has asked for none.
        if (!doNotFlush)
            m_gl.Flush();
        return Result::NotReady;
    }
    GLuint64 samples = 0;
    m_gl.GetQueryObjectui64v(query.name, GL_QUERY_RESULT, &samples);
    data = samples;
    return Result::Ok;
}

} // namespace gpu
