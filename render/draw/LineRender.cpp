// The drawer's life, its batches, their shader and state choice, the clip
// rectangle and the helpers every operation shares.
#include "render/draw/LineRender.h"
#include "render/draw/LineOperations.h"

#include "render/DynamicVertexPool.h"
#include "render/Renderer.h"
#include "resources/PassShaderKeys.h"
#include "resources/ShaderRes.h"
#include "resources/TextureRes.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

using namespace line_render;

namespace
{
constexpr const char* kGammaShader = "hudGamma";
// Marks the fallback row of kListRules and is not meant as a real list number.
constexpr uint32_t kAnyList = UINT32_MAX;

// Which shader table a render list draws with.
enum class EShaderSet : uint8_t
{
    // This set and the next use the same m_opaque table; they differ in the last argument to
    // GetOpaqueShaderHandle, 1 here and 0 for the normals.
    OpaqueFull,
    OpaqueNormals,
    Translucent,
    Gamma,
};

// The render lists the drawer treats specially, and the rule of every other
// list (the last row). blend < 0: the caller's blend state.
struct SListRule
{
    uint32_t list;
    EShaderSet set;
    uint8_t depthStencil;
    // Wider than the record's uint8_t and signed, so that -1 can stand beside each real state
    // number.
    int16_t blend;
};
// Searched from the top, so the fallback has to stay last. A list not named here draws with the
// translucent shaders, depth-stencil state 31 and the blend state its caller passed.
constexpr SListRule kListRules[] = {
    {kListOpaque, EShaderSet::OpaqueFull, 21, 2},
    {kListNormals, EShaderSet::OpaqueNormals, 9, 1},
    {22, EShaderSet::OpaqueFull, 23, 2},
    {kListOverlayDepth, EShaderSet::Translucent, 0, -1},
    {kListOverlay, EShaderSet::Translucent, 3, -1},
    {kList2D, EShaderSet::Translucent, 2, -1},
    {kListGamma, EShaderSet::Gamma, 2, -1},
    {kListConsole, EShaderSet::Translucent, 2, -1},
    {kAnyList, EShaderSet::Translucent, 31, -1},
};
static_assert(std::size(kListRules) == 9 && kListRules[std::size(kListRules) - 1].list == kAnyList,
              "the last rule is every other list");

const SListRule& RuleOf(uint32_t list)
{
    for (const SListRule& rule : kListRules)
        if (rule.list == list)
            return rule;
    return kListRules[std::size(kListRules) - 1];
}

// A drawer built without a shader manager, or already released, has null shaders; they give handle
// 0.
uint16_t HandleOf(const CShaderRes* shader)
{
    return shader != nullptr ? shader->GetRenderHandle() : 0;
}

// "ObjectToWorld": the first three columns of the transform, each written as
// a row of four floats.
void ObjectToWorldRows(const Matrix44& m, float out[12])
{
    // Transposes as it copies: m.m[3][0] lands in out[3], m.m[3][1] in out[7] and m.m[3][2] in
    // out[11]. The fourth column is dropped.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            out[c * 4 + r] = m.m[r][c];
}
} // namespace

// Tells a caller whether a batch can be skipped because it would not alter a pixel, depth value or
// stencil value. The caller's blend state is not passed in, so the answer holds only for batches
// drawn with kBlendAlphaColour. An unsure case returns false, which merely costs a draw.
bool CLineRender::LeavesTargetUnchanged(uint32_t renderList, const uint32_t* colours, uint32_t count)
{
    const SListRule& rule = RuleOf(renderList);
    // The opaque and gamma sets, and rules that force a blend state, are not judged by vertex
    // alpha.
    if (rule.set != EShaderSet::Translucent || rule.blend >= 0)
        return false;
    // Alpha blending weighs the target by one minus the source alpha; a
    // list that writes depth or stencil (the overlay's depth list) would
    // still mark the pixels a clear batch covers.
    const gpu::BlendDesc blend = GetBlendPreset(kBlendAlphaColour);
    const gpu::DepthStencilDesc depth = GetDepthStencilPreset(rule.depthStencil).desc;
    if (!blend.enable || blend.source != gpu::BlendFactor::SourceAlpha ||
        blend.destination != gpu::BlendFactor::InverseSourceAlpha || blend.op != gpu::BlendOp::Add ||
        (depth.depthEnable && depth.depthWrite) ||
        (depth.stencilEnable && depth.stencilWriteMask != 0))
        return false;
    // Alpha is the top byte: 0x00FFFFFF passes, while 0x01000000 makes the batch visible. With no
    // colours the answer is true.
    for (uint32_t i = 0; i < count; ++i)
        if ((colours[i] >> 24) != 0)
            return false;
    return true;
}

