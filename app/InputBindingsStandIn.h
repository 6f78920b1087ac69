#pragma once
// Stands in for the key routing until the input bindings exist: a key press
// or mouse button on the press-any-key screen (start-up state 4) asks the
// application object for the main menu; everything else is dropped. Main
// thread only.

#include "app/SystemServices.h"

class CSystem;

class CInputBindingsStandIn : public IInputBindingsService
{
public:
    // system: not owned, must outlive the stand-in.
    explicit CInputBindingsStandIn(CSystem& system) : m_system(system) {}

    void OnKey(int keyCode, bool down, int virtualKey) override;

private:
    CSystem& m_system;
};
