// The program's wiring of the input subsystem into the application object:
// the ring reaches the real key routing and the press-any-key screen's
// request comes back to the application object.
#include "SystemFixture.h"

#include "console/CCommands.h"
#include "input/GamepadInput.h"
#include "input/InputBindings.h"
#include "input/InputShellServices.h"
#include "input/LightFX.h"
#include "input/MouseInput.h"
#include "input/SystemInputHost.h"

namespace
{

// Global because the command is registered as a plain function, which has no access to the
// fixture.
std::vector<std::string> g_ran;

bool RecordWiredCommand(int32_t, const TDynArray<String>& args, SCommandResult&)
{
    // The first argument is the command's own name, as the expected "wired_command" shows.
    g_ran.push_back(args.Count() > 0 ? args[0].GetText() : "");
    return true;
}

} // namespace

// Joins real bindings, mouse and pad objects to the fixture's application object, so a key pushed
// into the ring travels the whole way to a console command.
class ProgramInput : public SystemFixture
{
protected:
    void SetUp() override
    {
        g_ran.clear();
        SInputServices input;
        input.host = &host;
        bindings.SetServices(input);
        bindings.SetDevices(&mouse, &pad);
        mouse.SetServices(input);
        pad.SetServices(input);
        pad.SetDevices(&bindings, &mouse, nullptr);
        SSystemServices record = services.Record();
        // Fill must run before SetServices, so that the application object receives the record
        // with the input objects already in it.
        shell.Fill(record);
        system.SetServices(record);
        // What the application object's start-up calls, through the record.
        record.inputBindings->RegisterKeysAndActions();
        CCommands::Global().Register("wired_command", &RecordWiredCommand, 3);
    }

    // The host is built on the base fixture's system, and the shell comes last because it is built
    // from the four objects before it.
    CSystemInputHost host{system};
    CInputBindings bindings;
    CMouseInput mouse;
    CGamepadInput pad;
    CLightFX lights;
    CInputShellServices shell{bindings, mouse, pad, lights};
};

TEST_F(ProgramInput, KeyRecordInTheRingRunsTheBoundCommand)
{
    ASSERT_EQ(bindings.GetKeyNameMap().Count(), 107u) << "start-up's registration did not reach the bindings";
    system.SetStartupState(CSystem::STARTUP_MAIN_MENU);
    ASSERT_TRUE(bindings.Bind(String("+k"), String("wired_command"), true));
    system.PushInputEvent(ESET_KEY, 'k', 1, 'K');
    // The binding is for "+k", so press and release together run the command once.
    system.PushInputEvent(ESET_KEY, 'k', 0, 'K');
    system.ProcessInputEvents();
    EXPECT_EQ(g_ran, (std::vector<std::string>{"wired_command"}));
    EXPECT_FALSE(host.TakeStartRequest());
}

TEST_F(ProgramInput, KeyOnThePressAnyKeyScreenAsksForTheStart)
{
    // Binding and key press match the previous test; only the start-up state differs, so it alone
    // turns the key into a start request.
    system.SetStartupState(4);
    ASSERT_TRUE(bindings.Bind(String("+k"), String("wired_command"), true));
    system.PushInputEvent(ESET_KEY, 'k', 1, 'K');
    system.ProcessInputEvents();
    EXPECT_TRUE(g_ran.empty()) << "the start key runs no binding";
    EXPECT_TRUE(host.TakeStartRequest());
    // Taking the request clears it, so one key press cannot start twice.
    EXPECT_FALSE(host.TakeStartRequest()) << "the request is taken once";
}