uint32_t ScaleColourAlpha(uint32_t colour, float scale)
{
    // The half rounds to nearest: alpha 128 at scale 0.3 gives 38.4 + 0.5 = 38.9, stored as 38.
    // Large scales stop at 255 and negative ones at 0.
    const float scaled = float(colour >> 24) * scale + 0.5f;
    // Written so that a NaN scale gives 0 rather than an undefined conversion.
    const uint32_t alpha = scaled >= 255.0f ? 255u : scaled > 0.0f ? uint32_t(scaled) : 0u;
    return (alpha << 24) | (colour & 0x00FFFFFFu);
}

// Appends the keys of the same shaders that Init fetches, in the same order; Init turns each key
// into a path first. Entries already in names stay.
void CLineRender::ListShaderNames(TDynArray<String>& names)
{
    for (uint32_t i = 0; i < kLineOpaqueShaderCount; ++i)
        names.PushBack(GetLineOpaqueShaderKey(i));
    for (uint32_t i = 0; i < kLineTranslucentShaderCount; ++i)
        names.PushBack(GetLineTranslucentShaderKey(i));
    names.PushBack(String(kGammaShader));
}

CLineRender::CLineRender(CRenderer& renderer, CShaderResManager* shaders)
    : m_renderer(renderer), m_shaders(shaders), m_drawingThread(std::this_thread::get_id())
{
    // The index helpers yield positions below these counts only if table and count agree, so a
    // mismatch stops the build.
    static_assert(std::size(decltype(m_opaque){}) == kLineOpaqueShaderCount);
    static_assert(std::size(decltype(m_translucent){}) == kLineTranslucentShaderCount);
}

CLineRender::~CLineRender()
{
    Release();
}

void CLineRender::AssertDrawingThread() const
{
    assert(std::this_thread::get_id() == m_drawingThread && "the drawer draws on one thread");
}

// Makes the drawer ready to draw. A second call while the vertex buffer exists does nothing, so
// alphaScale and the clip are reset only on a real start; after Release it can run again.
void CLineRender::Init(uint32_t vertexBudget)
{
    if (m_vertexBuffer != 0)
        return;
    alphaScale = 1.0f;
    m_clipEnabled = false;
    m_vertexBuffer = m_renderer.CreateGeometryBuffer(line_render::kVertexFormat, vertexBudget, 0, nullptr, true, false);
    // Goes up once per real start, which tells one life of the drawer from the next.
    ++m_life;
    if (m_shaders == nullptr)
        return;
    for (uint32_t i = 0; i < kLineOpaqueShaderCount; ++i)
        m_opaque[i] = m_shaders->Get(CShaderRes::MakePath(GetLineOpaqueShaderKey(i)));
    for (uint32_t i = 0; i < kLineTranslucentShaderCount; ++i)
        m_translucent[i] = m_shaders->Get(CShaderRes::MakePath(GetLineTranslucentShaderKey(i)));
    m_gamma = m_shaders->Get(CShaderRes::MakePath(String(kGammaShader)));
}

// Gives back the shader references and the vertex buffer. Each pointer and the handle are cleared
// as they go, so the destructor may call this again after an explicit call.
void CLineRender::Release()
{
    assert(m_openPool == nullptr && "Release inside a batch");
    auto give = [](CShaderRes*& shader) {
        if (shader != nullptr)
            shader->Release();
        shader = nullptr;
    };
    for (CShaderRes*& shader : m_opaque)
        give(shader);
    for (CShaderRes*& shader : m_translucent)
        give(shader);
    give(m_gamma);
    if (m_vertexBuffer != 0)
        m_renderer.ReleaseGeometryBuffer(m_vertexBuffer);
    m_vertexBuffer = 0;
}

uint16_t CLineRender::GetOpaqueShaderHandle(uint8_t worldSpace, uint8_t textured, uint8_t full) const
{
    return HandleOf(m_opaque[LineOpaqueShaderIndex(worldSpace, textured, full)]);
}

uint16_t CLineRender::GetTranslucentShaderHandle(uint8_t worldSpace, uint8_t textured, uint8_t hdr, uint8_t blend,
                                                 float softness) const
{
    return HandleOf(m_translucent[LineTranslucentShaderIndex(worldSpace, textured, hdr, blend, softness)]);
}

uint16_t CLineRender::GetGammaShaderHandle() const
{
    return HandleOf(m_gamma);
}

SGeometryBuffer* CLineRender::GetVertexPool() const
{
    // Looked up by handle on each call, so no pool pointer is kept between batches.
    return m_vertexBuffer != 0 ? m_renderer.FindGeometry(m_vertexBuffer) : nullptr;
}

