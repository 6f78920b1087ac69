// The character's two debug views: its capsules, and its velocities with
// their names.
#include "physics/PhysicsCharacter.h"

#include "physics/PhysicsConversions.h"
#include "platform/physics/Shapes.h"
#include "world/WorldServices.h"

namespace
{
// The frame's opaque world list of the line drawer.
constexpr uint32_t kDebugList = 19;
} // namespace

// Draws from the slots, not the list shape, and skips freed slots, cylinders and prisms, so the
// count can be below GetSlotCount. The vertices are only shifted by the position, which fits
// because PostStep keeps the body unrotated.
uint32_t CPhysicsCharacter::DebugDrawShapes(IWorldDrawing& drawing, uint32_t colour) const
{
    const Vec3 position = GetPosition();
    uint32_t drawn = 0;
    for (const kit::Shape* shape : shapes)
    {
        if (shape == nullptr || shape->GetType() != kit::SHAPE_CAPSULE)
            continue;
        const auto& capsule = static_cast<const kit::CapsuleShape&>(*shape);
        drawing.DrawCapsule(colour, position + HkToVec3(capsule.GetVertex(0)), position + HkToVec3(capsule.GetVertex(1)),
                            capsule.GetRadius());
        ++drawn;
    }
    return drawn;
}

void CPhysicsCharacter::DebugDrawVelocities(IWorldDrawing& drawing) const
{
    const Vec3 position = GetPosition();
    const struct
    {
        const Vec3& velocity;
        uint32_t colour;
        const char* name;
    } views[] = {{vLastVelocityOutput, kDebugOutputColour, "vLastVelocityOutput"},
                 {vLastVelocityInput, kDebugInputColour, "vLastVelocityInput"},
                 {linearVelocity, kDebugLinearColour, "linearVelocity"}};
    for (const auto& view : views)
    {
        drawing.DrawLine3D(view.colour, position, position + view.velocity, kDebugList);
        drawing.DrawText3D(position + view.velocity, view.colour, view.name, Vec2(0.0f, 0.0f));
    }
}
