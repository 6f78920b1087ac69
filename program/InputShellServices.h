#pragma once
// The input interfaces of the application object's services record, filled
// by the input objects: key routing, the raw mouse, the pad and the lighting
// devices. The program's start-up creates one and hands its members to
// SSystemServices; the application object's start-up, frame and shutdown then
// reach the input objects through them. Main thread.

#include "app/SystemServices.h"
#include "input/GamepadInput.h"
#include "input/InputBindings.h"
#include "input/LightFX.h"
#include "input/MouseInput.h"

class CInputShellServices
{
public:
    CInputShellServices(CInputBindings& bindings, CMouseInput& mouse, CGamepadInput& pad)
        : m_bindings(bindings), m_mouse(mouse), m_pad(pad)
    {
    }
    // lights: also serves the lighting interface; not owned.
    CInputShellServices(CInputBindings& bindings, CMouseInput& mouse, CGamepadInput& pad, CLightFX& lights)
        : m_bindings(bindings), m_mouse(mouse), m_pad(pad), m_lights(&lights)
    {
    }

    // Puts the interfaces into services (the lighting one only when lights
    // were given).
    void Fill(SSystemServices& services)
    {
        services.inputBindings = &m_bindingsService;
        services.mouse = &m_mouseService;
        services.gamepad = &m_padService;
        if (m_lights != nullptr)
            services.lighting = &m_lightService;
    }

private:
    class CBindings : public IInputBindingsService
    {
    public:
        explicit CBindings(CInputBindings& b) : m_b(b) {}
        void RegisterKeysAndActions() override { m_b.RegisterKeysAndActions(); }
        void BuildControlsList() override { m_b.BuildControlsList(); }
        void UnregisterCommands() override { m_b.UnregisterCommands(); }
        void Update() override { m_b.Update(); }
        void OnKey(int keyCode, bool down, int virtualKey) override { m_b.OnKey(keyCode, down, virtualKey); }
        void OnChar(int character) override { m_b.OnChar(character); }
        void OnMouseMove(float x, float y) override { m_b.OnMouseMove(x, y); }
        String GetKeyName(int keyCode) override { return m_b.GetKeyName(keyCode); }
        void GetCursorPosition(float& x, float& y) override { m_b.GetCursorPosition(x, y); }
        void SetMouseMultiplier(float multiplier) override { m_b.SetMouseMultiplier(multiplier); }
        float GetMouseMultiplier() override { return m_b.GetMouseMultiplier(); }

    private:
        CInputBindings& m_b;
    };
    class CMouse : public IMouseInputService
    {
    public:
        explicit CMouse(CMouseInput& m) : m_m(m) {}
        void RegisterRawInput() override { m_m.RegisterRawInput(); }
        void OnMouseInput(win::LPARAM rawInput) override { m_m.OnMouseInput(rawInput); }
        void Update() override { m_m.Update(); }
        void SetWantCapture(bool capture) override { m_m.SetWantCapture(capture); }
        void UpdateWindowRect() override { m_m.UpdateWindowRect(); }

    private:
        CMouseInput& m_m;
    };
    class CPad : public IGamepadService
    {
    public:
        explicit CPad(CGamepadInput& p) : m_p(p) {}
        void Init() override { m_p.Init(); }
        void ApplyVibration(float left, float right) override { m_p.ApplyVibration(left, right); }
        void ShutdownPad() override { m_p.Shutdown(); }
        void Update(bool force) override { m_p.Update(force); }

    private:
        CGamepadInput& m_p;
    };

    class CLights : public ILightingService
    {
    public:
        explicit CLights(CLightFX*& l) : m_l(l) {}
        // No library name is configured: the devices report "not available".
        void Init() override { m_l->Init(std::string()); }
        bool IsAvailable() override { return m_l->IsAvailable(); }
        void Release() override { m_l->Release(); }

    private:
        CLightFX*& m_l;
    };

    CInputBindings& m_bindings;
    CMouseInput& m_mouse;
    CGamepadInput& m_pad;
    CLightFX* m_lights = nullptr;
    CBindings m_bindingsService{m_bindings};
    CMouse m_mouseService{m_mouse};
    CPad m_padService{m_pad};
    CLights m_lightService{m_lights};
};