SLineVertex* CLineRender::Reserve(uint64_t vertexCount, uint32_t& first)
{
    AssertDrawingThread();
    assert(m_openPool == nullptr && "batches do not nest");
    // Set before any check can fail, so callers read a defined offset even when they get null.
    first = 0;
    SGeometryBuffer* pool = GetVertexPool();
    // The count arrives in 64 bits so that an oversized batch is refused here and not cut down by
    // the cast below. The open-pool test repeats the assert for builds where asserts are compiled
    // out.
    if (pool == nullptr || vertexCount == 0 || vertexCount > UINT32_MAX || m_openPool != nullptr)
        return nullptr;
    CDynamicVertexPool vertices(*pool);
    uint8_t* out = vertices.Lock(uint32_t(vertexCount), first);
    if (out == nullptr)
        return nullptr;
    // Remembered only after the lock succeeded, so EndPrimitives after a failed reservation has
    // nothing to unlock.
    m_openPool = pool;
    return reinterpret_cast<SLineVertex*>(out);
}

// Opens a batch: reserves vertices, adds a draw record and picks its shader and states from the
// list's rule. The caller fills the returned vertices and then calls EndPrimitives. A null
// transform means the vertices are already in world space. On null no record was added and nothing
// needs closing.
SLineVertex* CLineRender::BeginPrimitives(uint64_t vertexCount, uint32_t renderList, uint32_t topology,
                                          const CTextureRes* texture, const Matrix44* transform, uint8_t blendState,
                                          float softness, const float* bounds)
{
    CRenderList& list = m_renderer.GetMainFrame().GetRenderList(0);
    // Room for the two records of a list-19 batch, grown as AddItem grows
    // (capacity x 2 + 2): an exact reservation per batch would copy the
    // whole list every time.
    if (list.GetCapacity() < list.GetCount() + 2)
        list.Reserve(list.GetCount() + 2);
    uint32_t first = 0;
    // Vertices come before the record, so a failed reservation leaves no draw in the list that
    // points at missing data.
    SLineVertex* out = Reserve(vertexCount, first);
    if (out == nullptr)
        return nullptr;

    // Later steps find the record by index, since adding to the list could move its storage.
    const uint32_t index = list.GetCount();
    {
        SDrawRecord& record = *list.AddItem();
        record.bucket = renderList;
        record.topology = topology;
        record.count = uint32_t(vertexCount);
        record.blendState = blendState;
        record.baseVertex = int32_t(first);
        record.geometry = m_vertexBuffer;
        record.rasterizerState = m_clipEnabled ? kRasterizerClipped : kRasterizerUnclipped;
        std::memcpy(record.scissor, &m_clip, sizeof(record.scissor));
        if (bounds != nullptr)
        {
            // Six floats: the three minimums, then the three maximums. The flag bit goes up only
            // when they were given.
            std::memcpy(record.boundsMin, bounds, 3 * sizeof(float));
            std::memcpy(record.boundsMax, bounds + 3, 3 * sizeof(float));
            record.flags |= 1u;
        }
        if (texture != nullptr)
            record.pixelTextures[0] = texture->GetRenderHandle();
    }

    const SListRule& rule = RuleOf(renderList);
    const uint8_t world = transform == nullptr ? 1 : 0;
    const uint8_t textured = texture != nullptr ? 1 : 0;
    uint16_t shader = 0;
    switch (rule.set)
    {
    case EShaderSet::OpaqueFull:
        shader = GetOpaqueShaderHandle(world, textured, 1);
        break;
    case EShaderSet::OpaqueNormals:
        shader = GetOpaqueShaderHandle(world, textured, 0);
        break;
    case EShaderSet::Translucent:
        // The hdr argument is 1 for kListTranslucent alone. The shader follows the caller's blend
        // state, which these rules leave in the record.
        shader = GetTranslucentShaderHandle(world, textured, renderList == line_render::kListTranslucent ? 1 : 0,
                                            blendState, softness);
        break;
    case EShaderSet::Gamma:
        shader = GetGammaShaderHandle();
        break;
    }
    {
        SDrawRecord& record = list.GetRecord(index);
        record.shaderProgram = shader;
        record.depthStencilState = rule.depthStencil;
        // A rule with its own blend state overrides what the caller asked for; -1 leaves it alone.
        if (rule.blend >= 0)
            record.blendState = uint8_t(rule.blend);
    }

    float rows[12];
    if (transform != nullptr)
        ObjectToWorldRows(*transform, rows);
    if (renderList == kListOpaque)
    {
        // The normals of a lit opaque batch: the same vertices again in the
        // G-buffer pass.
        SDrawRecord& copy = *list.AddItem();
        // Copied before the first record gets its constant block, so each record ends up with a
        // block built for its own shader.
        copy = list.GetRecord(index);
        const SListRule& normals = RuleOf(kListNormals);
        copy.bucket = kListNormals;
        copy.shaderProgram = GetOpaqueShaderHandle(world, textured, 0);
        copy.blendState = uint8_t(normals.blend);
        copy.depthStencilState = normals.depthStencil;
        copy.constantBlock = list.BeginShaderConstants(m_renderer.FindShader(copy.shaderProgram));
        if (transform != nullptr)
            list.SetShaderConstant(kConstantObjectToWorld, rows, sizeof(rows));
        list.EndShaderConstants();
    }

    SDrawRecord& record = list.GetRecord(index);
    // Constants are written between Begin and End for one shader at a time, which is why the
    // copy's block is closed before this one opens.
    record.constantBlock = list.BeginShaderConstants(m_renderer.FindShader(record.shaderProgram));
    if (transform != nullptr)
        list.SetShaderConstant(kConstantObjectToWorld, rows, sizeof(rows));
    if (softness > kSoftnessThreshold)
    {
        // The shader receives the inverse square, so a softness of 0.5 is sent as 4. At or below
        // the threshold the constant is not set.
        const float soft = 1.0f / (softness * softness);
        list.SetShaderConstant(kConstantSoftness, &soft, sizeof(soft));
    }
    list.EndShaderConstants();
    return out;
}

