#pragma once

// CLineRender: the immediate primitive drawer. Every caller that wants a few
// lines, rectangles, boxes, spheres or textured quads on screen this frame
// (the console, the HUD and UI, text, curves, script and debug views)
// writes vertices through it. Each batch is one draw record of the current
// frame's render list (render list 0 of the renderer's main frame block,
// two records for render list 19) whose vertices go straight into the
// drawer's one dynamic vertex pool; the drawer never calls the device and
// keeps nothing between frames but the clip rectangle and the alpha scale.
//
// A batch: BeginPrimitives (or BeginRecordPrimitives), write exactly the
// reserved vertices, EndPrimitives. A Begin that gives no pointer means the
// frame's vertex budget cannot take the batch whole (or the drawer is not
// initialised, or the count is 0 or too large for 32 bits): nothing was
// added, the pool is not locked, and the caller draws nothing and does not
// call EndPrimitives. Batches do not nest.
//
// Shader choice and render states are a pure function of (transform given,
// texture given, render list, blend state, softness); the special lists are
// one table in LineRender.cpp. The shader keys come from the line tables of
// resources/PassShaderKeys.h and the "hudGamma" shader (ListShaderNames).
//
// Float arithmetic follows the drawing rules exactly (single precision,
// sinf/cosf, the single-precision pi values below): several vertex counts
// truncate float products. Counts that come from callers (segment arrays,
// point counts, subdivisions) are computed in 64 bits, so a count the pool
// cannot hold is refused like any batch that does not fit, never wrapped.
//
// Threads: one drawing thread (the thread that built the drawer; asserted
// in debug builds). The pool's own lock is held from a successful Begin to
// EndPrimitives, so other users of the pool wait meanwhile.

#include "core/AABB.h"
#include "core/DynArray.h"
#include "core/MathConstants.h"
#include "core/Matrix44.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "core/Vec4.h"
#include "core/curves/ICurveLineDrawer.h"
#include "render/RenderList.h"

#include <cstdint>
#include <thread>
#include <type_traits>

class CRenderer;
class CRenderList;
class CShaderRes;
class CShaderResManager;
class CTextureRes;
struct SDrawRecord;
struct SGeometryBuffer;

// The "Util" vertex (renderer vertex format 3), 24 bytes.
struct SLineVertex
{
    float x, y, z;
    uint32_t colour;   // ARGB
    float u, v;
};
static_assert(sizeof(SLineVertex) == 24 && std::is_trivially_copyable_v<SLineVertex>);

struct SLineSegment2D
{
    Vec2 from, to;
};
struct SLineSegment3D
{
    Vec3 from, to;
};
static_assert(sizeof(SLineSegment3D) == 24);

// A corner of a textured triangle: position and texture coordinate.
struct SLineCorner2D
{
    float x, y, u, v;
};

// A clip rectangle in screen pixels: left, top, right, bottom.
struct SLineClipRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// How CLineRender::CopyRecordsBeneath changes its copies: every vertex
// moved by offset (drawer pixels), every colour's alpha scaled by alpha as
// ScaleColourAlpha does, every clipped copy's scissor moved by clipOffset
// (the clip rectangle's own pixels) and clamped to the screen.
struct SLineRecordCopy
{
    Vec2 offset;
    int32_t clipOffset[2] = {0, 0};
    float alpha = 1.0f;
};

// Records of the drawer kept past their frame (CLineRender::KeepRecords):
// each record as it was drawn, with its vertices and its constant block's
// bytes, so that a later frame can give the same draws again without the
// work that made them. Owned by the caller; empty until kept.
struct SLineKeptRecords
{
    TDynArray<SDrawRecord> records;
    // Every record's vertices back to back, in the records' order; a
    // record's baseVertex is its first vertex here.
    TDynArray<SLineVertex> vertices;
    // The records' distinct constant blocks back to back (records may share
    // one: an echo copy shares its original's).
    TDynArray<uint8_t> constants;
    struct SBlock
    {
        uint32_t offset;   // in constants
        uint32_t size;     // the block size of its program
        uint16_t program;  // a record's program of that block
    };
    TDynArray<SBlock> blocks;
    // Per record: its block's index, or UINT32_MAX for a program without one.
    TDynArray<uint32_t> blockOfRecord;
    // The drawer's pool and life the records belong to; 0: nothing kept.
    uint16_t pool = 0;
    uint32_t drawerLife = 0;
    // The drawer's clip as the kept draws left it, set again with them.
    bool clipEnabled = false;
    SLineClipRect clip;

