/*
 * Makes water volumes and the loose boxes that go with them from a script array, and removes them
 * again. Waters are kept by id and destroyed through the physics world's water list, while crates
 * are kept as body pointers with a reference held on each. The physics world is asked for anew on
 * each use and may be null, so every path checks it before use.
 */
#include "program/LevelWaters.h"

#include "core/MessageSink.h"
#include "physics/PhysicsLayers.h"
#include "physics/PhysicsWater.h"
#include "physics/ShapeVolume.h"
#include "physics/PhysicsWorld.h"
#include "program/ProgramReport.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shapes.h"
#include "script/ScriptObject.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{

// count numbers of an array into out; false when it is not such an array.
bool ReadNumbers(const CScriptObject& value, int64_t count, float* out)
{
    if (!value.IsArray() || value.GetSize() != count)
        return false;
    for (int64_t i = 0; i < count; ++i)
    {
        const CScriptObject item = value.GetValue(CScriptKey(i));
        if (item.GetKind() != CScriptObject::KIND_INTEGER && item.GetKind() != CScriptObject::KIND_FLOAT)
            return false;
        out[i] = item.ToFloat();
    }
    return true;
}

// The loose boxes' layer ("EPL_LevelDynamicLowRes") and quality (moving).
constexpr uint32_t CrateLayer = 5;

} // namespace

// Without a physics world both lists are still emptied and the crates' references still dropped;
// only the calls into physics are left out.
void CLevelWaters::ClearLevelObjects()
{
    CPhysicsWorld* physics = m_physics();
    if (physics != nullptr)
        for (uint32_t id : m_ids)
            physics->GetWaters().DestroyWater(id);
    m_ids.clear();
    for (kit::RigidBody* crate : m_crates)
    {
        // The body leaves the physics world before its reference is dropped, since that may be the
        // last one.
        if (physics != nullptr)
            physics->RemoveEntity(*crate);
        crate->RemoveReference();
    }
    m_crates.clear();
}

void CLevelWaters::MakeCrates(CPhysicsWorld& physics, const CScriptObject& crates)
{
    if (!crates.IsArray())
        return;
    for (int64_t i = 0; i < crates.GetSize(); ++i)
    {
        const CScriptObject crate = crates.GetValue(CScriptKey(i));
        float position[3], half[3];
        const float mass = crate.IsTable() ? crate.GetFloat("Mass") : 0.0f;
        // Written as "not above 0" so that a NaN mass is refused as well. An entry that is not a
        // table has mass 0 and is refused by the first test.
        if (!crate.IsTable() || !ReadNumbers(crate.GetValue("Position"), 3, position) ||
            !ReadNumbers(crate.GetValue("HalfExtents"), 3, half) || !(mass > 0.0f) ||
            !(std::min({half[0], half[1], half[2]}) > 0.0f))
        {
            ReportMessage("Level water crate %lld: it needs Position, HalfExtents and a Mass above 0",
                          static_cast<long long>(i));
            continue;
        }
        kit::BoxShape* box = kit::BoxShape::Create({half[0], half[1], half[2]});
        kit::BodyDesc desc;
        desc.shape = box;
        desc.position = kit::Vector4(position[0], position[1], position[2]);
        desc.mass = mass;
        desc.restitution = 0.0f;
        desc.qualityType = kit::QUALITY_MOVING;
        desc.filterWord = SetFilterLayer(0, CrateLayer);
        kit::RigidBody* body = kit::RigidBody::Create(desc);
        // Drops the creation reference. The body must hold its own by now, as the volume below is
        // still computed from this shape.
        box->RemoveReference();
        // The longest full edge: half extents (0.5, 0.25, 1) give 2, so property 2 holds 4,
        // whatever the other two sides are.
        const float edge = 2.0f * std::max({half[0], half[1], half[2]});
        body->SetProperty(1, kit::PropertyFromReal(ComputeShapeVolume(*box)));
        body->SetProperty(2, kit::PropertyFromReal(edge * edge));
        body->SetProperty(3, 0);
        physics.QueueAddEntity(*body);
        // The reference from Create stays with this list until ClearLevelObjects drops it.
        m_crates.push_back(body);
    }
}

