/*
 * Connects the console's, the world's and the service's drawing interfaces to the line drawer, the
 * fonts and the optional entity, effect and debug view parts. Much of it forwards a call with its
 * arguments converted, and calls to an optional part do nothing while its pointer is null. The
 * logic of its own lies in the console's texture handles, which stand for held references, in the
 * frame built for a capsule, and in the report of the drawer's use.
 */
#include "program/DrawingWiring.h"

#include "render/draw/LineOperations.h"

#include "core/Geometry3D.h"
#include "program/DebugViews.h"
#include "program/ProgramReport.h"
#include "render/GpuRecords.h"
#include "resources/FontManager.h"
#include "resources/ResourceManager.h"
#include "resources/TextureRes.h"

#include <cstddef>
#include <string>

namespace
{
// The font of the world's debug text.
const char* const kDebugFont = "generic";
constexpr int kDebugTextLayer = 41;
} // namespace

// BeginPrimitives hands out the drawer's vertices under the world's type through a
// reinterpret_cast, so the two layouts must agree. A change of size, or a move of colour or u, in
// just one of the structs stops the build here.
static_assert(sizeof(SWorldLineVertex) == sizeof(SLineVertex) &&
                  offsetof(SWorldLineVertex, colour) == offsetof(SLineVertex, colour) &&
                  offsetof(SWorldLineVertex, u) == offsetof(SLineVertex, u),
              "the world writes the drawer's vertices");

void CDrawingService::InitLineRender(int vertices)
{
    // A zero or negative count becomes 0. Cast directly, -1 would ask for 4294967295 vertices.
    m_drawer.Init(vertices > 0 ? uint32_t(vertices) : 0);
}

void CDrawingService::ShutdownLineRender()
{
    m_drawer.Release();
}

void CDrawingService::InitFlareBuffers()
{
    if (m_entities != nullptr)
        m_entities->InitFlareBuffers();
}

void CDrawingService::InitLightningBuffers()
{
    if (m_entities != nullptr)
        m_entities->InitLightningBuffers();
}

void CDrawingService::ReleaseFlareBuffers()
{
    if (m_entities != nullptr)
        m_entities->ReleaseFlareBuffers();
}

void CDrawingService::ReleaseLightningBuffers()
{
    if (m_entities != nullptr)
        m_entities->ReleaseLightningBuffers();
}

void CDrawingService::InitParticleLights()
{
    if (m_effects != nullptr)
        m_effects->InitParticleLights();
}

void CDrawingService::InitParticleRenderer(int spriteVertices, int meshInstances, int chainsPerPattern)
{
    if (m_effects != nullptr)
        m_effects->InitParticleRenderer(spriteVertices, meshInstances, chainsPerPattern);
}

void CDrawingService::ShutdownWaterGenerator()
{
    if (m_effects != nullptr)
        m_effects->ShutdownWaterGenerator();
}

void CDrawingService::ShutdownParticleRenderer()
{
    if (m_effects != nullptr)
        m_effects->ShutdownParticleRenderer();
}

void CDrawingService::ShutdownParticleLights()
{
    if (m_effects != nullptr)
        m_effects->ShutdownParticleLights();
}

CConsoleDrawer::~CConsoleDrawer()
{
    // Gives back the references still held; a null slot was already given back by ReleaseTexture
    // and must not be released twice.
    for (CTextureRes* texture : m_held)
        if (texture != nullptr)
            texture->Release();
}

CTextureRes* CConsoleDrawer::Texture(TextureHandle texture) const
{
    // A handle is the slot's index plus one, which leaves 0 free for "no texture": handle 1 is
    // slot 0, and with three slots handle 4 is unknown. Unknown and released handles both give
    // null, so callers need a single test.
    return texture != 0 && texture <= m_held.size() ? m_held[texture - 1] : nullptr;
}

