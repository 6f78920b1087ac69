/*
 * Key releases, and presses outside start-up state 4, have no effect.
 */
#include "app/InputBindingsStandIn.h"

#include "app/System.h"

void CInputBindingsStandIn::OnKey(int keyCode, bool down, int virtualKey)
{
    if (down && m_system.GetStartupState() == 4)
        m_system.RequestStart();
}
