/*
 * Computes the velocities that carry a body to a target pose in one step, and evens out the
 * inertias of bodies joined by constraints. The key-frame part only sets velocities, so the pose
 * is reached by the next step, not by the call. The inertia part lists the bodies outward from the
 * root and then changes them in that order, so a child is measured against a parent already
 * adjusted.
 */
#include "platform/physics/RagdollUtilities.h"

#include "platform/physics/Constraint.h"
#include "platform/physics/RigidBody.h"

#include <algorithm>
#include <cmath>

namespace kit
{

Vector4 AngularVelocityBetween(const Quaternion& from, const Quaternion& to, float invDt)
{
    // The conjugate is the inverse only for a unit quaternion, so from must be normalised.
    Quaternion delta = to * Quaternion(-from.x, -from.y, -from.z, from.w);
    // A quaternion and its negative are the same rotation: a 270 degree turn has w = -0.707 and
    // becomes 90 degrees the other way.
    if (delta.w < 0.0f)
        delta = Quaternion(-delta.x, -delta.y, -delta.z, -delta.w);
    const Vector4 axis(delta.x, delta.y, delta.z);
    const float sinHalf = axis.Length3();
    if (sinHalf < 1e-7f)
        return Vector4();
    // A 90 degree turn with invDt 60 gives angle 1.571 and a rate of 94.2 radians per second.
    const float angle = 2.0f * std::atan2(sinHalf, delta.w);
    return axis * (angle * invDt / sinHalf);
}

void ApplyHardKeyFrame(RigidBody& body, const Vector4& position, const Quaternion& rotation, float invDt)
{
    body.SetLinearVelocity((position - body.GetPosition()) * invDt);
    body.SetAngularVelocity(AngularVelocityBetween(body.GetRotation(), rotation, invDt));
}

namespace
{
float Largest(const Vector4 rows[3]) { return std::max(rows[0].x, std::max(rows[1].y, rows[2].z)); }

void RaiseDiagonal(RigidBody& body, float least)
{
    Vector4 rows[3];
    body.GetInertiaLocal(rows);
    const float diagonal[3] = {std::max(rows[0].x, least), std::max(rows[1].y, least), std::max(rows[2].z, least)};
    const Vector4 out[3] = {{diagonal[0], 0, 0}, {0, diagonal[1], 0}, {0, 0, diagonal[2]}};
    body.SetInertiaLocal(out);
}
} // namespace

void OptimizeInertiasOfConstraintTree(const std::vector<Constraint*>& constraints, RigidBody* root, float hint)
{
    if (root == nullptr)
        return;
    hint = std::max(hint, 1.0f);
    struct SVisit
    {
        RigidBody* body;
        RigidBody* parent;
    };
    std::vector<SVisit> order{{root, nullptr}};
    // Breadth first. The list grows while it is walked, so it is indexed: push_back may move its
    // elements. The first body to reach another becomes its parent, and the none_of test ends
    // closed loops.
    for (size_t i = 0; i < order.size(); ++i)
        for (Constraint* c : constraints)
        {
            RigidBody* a = &c->GetBodyA();
            RigidBody* b = c->GetBodyB();
            RigidBody* other = a == order[i].body ? b : (b == order[i].body ? a : nullptr);
            if (other == nullptr)
                continue;
            if (std::none_of(order.begin(), order.end(), [other](const SVisit& v) { return v.body == other; }))
                order.push_back({other, order[i].body});
        }
    for (const SVisit& visit : order)
    {
        RigidBody& body = *visit.body;
        if (body.GetMotionType() == MOTION_FIXED)
            continue;
        Vector4 rows[3];
        body.GetInertiaLocal(rows);
        float least = Largest(rows) / hint;
        if (visit.parent != nullptr && visit.parent->GetMass() > 0.0f)
        {
            Vector4 parentRows[3];
            visit.parent->GetInertiaLocal(parentRows);
            // With a parent's largest entry 10 and mass 50, a body mass of 5 and hint 10, this is
            // 10 x 5 / 50 / 10 = 0.1.
            least = std::max(least, Largest(parentRows) * body.GetMass() / visit.parent->GetMass() / hint);
        }
        RaiseDiagonal(body, least);
    }
}

} // namespace kit