// Answers the number of waters made, without their crates: two waters with three crates each give
// 2.
uint32_t CLevelWaters::MakeLevelObjects(CWorld&, const CScriptObject& waters)
{
    // Comes before the checks, so a level without waters still removes those of the level before.
    ClearLevelObjects();
    CPhysicsWorld* physics = m_physics();
    if (!waters.IsArray() || physics == nullptr || physics->GetKitWorld() == nullptr)
        return 0;
    for (int64_t i = 0; i < waters.GetSize(); ++i)
    {
        const CScriptObject water = waters.GetValue(CScriptKey(i));
        // Rotation and Flow may be left out and then keep these defaults, but one that is present
        // with the wrong length or type rejects the whole water.
        float position[3], half[3], rotation[4] = {1.0f, 0.0f, 0.0f, 0.0f}, flow[3] = {0.0f, 0.0f, 0.0f};
        if (!water.IsTable() || !ReadNumbers(water.GetValue("Position"), 3, position) ||
            !ReadNumbers(water.GetValue("HalfExtents"), 3, half) ||
            (water.Exists("Rotation") && !ReadNumbers(water.GetValue("Rotation"), 4, rotation)) ||
            (water.Exists("Flow") && !ReadNumbers(water.GetValue("Flow"), 3, flow)))
        {
            ReportMessage("Level water %lld: it needs Position and HalfExtents of three numbers (Rotation of four, Flow "
                          "of three)",
                          static_cast<long long>(i));
            continue;
        }
        CPhysicsWaterPhantomInfo info;
        info.position = Vec3(position[0], position[1], position[2]);
        info.halfExtents = Vec3(half[0], half[1], half[2]);
        info.rotation = Quaternion(rotation[0], rotation[1], rotation[2], rotation[3]);
        info.flow = Vec3(flow[0], flow[1], flow[2]);
        info.density = water.GetFloat("Density");
        info.linearDrag = water.GetFloat("LinearDrag");
        info.angularDrag = water.GetFloat("AngularDrag");
        info.surface = water.Exists("Surface") && water.GetBool("Surface");
        info.ownerId = water.Exists("Owner") ? uint32_t(water.GetInt("Owner")) : 0;
        // A water that could not be made is not counted and brings no crates.
        if (CPhysicsWaterPhantom* made = physics->GetWaters().CreateWater(info, *physics->GetKitWorld()))
        {
            m_ids.push_back(made->GetId());
            // Crate positions are used as they stand, not as offsets from the water. A water
            // without a Crates array simply gets none.
            MakeCrates(*physics, water.GetValue("Crates"));
        }
    }
    return uint32_t(m_ids.size());
}

void CLevelWaters::Report(CReportWriter& out) const
{
    CPhysicsWorld* physics = m_physics();
    const uint32_t inWater = physics != nullptr ? physics->GetWaters().GetBodiesInWater() : 0;
    std::string crates;
    for (const kit::RigidBody* crate : m_crates)
    {
        char z[32];
        // The space goes before every height but the first, giving for example "1.250 0.980". A
        // text longer than the buffer is cut short.
        std::snprintf(z, sizeof(z), "%s%.3f", crates.empty() ? "" : " ", double(crate->GetPosition().z));
        crates += z;
    }
    // The water figures are the physics world's own counts, while the crates are those this object
    // holds.
    out.Line("water volumes %u, bodies in water %u, water crates %zu at z %s",
             physics != nullptr ? physics->GetWaters().GetWaterCount() : 0u, inWater, m_crates.size(),
             crates.empty() ? "-" : crates.c_str());
}
