#pragma once

// The engine object behind a script's CSkinnedBoneMapObject: one ragdoll
// bone of a skinned mesh in the map-object grid, so range queries and
// steering find it. The script instance owns it (its release takes it out
// of the grid it was registered in, when that grid still serves the
// world). It names its mesh by world id and looks it up at every use: a
// mesh deleted while the object lives reads as no mesh (its last position,
// the empty box, no entity), never as freed memory. Main thread.

#include "core/AABB.h"
#include "core/Vec3.h"
#include "world/MapObjectGrid.h"

#include <cstdint>

class CEntitySkinnedMesh;
class CScriptApiState;

class CScriptSkinnedBoneMapObject final : public IRagdollBones
{
public:
    // state: not owned, outlives the object (the script API's state).
    CScriptSkinnedBoneMapObject(CScriptApiState& state, uint32_t meshId, int32_t bone);
    ~CScriptSkinnedBoneMapObject() override;
    CScriptSkinnedBoneMapObject(const CScriptSkinnedBoneMapObject&) = delete;
    CScriptSkinnedBoneMapObject& operator=(const CScriptSkinnedBoneMapObject&) = delete;

    // Into and out of the world's current grid (nothing without one; a
    // second Register stays one entry).
    void Register();
    void Unregister();
    // Refreshes the grid position when the world's game time passed the
    // object's next update time.
    void Update();
    int32_t GetBoneId() const { return m_bone; }
    const CSkinnedBoneMapObject& GetMapObject() const { return m_object; }

    // ---- IRagdollBones
    CEntity* GetEntity() override;
    bool GetBonePosition(int32_t bone, Vec3& position) override;
    AABB GetRagdollBoneBounds(int32_t bone) override;

private:
    CEntitySkinnedMesh* Mesh() const;

    CScriptApiState& m_state;
    uint32_t m_meshId;
    int32_t m_bone;
    CSkinnedBoneMapObject m_object;
    CMapObjectGrid* m_grid = nullptr;
};