    bool IsKept() const { return pool != 0; }
    void Forget();
};

namespace line_render
{
constexpr uint32_t kVertexFormat = 3;
constexpr uint32_t kProgramVertexBudget = 102400;
constexpr uint32_t kTopologyLines = 2;
constexpr uint32_t kTopologyTriangles = 3;
// The blend state of nearly every operation (alpha blending, colour only),
// and of DrawQuad3D (alpha blending, all channels).
constexpr uint8_t kBlendAlphaColour = 8;
constexpr uint8_t kBlendAlpha = 7;
// The rasterizer presets of the drawer's records: solid without culling,
// and the same with the scissor test (a clip rectangle is set).
constexpr uint8_t kRasterizerUnclipped = 2;
constexpr uint8_t kRasterizerClipped = 3;
// Render lists the operations name themselves.
constexpr uint32_t kListOpaque = 19;
constexpr uint32_t kListNormals = 9;
constexpr uint32_t kListTranslucent = 29;
constexpr uint32_t kListOverlayDepth = 37;
constexpr uint32_t kListOverlay = 38;
constexpr uint32_t kList2D = 41;
constexpr uint32_t kListGamma = 43;
constexpr uint32_t kListConsole = 44;
// Softness must be above this to select the soft permutations.
constexpr float kSoftnessThreshold = 0.0001f;
// Single-precision pi values of the shapes (pi and the full turn are
// core's kPi and kTwoPi).
constexpr float kHalfPi = 1.5707964f;
// Per-object constants a batch writes.
constexpr uint8_t kConstantObjectToWorld = 0;
constexpr uint8_t kConstantSoftness = 60;
// The 64-bit count that stands for "more than any pool holds".
constexpr uint64_t kTooManyVertices = UINT64_MAX;
} // namespace line_render

// The colour with its alpha byte A replaced by trunc(A x scale + 0.5)
// (clamped to 0..255); red, green and blue kept.
uint32_t ScaleColourAlpha(uint32_t colour, float scale);

// The fixed-light shading of the solid shapes: s = clamp(n . l, 0, 1) + 0.5
// clamped to 0..1, with l = (1, 1, 1) / sqrt(3); each channel scaled by s,
// alpha 255.
uint32_t ShadeColour(uint32_t colour, const Vec3& direction);

// Matrix operations of the drawer (row vectors: L x R applies L first).
// result = L x R with L's fourth column unread (Matrix44::MultiplyAffine).
void MultiplyAffine(Matrix44& result, const Matrix44& right, const Matrix44& left);
// result = L x R.
void Multiply4x4(Matrix44& result, const Matrix44& right, const Matrix44& left);
// The transposed basis and the translation taken through it: the inverse
// only when M's basis is orthonormal. Always true.
bool InvertRigid(Matrix44& result, const Matrix44& m);

class CLineRender : public ICurveLineDrawer
{
public:
    // renderer: its main frame block's list 0 receives the records, its
    // output size is the screen; shaders: the shader manager the
    // permutations come from (null: no shaders, every handle 0). Neither is
    // owned; both must outlive the drawer.
    CLineRender(CRenderer& renderer, CShaderResManager* shaders);
    // Release.
    ~CLineRender() override;
    CLineRender(const CLineRender&) = delete;
    CLineRender& operator=(const CLineRender&) = delete;

