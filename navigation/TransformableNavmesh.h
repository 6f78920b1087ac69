#pragma once

// PathLib::CTransformableNavmesh: a level's one movable navigation mesh (a
// deck that moves with an object). It holds the mesh's own navigation data
// in the mesh's frame and its placement; while enabled, the level's
// navigation (the manager's CNavmesh) is a copy moved by the placement, which
// shares the data's bin tree wrapped in a CTransformableBinTree (README:
// "Moving meshes and who owns the bin tree").
//
// Lifetime: Load (again at will) -> SetPlacement any time -> Enable ->
// Disable (the manager then reloads the level's own files, releasing the
// level's share of the tree) -> Load before the next Enable. The bin tree is
// held by shared ownership, so it is freed once whatever the order; the
// controller also records whether its tree is still usable (not released by
// the level since its load), and Enable refuses one that is not.
//
// The level's copy refers to the navigation data (the wrapper's source):
// while enabled the level's mesh must be emptied before the controller is
// released or destroyed (the manager does so).
//
// Threads: the navigation thread, as the manager.

#include "core/Matrix44.h"
#include "core/Quaternion.h"
#include "core/Vec3.h"

#include <memory>

class CFileSystem;

namespace PathLib
{
    class CNavmesh;
    class CTransformableBinTree;
    class INavmeshWarningSink;

    class CTransformableNavmesh
    {
    public:
        // The file system and warning sink its navigation data uses (null:
        // the program's); not owned. Not loaded, disabled, identity placement.
        CTransformableNavmesh(CFileSystem* fileSystem = nullptr, INavmeshWarningSink* warnings = nullptr);
        // Release.
        ~CTransformableNavmesh();
        CTransformableNavmesh(const CTransformableNavmesh&) = delete;
        CTransformableNavmesh& operator=(const CTransformableNavmesh&) = delete;

        // Reads "<baseName>.navmesh" (else the default square) and
        // "<baseName>.waypoints" (else graphs for radius 0.75), numbers the
        // islands and wraps the bin tree; returns the wrapper (owned by the
        // navigation data). Null, nothing changed, while enabled (disable
        // first).
        CTransformableBinTree* Load(const char* baseName);
        // Stores the placement, the rotation normalised (zero length: the
        // identity), and builds the transform. While enabled the level's
        // copy and the wrapper follow at once.
        void SetPlacement(const Vec3& position, const Quaternion& rotation, CNavmesh& level);
        // Makes the level's navigation the moved copy; before that the
        // release callback (the creatures drop their reservations) runs.
        // False, nothing done, when enabled already, not loaded, or the
        // tree was released since the last load.
        template <typename ReleaseReservations>
        bool Enable(CNavmesh& level, ReleaseReservations&& releaseReservations)
        {
            if (!CanEnable())
                return false;
            releaseReservations();
            EnableCopy(level);
            return true;
        }
        // Clears enabled; the caller then rebuilds the level's navigation,
        // which releases the level's share of the tree.
        void Disable();
        // Destroys the navigation data (the tree goes with its last share).
        void Release();
        // Copies or moves the level's navigation again from the current
        // placement; nothing unless enabled.
        void Recopy(CNavmesh& level);
        void Update(CNavmesh& level);

        bool IsLoaded() const { return m_loaded; }
        bool IsEnabled() const { return m_enabled; }
        // Loaded and the tree not released since.
        bool CanEnable() const { return !m_enabled && m_loaded && m_treeUsable && m_navigation; }
        const Vec3& GetPosition() const { return m_position; }
        const Quaternion& GetRotation() const { return m_rotation; }
        const Matrix44& GetTransform() const { return m_transform; }
        // Null until the first load and after Release.
        CNavmesh* GetNavigation() const { return m_navigation.get(); }

    private:
        void EnableCopy(CNavmesh& level);

        CFileSystem* m_fileSystem;
        INavmeshWarningSink* m_warnings;
        std::unique_ptr<CNavmesh> m_navigation;
        Vec3 m_position;
        Quaternion m_rotation;
        Matrix44 m_transform;
        bool m_loaded = false;
        bool m_enabled = false;
        // False once a level that shared the tree released it (Disable);
        // true again after Load.
        bool m_treeUsable = false;
    };
}