IConsoleDrawer::TextureHandle CConsoleDrawer::AcquireTexture(const String& path)
{
    // One successful Get fills one slot and is matched by one Release. Acquiring the same path
    // twice therefore gives two handles, and both have to be released.
    CTextureRes* texture = m_textures.Get(CPath(path));
    if (texture == nullptr)
        return 0;
    // Emptied slots are filled before the list grows: with slots A, null, C the new texture goes
    // into index 1 and gets handle 2. A handle must not be used after its release, since its
    // number can be given out again.
    for (size_t i = 0; i < m_held.size(); ++i)
        if (m_held[i] == nullptr)
        {
            m_held[i] = texture;
            return TextureHandle(i + 1);
        }
    m_held.push_back(texture);
    return TextureHandle(m_held.size());
}

void CConsoleDrawer::ReleaseTexture(TextureHandle texture)
{
    CTextureRes* held = Texture(texture);
    if (held == nullptr)
        return;
    held->Release();
    // The slot is emptied, not erased, because erasing would shift the later textures and make
    // their handles point at the wrong ones.
    m_held[texture - 1] = nullptr;
}

uint32_t CConsoleDrawer::GetTextureWidth(TextureHandle texture)
{
    // An unknown or released handle gives the size 0, here and for the height, so a caller must
    // check before dividing by it.
    const CTextureRes* held = Texture(texture);
    return held != nullptr ? held->GetWidth() : 0;
}

uint32_t CConsoleDrawer::GetTextureHeight(TextureHandle texture)
{
    const CTextureRes* held = Texture(texture);
    return held != nullptr ? held->GetHeight() : 0;
}

float CConsoleDrawer::GetLineHeight(const String& font)
{
    return m_fonts.GetLineHeight(font);
}

float CConsoleDrawer::GetCharHeight(const String& font)
{
    return m_fonts.GetCharHeight(font);
}

float CConsoleDrawer::GetPenPosition(const char* text, int32_t index, const String& font, int32_t flags,
                                     float scale)
{
    return m_fonts.GetPenPosition(text, index, font, flags, scale);
}

void CConsoleDrawer::DrawTexturedRect2D(TextureHandle texture, uint32_t colour, const Vec2& corner,
                                        const Vec2& opposite, int32_t flags)
{
    m_drawer.DrawTexturedRect2D(Texture(texture), colour, corner, opposite, uint32_t(flags));
}

void CConsoleDrawer::FillRect2D(uint32_t colour, const Vec2& corner, const Vec2& opposite, int32_t flags)
{
    m_drawer.FillRect2D(colour, corner, opposite, uint32_t(flags));
}

void CConsoleDrawer::DrawRect2D(uint32_t colour, const Vec2& corner, const Vec2& opposite, int32_t flags)
{
    m_drawer.DrawRect2D(colour, corner, opposite, uint32_t(flags));
}

void CConsoleDrawer::DrawText(const Vec2& position, uint32_t colour, const char* text, const String& font,
                              int32_t flags, int32_t flags2, float scale)
{
    m_fonts.DrawText(position, colour, text, font, flags, flags2, scale);
}

void CWorldDrawing::FillRect2D(uint32_t colour, const Vec2& corner, const Vec2& opposite, uint32_t renderList)
{
    m_drawer.FillRect2D(colour, corner, opposite, renderList);
}

SWorldLineVertex* CWorldDrawing::BeginPrimitives(uint32_t vertexCount, uint32_t renderList, uint32_t topology)
{
    // The cast relies on the layout check at the top. The caller writes its vertices through this
    // pointer and then calls EndPrimitives.
    return reinterpret_cast<SWorldLineVertex*>(m_drawer.BeginPrimitives(
        vertexCount, renderList, topology, nullptr, nullptr, line_render::kBlendAlphaColour, 0.0f, nullptr));
}

void CWorldDrawing::EndPrimitives()
{
    m_drawer.EndPrimitives();
}

void CWorldDrawing::DrawLine3D(uint32_t colour, const Vec3& from, const Vec3& to, uint32_t renderList)
{
    m_drawer.DrawLine3D(colour, from, to, renderList);
}

