// QPhysic.Shake and QPhysic.Roll: the requests reach the animation
// interface's camera, the shake scaled by the camera shake multiplier and
// a negative index read as 0; without an interface set, nothing happens.

#include "ScriptApiFixture.h"

#include "console/definitions/SystemVars.h"

#include <string>
#include <vector>

namespace
{
class CRecordingCamera final : public IScriptAnimation
{
public:
    void ShakeCamera(float strength, float radius, const Vec3& position, uint32_t index) override
    {
        // std::to_string writes six decimals, so the products with the multiplier compare as
        // rounded text and not as exact floats.
        calls.push_back("shake " + std::to_string(strength) + " " + std::to_string(radius) + " " +
                        std::to_string(position.x) + "," + std::to_string(position.y) + "," +
                        std::to_string(position.z) + " " + std::to_string(index));
    }
    void RollCamera(float value) override { calls.push_back("roll " + std::to_string(value)); }
    std::vector<std::string> calls;
};
} // namespace

TEST_F(ScriptApiTest, PhysicShakeAndRollReachTheCurrentCamera)
{
    // Runs before any interface is set. The list expected at the end has no entry for these two
    // calls.
    Run("QPhysic.Shake(1.0, 10.0, 3.0, 4.0, 0.0, 2); QPhysic.Roll(-1.5)");

    CRecordingCamera camera;
    m_api.GetState().SetAnimation(&camera);
    // The multiplier is still 0.35 here, so strengths 1 and 2 arrive as 0.35 and 0.7. The radius
    // is passed on unscaled.
    Run("QPhysic.Shake(1.0, 10.0, 3.0, 4.0, 0.0, 2); QPhysic.Shake(2.0, 5.0, 0.0, 0.0, 1.0, -3); QPhysic.Roll(-1.5)");
    s_camera_shake.SetFloat(1.0f);
    Run("QPhysic.Shake(1.0, 10.0, 3.0, 4.0, 0.0, 2)");
    // The variable outlives this test, so the 0.35 that the first shakes relied on is put back for
    // whatever runs next.
    s_camera_shake.SetFloat(0.35f);
    // The camera is a local object, so the interface is unset before it goes out of scope.
    m_api.GetState().SetAnimation(nullptr);
    EXPECT_EQ(camera.calls, (std::vector<std::string>{
                                "shake 0.350000 10.000000 3.000000,4.000000,0.000000 2",
                                "shake 0.700000 5.000000 0.000000,0.000000,1.000000 0",
                                "roll -1.500000",
                                "shake 1.000000 10.000000 3.000000,4.000000,0.000000 2",
                            }));
}
