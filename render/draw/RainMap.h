#pragma once

// CRainMap: where rain can fall. Rain falls along one direction (a pitch and
// a yaw) inside a box; the map holds, for a grid of two points per unit over
// that box, how high the highest rain blocker is along the rain line through
// the point. Rain emitters place drops and splashes with it, scripts ask
// whether a point stands in the rain, and the rain and splash effects follow
// the camera. The grid is built by tracing physics rays (tools only) and
// reaches the program as an area's ".rainmap" file.
//
// ".rainmap" (little-endian): u32 version 3, u32 W, u32 H, the rain bounds'
// min and max (6 f32), pitch and yaw (f32 radians), then W x H u16 heights
// row by row. A height h stands for the point on the rain line through the
// grid point at h / 65535 of the box's height.
//
// Threads: the thread that runs the world and the scripts; IsRaining and
// GetRandomDrop only read (but for their counts, which are atomic), so
// emitters on job threads place drops at once. Objects are independent
// (tests make several).

#include "core/AABB.h"
#include "core/DynArray.h"
#include "core/String.h"
#include "core/Vec3.h"

#include <atomic>
#include <cstdint>
#include <functional>

class CCrtRandom;
class CFileSystem;
class CLineRender;
class IDrawEntityHooks;

namespace rain_map
{
constexpr uint32_t kVersion = 3;
constexpr uint32_t kHeaderSize = 44;
constexpr uint64_t kMaxCells = 0x400000;
constexpr float kDefaultAngle = 0.0872665f;   // 5 degrees
constexpr float kDegreesToRadians = 0.017453292f;
constexpr uint32_t kHitCapacity = 100;
constexpr uint32_t kTraceFilter = 0x64012018;
constexpr uint32_t kDebugColour = 0xFFFF00FF;
constexpr uint32_t kDebugList = 19;
} // namespace rain_map

// One hit of a build ray: its height and the physics body it belongs to
// (null: not an entity's body).
struct SRainHit
{
    float z = 0.0f;
    const void* ownerBody = nullptr;
};

// A physics trace from one point to another with a collision filter: fills
// at most capacity hits and returns how many.
using RainTraceMulti =
    std::function<uint32_t(const Vec3& from, const Vec3& to, uint32_t filter, SRainHit* hits, uint32_t capacity)>;

class CRainMap
{
public:
    CRainMap() { Clear(); }

    // Back to a level without rain: heights 20 and 4, no grid (storage
    // kept), no effects, not used, enabled or paused, empty boxes, 5 degree
    // angles.
    void Clear();