    // Every shader key the drawer asks for (the shader cache tool's list):
    // the 8 opaque and 24 translucent line permutations and "hudGamma".
    static void ListShaderNames(TDynArray<String>& names);

    // --- Life (LineRender.cpp) ----------------------------------------------
    // Alpha scale 1, clipping off; the dynamic vertex buffer of vertexBudget
    // "Util" vertices and the 33 shaders. A second Init without Release keeps
    // the first.
    void Init(uint32_t vertexBudget);
    // Gives back the shaders and the vertex buffer. Safe without Init and
    // twice; not while a batch is open.
    void Release();
    bool IsInitialised() const { return m_vertexBuffer != 0; }

    // --- Batches -------------------------------------------------------------
    // texture, transform and bounds (min x, y, z, max x, y, z) may be null.
    // Adds the record (and the list-9 companion of a list-19 batch) with its
    // shader, states, clip and constant block.
    SLineVertex* BeginPrimitives(uint64_t vertexCount, uint32_t renderList, uint32_t topology,
                                 const CTextureRes* texture, const Matrix44* transform, uint8_t blendState,
                                 float softness, const float* bounds);
    // For callers that fill their own record (the text target): sets its
    // vertex buffer, rasterizer state and scissor from the drawer and
    // reserves its vertex count (record.count), writing the first vertex
    // into it; the caller's shader, list and blend stay.
    SLineVertex* BeginRecordPrimitives(SDrawRecord& record);
    // Gives the pool back; nothing without an open batch.
    void EndPrimitives();

    // rect null clears clipping (the stored rectangle stays but no longer
    // applies); else the rectangle grown by a pixel on every side, clamped to
    // the screen, or 0, 0, 0, 0 when it lies wholly outside.
    void SetClipRect(const SLineClipRect* rect);
    bool IsClipEnabled() const { return m_clipEnabled; }
    const SLineClipRect& GetClipRect() const { return m_clip; }

    // Multiplies the alpha of most operations' colours ("scaled" ones).
    // Callers that fade set it, draw and set it back to 1; the drawer never
    // resets it.
    float alphaScale = 1.0f;

    // The shader program handles of the two tables (flags: non-zero is 1).
    // c = 0 is the normals-only opaque entry; softness not above the
    // threshold (a NaN included) gives the plain translucent variant.
    uint16_t GetOpaqueShaderHandle(uint8_t worldSpace, uint8_t textured, uint8_t full) const;
    uint16_t GetTranslucentShaderHandle(uint8_t worldSpace, uint8_t textured, uint8_t hdr, uint8_t blend,
                                        float softness) const;
    uint16_t GetGammaShaderHandle() const;
    uint16_t GetVertexBuffer() const { return m_vertexBuffer; }
    // The geometry record behind the pool; null before Init.
    SGeometryBuffer* GetVertexPool() const;
    CRenderer& GetRenderer() const { return m_renderer; }

    // --- Copies of drawn records (LineRender_copy.cpp) ------------------------
    // The frame's record count now: the start of a range for the two below.
    uint32_t MarkRecords() const;
    // Gives every record drawn since mark a second time beneath itself: the
    // copies, changed as copy says, go before the range in the list (so they
    // are drawn first), in the range's order. The copies share their
    // originals' constant blocks and textures; their vertices are new in the
    // pool. False, with nothing changed, when a record in the range is not
    // this drawer's own (its vertices are not in the pool): the caller draws
    // its copy another way. True without copies when the frame's vertex
    // budget cannot take them all (the originals stay whole).
    bool CopyRecordsBeneath(uint32_t mark, const SLineRecordCopy& copy);
    // Moves the records drawn since from to before mark (mark <= from), each
    // part in its order: a copy drawn after its original then lies beneath.
    void MoveRecordsBefore(uint32_t mark, uint32_t from);
    // Keeps every record drawn since mark, whole, into kept (what it held
    // before is replaced). False, with kept emptied, when a record in the
    // range is not this drawer's own (its vertices are not in the pool).
    bool KeepRecords(uint32_t mark, SLineKeptRecords& kept);
    // Appends the kept records to the frame's list as they were drawn: the
    // same records in the same order, their vertices copied into this
    // frame's pool and their constant blocks into this frame's list, and the
    // clip left as the kept draws left it. False,
    // with nothing added, when nothing is kept, the records belong to
    // another pool or another life of the drawer (released and made again
    // since), or the frame's vertex budget cannot take them: the caller
    // then draws anew.
    bool GiveKeptRecords(const SLineKeptRecords& kept);

