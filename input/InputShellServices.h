#pragma once
// The input interfaces of the application object's services record, filled
// by the input objects: key routing, the raw mouse and the pad. The program's
// start-up creates one and hands its three members to SSystemServices.
// Main thread.

#include "app/SystemServices.h"
#include "input/GamepadInput.h"
#include "input/InputBindings.h"
#include "input/MouseInput.h"

class CInputShellServices
{
public:
    CInputShellServices(CInputBindings& bindings, CMouseInput& mouse, CGamepadInput& pad)
        : m_bindings(bindings), m_mouse(mouse), m_pad(pad)
    {
    }

    // Puts the three interfaces into services.
    void Fill(SSystemServices& services)
    {
        services.inputBindings = &m_bindingsService;
        services.mouse = &m_mouseService;
        services.gamepad = &m_padService;
    }

private:
    class CBindings : public IInputBindingsService
    {
    public:
        explicit CBindings(CInputBindings& b) : m_b(b) {}
        void OnKey(int keyCode, bool down, int virtualKey) override { m_b.OnKey(keyCode, down, virtualKey); }
        void OnChar(int character) override { m_b.OnChar(character); }
        void OnMouseMove(float x, float y) override { m_b.OnMouseMove(x, y); }
        String GetKeyName(int keyCode) override { return m_b.GetKeyName(keyCode); }
        void GetCursorPosition(float& x, float& y) override { m_b.GetCursorPosition(x, y); }

    private:
        CInputBindings& m_b;
    };
    class CMouse : public IMouseInputService
    {
    public:
        explicit CMouse(CMouseInput& m) : m_m(m) {}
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
        void Update(bool force) override { m_p.Update(force); }

    private:
        CGamepadInput& m_p;
    };

    CInputBindings& m_bindings;
    CMouseInput& m_mouse;
    CGamepadInput& m_pad;
    CBindings m_bindingsService{m_bindings};
    CMouse m_mouseService{m_mouse};
    CPad m_padService{m_pad};
};