    // --- Script settings ---------------------------------------------------
    void SetUsed(bool used) { m_used = used; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    void SetPitchDegrees(float degrees);
    void SetYawDegrees(float degrees);
    // The script's box (any order of min and max is kept as given), then
    // UpdateBounds.
    void SetScriptBox(const AABB& box);
    void SetRainHeight(float height) { m_rainHeight = height; }
    // Effects by world index; -1 none.
    void SetRainFx(int32_t entity) { m_rainFx = entity; }
    void SetSplashFx(int32_t entity) { m_splashFx = entity; }

    // --- Geometry ----------------------------------------------------------
    // d from pitch and yaw.
    void UpdateDirection();
    // The union of every area body's box (hooks).
    void ComputeGeometryBounds(IDrawEntityHooks& hooks);
    // The rain bounds from the geometry bounds and the script box; a box
    // under 2 units on an axis becomes the 2-unit box at the origin, one
    // of more than 4194304 cells the +-511 box.
    void UpdateBounds();
    // Grid size of the rain bounds: ceil(2 x extent) + 1 per axis.
    void GridSize(uint32_t& w, uint32_t& h) const;

    // --- Files -------------------------------------------------------------
    // Reads areaPath + ".rainmap" when used; an accepted file (right
    // version, at most 4194304 cells, angles within 0.001, bounds within
    // 0.00001 of the level's, all heights present) replaces the grid, any
    // other leaves no grid. A refused file is reported once through the
    // message sink; a missing one silently. Returns whether a grid is held.
    bool Load(CFileSystem& files, const String& areaPath, IDrawEntityHooks& hooks);
    // The file check and read of Load on bytes already read (the rain
    // bounds must be current). Leaves the map unchanged on refusal and
    // says why in reason.
    bool ReadFile(const uint8_t* bytes, size_t size, const char*& reason);
    // The ".rainmap" image of the grid (empty without one).
    void WriteFile(TDynArray<uint8_t>& bytes) const;
    // Writes areaPath + ".rainmap" whole (atomically); false without a
    // grid or when writing failed.
    bool Save(CFileSystem& files, const String& areaPath);
    // Traces the grid (when used) and saves it. Tools only.
    bool Build(const RainTraceMulti& trace, IDrawEntityHooks& hooks, CFileSystem& files, const String& areaPath);

    // --- Queries -----------------------------------------------------------
    // Whether rain reaches point: false when unused, disabled or without a
    // grid; true outside the grid.
    bool IsRaining(const Vec3& point) const;
    // Places one drop (or splash) around centre; see the file's notes.
    bool GetRandomDrop(Vec3& offset, Vec3& direction, float& fallLimit, const Vec3& centre, float minDistance,
                       float maxDistance, bool splash, float heightOffset, CCrtRandom& random) const;
    // Grid cell of a world point: false when outside (trunc(x + 0.5) over W
    // and H).
    bool WorldToGrid(const Vec3& point, int32_t& column, int32_t& row) const;
    // The grid point (W - 1 and H - 1 spacing) at the bottom of the box.
    Vec3 GridToWorld(int32_t column, int32_t row) const;

    // --- Per frame -----------------------------------------------------------
    // The direction, the effects' pause state on a change of rainEnable
    // (while used and enabled) and, unless locked, the effects moved above
    // the camera.
    void Tick(const Vec3& cameraPosition, bool rainEnable, bool rainLock, IDrawEntityHooks& hooks);
    void SetPaused(bool paused, IDrawEntityHooks& hooks);
    // At most 100 x 100 cells around the camera and the rain box, in list
    // 19; nothing without a grid.
    void DrawDebug(CLineRender& drawer, const Vec3& cameraPosition) const;
    // The debug window (column and row ranges, end exclusive).
    void DebugWindow(const Vec3& cameraPosition, uint32_t& column0, uint32_t& column1, uint32_t& row0,
                     uint32_t& row1) const;

    // How often the queries ran since the map was made: drops asked for and
    // placed (GetRandomDrop), points asked about and found in the rain
    // (IsRaining).
    struct SQueries
    {
        std::atomic<uint64_t> dropsAsked{0};
        std::atomic<uint64_t> dropsPlaced{0};
        std::atomic<uint64_t> rainingAsked{0};
        std::atomic<uint64_t> rainingYes{0};

        SQueries() = default;
        SQueries(const SQueries& other) { *this = other; }
        SQueries& operator=(const SQueries& other)
        {
            dropsAsked = other.dropsAsked.load();
            dropsPlaced = other.dropsPlaced.load();
            rainingAsked = other.rainingAsked.load();
            rainingYes = other.rainingYes.load();
            return *this;
        }
    };
    const SQueries& GetQueries() const { return m_queries; }

    // --- State -------------------------------------------------------------
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    const TDynArray<uint16_t>& GetHeights() const { return m_heights; }
    TDynArray<uint16_t>& Heights() { return m_heights; }
    // Sets the grid size directly (tests and tools); heights sized to match.
    void SetGrid(uint32_t width, uint32_t height);
    const AABB& GetRainBounds() const { return m_rainBounds; }
    void SetRainBounds(const AABB& box) { m_rainBounds = box; }
    const AABB& GetGeometryBounds() const { return m_geometryBounds; }
    const Vec3& GetDirection() const { return m_direction; }
    float GetPitch() const { return m_pitch; }
    float GetYaw() const { return m_yaw; }
    void SetAngles(float pitch, float yaw);
    bool IsUsed() const { return m_used; }
    bool IsEnabled() const { return m_enabled; }
    bool IsPaused() const { return m_paused; }
    const String& GetPath() const { return m_path; }
    float GetRainHeight() const { return m_rainHeight; }
    float GetSplashHeight() const { return m_splashHeight; }

private:
    bool RainsAt(const Vec3& point) const;
    bool PlaceDrop(Vec3& offset, Vec3& direction, float& fallLimit, const Vec3& centre, float minDistance,
                   float maxDistance, bool splash, float heightOffset, CCrtRandom& random) const;
    // The ray length of the box along the rain.
    float RayLength() const;
    // Column (x) or row (y) of a coordinate: false outside.
    static bool Cell(float value, float min, float max, uint32_t count, int32_t& cell);

    String m_path;
    TDynArray<uint16_t> m_heights;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    AABB m_rainBounds = AABB::Empty();
    AABB m_geometryBounds = AABB::Empty();
    AABB m_scriptBox = AABB::Empty();
    int32_t m_rainFx = -1;
    int32_t m_splashFx = -1;
    float m_rainHeight = 20.0f;
    float m_splashHeight = 4.0f;
    bool m_used = false;
    bool m_enabled = false;
    bool m_paused = false;
    float m_pitch = rain_map::kDefaultAngle;
    float m_yaw = rain_map::kDefaultAngle;
    Vec3 m_direction{0.0f, 0.0f, -1.0f};
    mutable SQueries m_queries;
};