// Reserves vertices for a record the caller owns. record.count must be set beforehand, and the
// shader, list and remaining states are left to the caller. The batch still has to be closed with
// EndPrimitives.
SLineVertex* CLineRender::BeginRecordPrimitives(SDrawRecord& record)
{
    record.geometry = m_vertexBuffer;
    record.rasterizerState = m_clipEnabled ? kRasterizerClipped : kRasterizerUnclipped;
    std::memcpy(record.scissor, &m_clip, sizeof(record.scissor));
    uint32_t first = 0;
    SLineVertex* out = Reserve(record.count, first);
    // Zero when the reservation failed; the null return tells that apart from a batch at the
    // pool's start.
    record.baseVertex = int32_t(first);
    return out;
}

void CLineRender::EndPrimitives()
{
    if (m_openPool == nullptr)
        return;
    // Reserve's wrapper was local to it, so a new one is put over the remembered pool to unlock
    // it. Clearing the pointer lets the next batch open.
    CDynamicVertexPool(*m_openPool).Unlock(0);
    m_openPool = nullptr;
}

void CLineRender::SetClipRect(const SLineClipRect* rect)
{
    // Takes effect for batches begun afterwards, as each record copies the clip when it is made. A
    // null rectangle turns clipping off and leaves the old m_clip unused.
    m_clipEnabled = rect != nullptr;
    if (rect == nullptr)
        return;
    // Grown in 64 bits: a rectangle at the ends of the integer range stays
    // ordered instead of wrapping.
    const int64_t left = int64_t(rect->left) - 1;
    const int64_t top = int64_t(rect->top) - 1;
    const int64_t right = int64_t(rect->right) + 1;
    const int64_t bottom = int64_t(rect->bottom) + 1;
    const int64_t width = m_renderer.GetOutputWidth();
    const int64_t height = m_renderer.GetOutputHeight();
    // Entirely off the output: clipping stays on with a default rectangle in place of one clamped
    // to crossed edges.
    if (bottom < 0 || top > height || left > width || right < 0)
    {
        m_clip = SLineClipRect();
        return;
    }
    // With an output 1920 wide, left 10 and right 1920 grow to 9 and 1921, then clamp to 9 and
    // 1920.
    m_clip.left = int32_t(std::max<int64_t>(left, 0));
    m_clip.top = int32_t(std::max<int64_t>(top, 0));
    m_clip.right = int32_t(std::min(right, width));
    m_clip.bottom = int32_t(std::min(bottom, height));
}

// The result comes first and the right operand before the left, the reverse of the call inside, so
// swapping the arguments changes the product.
void MultiplyAffine(Matrix44& result, const Matrix44& right, const Matrix44& left)
{
    CountLineOperation(ELineOperation::MultiplyAffine);
    Matrix44::MultiplyAffine(left, right, result);
}

void Multiply4x4(Matrix44& result, const Matrix44& right, const Matrix44& left)
{
    CountLineOperation(ELineOperation::Multiply4x4);
    // Same operand order as MultiplyAffine, but through the general 4x4 product.
    result = MatrixMultiply(left, right);
}

bool InvertRigid(Matrix44& result, const Matrix44& m)
{
    CountLineOperation(ELineOperation::InvertRigid);
    // Meant for a rotation with a translation; m is not examined here, and the return value is
    // true for every input.
    result = MatrixRigidInverse(m);
    return true;
}