    // --- 2D primitives (LineRender_2d.cpp) -------------------------------------
    // Corners may come in any order where the operation orders them.
    void DrawLine2D(uint32_t colour, const Vec2& from, const Vec2& to, uint32_t renderList);
    void DrawLines2D(uint32_t colour, const SLineSegment2D* segments, uint32_t count, bool closed);
    // Fewer than two points draw nothing, as does a count of 0.
    void DrawPolyline2D(uint32_t colour, const Vec2* points, uint32_t count, bool closed);
    // N points sampled at i / (N - 1); fewer than 2 draw nothing (no arrow).
    // An arrow position t >= 0 adds an arrow head at P(t).
    void DrawCubic2D(uint32_t colour, const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, uint32_t points,
                     float arrowAt, const Vec2& arrowSize);
    void DrawHermite2D(uint32_t colour, const Vec2& p0, const Vec2& p1, const Vec2& m0, const Vec2& m1,
                       uint32_t points, float arrowAt, const Vec2& arrowSize);
    // size: width, length.
    void DrawArrowHead2D(uint32_t colour, const Vec2& position, const Vec2& direction, const Vec2& size);
    void FillTriangle2D(uint32_t colour, const Vec2& a, const Vec2& b, const Vec2& c);
    // Without a texture the coordinates stay unshifted (vertex colour).
    void DrawTexturedTriangle2D(const CTextureRes* texture, uint32_t colour, const SLineCorner2D corners[3]);
    void FillRect2D(uint32_t colour, const Vec2& corner, const Vec2& opposite, uint32_t renderList);
    // colours: top left, top right, bottom right, bottom left.
    void FillHorizontalGradientRect2D(const uint32_t colours[4], const Vec2& corner, const Vec2& opposite,
                                      uint32_t renderList);
    // uv null: (0,1), (1,1), (1,0), (0,0).
    void DrawQuad2D(const CTextureRes* texture, uint32_t colour, const Vec2 corners[4], const Vec2* uv,
                    uint32_t renderList);
    void DrawTexturedQuad2D(const CTextureRes* texture, uint32_t colour, const Vec2& corner, const Vec2& opposite,
                            const Vec2& uv, const Vec2& oppositeUv, uint32_t renderList);
    void DrawTexture2D(const CTextureRes* texture, uint32_t colour, const Vec2& position, uint32_t renderList);
    // Half-texel inset; v runs from 1 at the first y to 0 at the second.
    void DrawTexturedRect2D(const CTextureRes* texture, uint32_t colour, const Vec2& corner, const Vec2& opposite,
                            uint32_t renderList);
    void DrawRect2D(uint32_t colour, const Vec2& corner, const Vec2& opposite, uint32_t renderList);
    void DrawGradientRect2D(uint32_t first, uint32_t second, const Vec2& corner, const Vec2& opposite,
                            uint32_t renderList);
    // colours of the edges x0 (A-B), y1 (B-C), x1 (C-D), y0 (D-A).
    void DrawRectEdges2D(const uint32_t colours[4], const Vec2& corner, const Vec2& opposite, uint32_t renderList);
    // The circle's points (z kept) around centre, list 41.
    void DrawCircle3D(uint32_t colour, const Vec3& centre, float radius);
    void FillCircle2D(uint32_t colour, const Vec3& centre, float radius);

