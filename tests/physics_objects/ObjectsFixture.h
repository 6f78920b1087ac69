#pragma once
// A scratch game folder with the physics mesh fixture's resources, a kit
// asset cache over the same files and a physics world in a world of the
// world fixture's doubles. Meshes are "levels/t/NAME"; assets are written
// beside them with Asset().

#include "physics/PhysicsFixture.h"
#include "physics_mesh/PhysicsMeshFixture.h"
#include "physics/HavokRes.h"
#include "physics/PhysicsCollisionFilter.h"
#include "physics/asset/KitAssetBodies.h"
#include "physics/asset/KitAssetConstraints.h"
#include "physics/asset/KitAssetFile.h"
#include "physics/asset/KitAssetSystems.h"
#include "physics/objects/PhysicsObject.h"
#include "platform/physics/Shapes.h"

#include <memory>
#include <string>
#include <vector>

// Builds a kit asset of boxes, each a body named as a physics mesh.
class CAssetBuilder
{
public:
    CAssetBuilder() : m_writer(asset) {}
    ~CAssetBuilder()
    {
        for (kit::Shape* shape : m_shapes)
            shape->RemoveReference();
    }
    // A dynamic 0.5 box (or fixed with mass 0) at position; its object index.
    int32_t Box(const char* name, const kit::Vector4& position, float mass = 2.0f, float half = 0.25f)
    {
        return Body(name, kit::BoxShape::Create({half, half, half}), position, mass);
    }
    // A ball (a shape that can roll) of the radius; otherwise like Box.
    int32_t Ball(const char* name, const kit::Vector4& position, float mass, float radius)
    {
        return Body(name, kit::SphereShape::Create(radius), position, mass);
    }
    // A ball joint between a and b (-1: the world) at the origin.
    void Joint(int32_t a, int32_t b)
    {
        SKitConstraintRecord joint;
        joint.name = "joint";
        joint.bodyA = a;
        joint.bodyB = b;
        joint.desc.type = kit::CONSTRAINT_BALL_AND_SOCKET;
        m_constraints.push_back(WriteKitConstraint(asset, joint));
    }
    // The one system of every body and joint.
    SKitAsset& Finish()
    {
        const int32_t system = WriteKitSystem(asset, {-1, "system", m_bodies, m_constraints, 0, true});
        WriteKitPhysicsData(asset, {-1, {system}});
        return asset;
    }

    SKitAsset asset;

private:
    // Takes the shape's reference.
    int32_t Body(const char* name, kit::Shape* shape, const kit::Vector4& position, float mass)
    {
        m_shapes.push_back(shape);
        kit::BodyDesc desc;
        desc.name = name;
        desc.shape = shape;
        desc.position = position;
        desc.mass = mass;
        desc.motionType = mass > 0.0f ? kit::MOTION_BOX_INERTIA : kit::MOTION_FIXED;
        const int32_t body = WriteKitBody(asset, m_writer, desc);
        m_bodies.push_back(body);
        return body;
    }

    CKitShapeWriter m_writer;
    std::vector<kit::Shape*> m_shapes;
    std::vector<int32_t> m_bodies;
    std::vector<int32_t> m_constraints;
};

class ObjectsFixture : public PhysicsMeshFixture
{
protected:
    void SetUp() override
    {
        PhysicsMeshFixture::SetUp();
        physics = std::make_unique<SPhysicsFixture>(false, physicsHooks);
        resources.shapes = shapes.get();
        resources.assets = &assets;
        resources.filter = physics->Physics().GetFilter();
    }
    void TearDown() override
    {
        physics.reset();
        assets.Clear();
        PhysicsMeshFixture::TearDown();
    }
    void Asset(const std::string& name, const SKitAsset& asset)
    {
        std::vector<uint8_t> bytes;
        std::string reason;
        ASSERT_TRUE(WriteKitAssetBinary(asset, bytes, reason)) << reason;
        WriteBytes("levels/t/" + name + ".hkt", bytes);
    }
    static String Path(const std::string& name) { return String(("levels/t/" + name).c_str()); }
    // A mesh of one named box-ish square chunk per name, childCounts given.
    void TreeMesh(const std::string& name, const std::vector<std::pair<std::string, uint32_t>>& parts)
    {
        std::vector<STestMesh> meshes;
        float x = 0.0f;
        for (const auto& [part, children] : parts)
        {
            meshes.push_back({part, {Square(x, 0.0f)}, children});
            x += 2.0f;
        }
        WriteMesh(name, meshes);
    }
    CPhysicsWorld& World() { return physics->Physics(); }
    void Flush() { World().FlushDeferred(); }

    std::unique_ptr<SPhysicsFixture> physics;
    // Hooks of the physics world; set before SetUp.
    CPhysicsWorld::SHooks physicsHooks;
    CHavokResManager assets;
    SPhysicsObjectResources resources;
};