void CWorldDrawing::DrawCapsule(uint32_t colour, const Vec3& a, const Vec3& b, float radius)
{
    // Y along the segment from the middle; X and Z across it.
    Vec3 axis = b - a;
    const float length = axis.Normalise();
    // When the two points all but coincide there is no usable direction, so the world's up axis
    // stands in. The frame stays valid and the capsule shrinks to about a sphere.
    if (length <= kGeomEpsilon)
        axis = Vec3(0.0f, 1.0f, 0.0f);
    Vec3 side, up;
    GetPerpendicularVectors(axis, side, up, 1.0f);
    Matrix44 m;
    m.SetRow(0, side);
    m.SetRow(1, axis);
    m.SetRow(2, up);
    m.SetTranslation((a + b) * 0.5f);
    // The drawer takes half the segment's length, measured from the middle: from (0, 0, 0) to (0,
    // 4, 0) the centre is (0, 2, 0) and the half length 2.
    m_drawer.DrawCapsule(colour, colour, m, radius, radius, length * 0.5f);
}

void CWorldDrawing::DrawText3D(const Vec3& point, uint32_t colour, const char* text, const Vec2& offset)
{
    m_fonts.DrawText3D(point, colour, text, String(kDebugFont), 0, offset, kDebugTextLayer);
}

void CWorldDrawing::ResetRainMap()
{
    if (m_effects != nullptr)
        m_effects->ResetRainMap();
}

void CWorldDrawing::UpdateRainMap()
{
    if (m_effects != nullptr)
        m_effects->UpdateRainMap();
}

void CWorldDrawing::AddRainMapFrameData()
{
    if (m_effects != nullptr)
        m_effects->AddRainMapFrameData();
}

void CWorldDrawing::TickWater(float gameDelta)
{
    if (m_effects != nullptr)
        m_effects->TickWater(gameDelta);
}

void CWorldDrawing::AddWaterFrameData()
{
    if (m_effects != nullptr)
        m_effects->AddWaterFrameData();
}

void CWorldDrawing::AddDebugViews()
{
    if (m_debugViews != nullptr)
        m_debugViews->Draw();
}

// Both adapters are built on the one m_drawer, so initialising or releasing it through the service
// affects the console and the world alike.
CDrawingWiring::CDrawingWiring(CRenderer& renderer, CShaderResManager& shaders, CFontManager& fonts,
                               CResourceManager<CTextureRes>& textures)
    : m_drawer(renderer, &shaders), m_console(m_drawer, fonts, textures), m_world(m_drawer, fonts)
{
}

void CDrawingWiring::Report(CReportWriter& out)
{
    // The pool can be null, in which case the budget is reported as 0. Otherwise it is the
    // buffer's size at 24 bytes a vertex: 2400 bytes give 100. The divisor is written out, so it
    // must follow any change to the vertex size.
    const SGeometryBuffer* pool = m_drawer.GetVertexPool();
    out.Line("line drawer initialised %s, vertex budget %u, text records %u, dropped %u",
             m_drawer.IsInitialised() ? "yes" : "no", pool != nullptr ? pool->vertexBytes / 24 : 0,
             m_text.GetAddedCount(), m_text.GetDroppedCount());
    // Which of the drawer's operations the run reached, and how often; then
    // those it did not.
    std::string reached, unreached;
    uint32_t count = 0;
    for (uint32_t i = 0; i < kLineOperationCount; ++i)
    {
        const ELineOperation operation = ELineOperation(i);
        const uint64_t calls = GetLineOperationCount(operation);
        // The reference picks the list this operation joins, and the separator is left out while
        // that list is still empty. With calls of 3, 0 and 1 for operations A, B and C, the lists
        // become "A 3, C 1" and "B", and count ends at 2.
        std::string& list = calls != 0 ? reached : unreached;
        list += list.empty() ? "" : ", ";
        list += GetLineOperationName(operation);
        if (calls != 0)
        {
            list += " " + std::to_string(calls);
            ++count;
        }
    }
    out.Line("line operations reached %u of %u: %s", count, kLineOperationCount, reached.empty() ? "none" : reached.c_str());
    out.Line("line operations not reached: %s", unreached.empty() ? "none" : unreached.c_str());
}
