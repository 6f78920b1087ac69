#pragma once
// The controller fixture's world, physics world and breakable box asset
// with a script host whose VM registered the script API over them.

#include "physics_controller/ControllerFixture.h"

#include "physics/PhysicsWater.h"
#include "script/ScriptCall.h"
#include "script/ScriptSystem.h"
#include "script/api/ScriptApi.h"

#include <memory>
#include <string>

class ScriptPhysicsTest : public ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        api = std::make_unique<CScriptApi>();
        api->SetWorld([this] { return &GameWorld(); });
        api->GetState().SetPhysics([this] { return &World(); });
        api->GetState().SetPhysicsResources([this] { return resources; });
        scripts = std::make_unique<CScriptSystem>();
        scripts->AddRegistration(api->GetRegistration());
        ASSERT_TRUE(scripts->Start());
        // The box asset's paths for the scripts.
        Run("q_Box <- \"" + std::string(Path("box").GetText()) + "\"; q_BoxMesh <- \"" +
            std::string(Path("boxmesh").GetText()) + "\"");
    }
    void TearDown() override
    {
        // The scripts' controllers go with the VM, before the world.
        scripts.reset();
        api.reset();
        ControllerFixture::TearDown();
    }

    void Run(const std::string& text) { ASSERT_TRUE(scripts->RunString(text.c_str())) << text; }
    CScriptObject Eval(const std::string& expr)
    {
        const std::string text = "return (" + expr + ")";
        CScriptObject closure = scripts->CompileBuffer(text.c_str(), int64_t(text.size()), "eval");
        EXPECT_FALSE(closure.IsNull()) << expr;
        CScriptObject result;
        CScriptCall call;
        CScriptCall::BeginRootCall(closure, call).GetResult(result);
        return result;
    }
    float F(const std::string& expr) { return Eval(expr).ToFloat(); }
    int64_t I(const std::string& expr) { return Eval(expr).ToInteger(); }
    bool B(const std::string& expr) { return Eval(expr).ToBool(); }
    std::string S(const std::string& expr) { return Eval(expr).ToStringConverted().GetText(); }
    std::string ErrorOf(const std::string& statement)
    {
        return S("(function() { try { " + statement + "; } catch (e) { return e } return \"\" })()");
    }
    // A script controller of the box at the position, attached, in q_C.
    void ScriptBox(const char* position = "0.0, 0.0, 0.0")
    {
        Run(std::string("q_C <- CPhysicsSystemController(77);"
                        "q_C.InitializePhysicSystem(q_Box, q_BoxMesh, CPPVec(") +
            position + "), CPPQuat(), 16, 32, 1.0, 4, 3, \"set\", false, true);"
                       "CPhysicsSystemController.AttachToWorld(q_C)");
        Flush();
    }

    std::unique_ptr<CScriptApi> api;
    std::unique_ptr<CScriptSystem> scripts;
};