    // --- 3D primitives (LineRender_3d.cpp) -------------------------------------
    void DrawLine3D(uint32_t colour, const Vec3& from, const Vec3& to, uint32_t renderList);
    // ICurveLineDrawer: the mode is the render list.
    void DrawLine3D(const Vec3& a, const Vec3& b, uint32_t colour, int32_t mode) override;
    void DrawLines3D(uint32_t colour, const SLineSegment3D* segments, uint32_t count, uint32_t renderList);
    void DrawArrow3D(uint32_t colour, const Vec3& start, const Vec3& vector, uint32_t renderList);
    void DrawPlane3D(uint32_t colour, const Vec3& normal, float distance, const Vec3& point, uint32_t renderList);
    // subdivisions below 0 count as 0.
    void DrawSphere(uint32_t colour, const Vec3& centre, float radius, int32_t subdivisions, bool solid,
                    uint32_t renderList);
    // points: x, y, z and an ignored w; transform may be null.
    void DrawQuad3D(uint32_t colour, const Vec4 points[4], const Matrix44* transform, uint32_t renderList);
    void DrawBox3D(uint32_t colour, const AABB& box, uint32_t renderList);
    void DrawOrientedBox3D(uint32_t colour, const AABB& box, const Matrix44& transform, uint32_t renderList);
    void FillBox3D(uint32_t colour, const AABB& box, uint32_t renderList);
    void FillOrientedBox3D(uint32_t colour, const AABB& box, const Matrix44& transform, uint32_t renderList);
    void DrawWireSphereAt(uint32_t colour, const Vec3& centre, float radius, uint32_t renderList);
    void DrawWireSphere(uint32_t colour, const Matrix44& transform, float radius, uint32_t renderList);
    void DrawWireEllipsoid(uint32_t colour, const Vec3& radii, const Matrix44& transform, uint32_t renderList);
    void DrawCircle(uint32_t colour, const Vec3& centre, float radius, uint32_t renderList);
    void DrawWireCylinderAt(uint32_t colour, const Vec3& base, float radius, float height);
    void DrawWireCylinder(uint32_t colour, float radius, float height, const Matrix44& transform);
    void DrawWireCone(uint32_t colour, float angleDegrees, float length, const Matrix44& transform);

    // Segment counts of the circle family and the ellipsoid (float rules).
    static uint32_t CircleSegments(float radius);
    static uint32_t EllipsoidSegments(const Vec3& radii);
    // Vertices of DrawSphere: 24 x 4^n solid, 48 x 4^n wire (n below 0 is
    // 0); kTooManyVertices past 64 bits.
    static uint64_t SphereVertexCount(int32_t subdivisions, bool solid);

    // --- Wire shapes, list 19 (LineRender_wire.cpp) ------------------------------
    // segments clamped to 8..63.
    void DrawArc3D(uint32_t colour, const Vec3& centre, const Vec3& sineAxis, const Vec3& cosineAxis,
                   int32_t segments, float t0, float t1);
    // segments clamped to 8..64.
    void DrawEllipse3D(uint32_t colour, const Vec3& centre, const Vec3& sineAxis, const Vec3& cosineAxis,
                       int32_t segments);
    // Writes into the caller's open batch: 6 x 4^depth vertices when the low
    // byte of filled is 0, else 3 x 4^depth; cursor advances past them.
    static void SubdivideSphereFace(SLineVertex*& cursor, uint32_t colour, const Vec3& centre, float radius,
                                    const Vec3& v0, const Vec3& v1, const Vec3& v2, int32_t depth, int32_t filled);
    void DrawControlZone(uint32_t colour, const Vec3& position, float yaw, float halfAngle, float nearRadius,
                         float farRadius, float middleRadius);
    void DrawSpotlight(uint32_t colourA, uint32_t colourB, const Matrix44& m, float r1, float r2, float a1, float a2);
    void DrawCapsule(uint32_t colourA, uint32_t colourB, const Matrix44& m, float r1, float r2, float halfLength);
    void DrawCapsuleWedge(uint32_t colourA, uint32_t colourB, const Matrix44& m, float r1, float r2,
                          float halfLength, float a1, float a2);
    void DrawAxes(const Matrix44& m);
    void DrawAxesFromRotation(const Quaternion& q, const Vec3& position);
    // The corners of CFrustum::GetCorners for matrix.
    void DrawFrustum(uint32_t colour, const Matrix44& matrix);

    // --- Solid and composite shapes (LineRender_solid.cpp) ---------------------
    void FillSector3D(uint32_t colour, const Vec3& centre, const Vec3& sineAxis, const Vec3& cosineAxis, float t0,
                      float t1);
    // colours: the squares across X, Y, Z, then the arrows along them.
    void DrawMoveGizmo(const uint32_t colours[6], const Matrix44& m);
    void DrawSolidArrow(uint32_t colour, const Vec3& base, const Vec3& arrow, const Vec3& reference,
                        uint32_t renderList);
    void DrawShadedRing(uint32_t colour, const Vec3& centre, const Vec3& sineAxis, const Vec3& cosineAxis,
                        float halfWidth);
    // a, b, c, a, c, d in the colour; the cursor advances by six.
    static void PushQuad(SLineVertex*& cursor, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d,
                         uint32_t colour);
    // Moves a and b apart by width in total (unchanged, and nothing drawn,
    // when they are equal).
    void DrawBeam(Vec3& a, Vec3& b, float width, uint32_t colour, uint32_t renderList);
    void DrawThickBox(const AABB& box, uint32_t colour, float width);
    void DrawTaperedCylinder(const Vec3& a, const Vec3& b, float radiusA, float radiusB, uint32_t colour);

private:
    struct SBatchChoice;
    void AssertDrawingThread() const;
    SLineVertex* Reserve(uint64_t vertexCount, uint32_t& first);
    void FillRectangle(const uint32_t colours[4], const Vec2& corner, const Vec2& opposite, uint32_t renderList,
                       const CTextureRes* texture, bool textured);
    // True when a batch of the given list that blends with kBlendAlphaColour
    // and whose every vertex colour has a zero alpha would leave every pixel
    // of its target as it was: the list draws translucent with the caller's
    // blend state and writes neither depth nor stencil (the opaque lists
    // override the blend and write regardless; the overlay's depth list
    // writes depth).
    static bool LeavesTargetUnchanged(uint32_t renderList, const uint32_t* colours, uint32_t count);
    void DrawCurve2D(uint32_t colour, const Vec2 (&c)[4], bool hermite, uint32_t points, float arrowAt,
                     const Vec2& arrowSize);
    // One list-19 line batch through the points: segments pairs, the last
    // back to the first when closed (else segments + 1 points).
    void DrawPointRun(uint32_t colour, const Vec3* points, uint32_t segments, bool closed);
    void DrawCircleFamily(uint32_t colour, const Vec3& centre, float radius, uint32_t renderList, bool filled);
    void DrawBoxEdges(uint32_t colour, const AABB& box, const Matrix44* transform, uint32_t renderList);
    void FillBoxFaces(uint32_t colour, const AABB& box, const Matrix44* transform, uint32_t renderList);

    CRenderer& m_renderer;
    CShaderResManager* m_shaders;
    std::thread::id m_drawingThread;
    uint16_t m_vertexBuffer = 0;
    // Moves on at every Init that makes the pool: kept records of an earlier
    // life name shaders and a pool that may be gone.
    uint32_t m_life = 0;
    CShaderRes* m_opaque[8] = {};
    CShaderRes* m_translucent[24] = {};
    CShaderRes* m_gamma = nullptr;
    bool m_clipEnabled = false;
    SLineClipRect m_clip;
    // The geometry record locked by the open batch; null between batches.
    SGeometryBuffer* m_openPool = nullptr;
    // Scratch segments of DrawThickBox and DrawTaperedCylinder (kept between
    // calls so that repeated drawing allocates nothing).
    TDynArray<SLineSegment3D> m_boxSegments;
    TDynArray<SLineSegment3D> m_cylinderSegments;
};
