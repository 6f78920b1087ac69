#pragma once

// The one open script VM of the process and the check that only one thread
// is inside it at a time.
//
// SqPlus::CurrentVM is set by CSquirrelHost when it opens the VM and cleared
// when it closes it; every CScriptObject, CScriptCall and binding operation
// works on it, so none takes a VM argument. Null while no VM is open: handles
// then hold only plain values and every VM operation does nothing.

#include <atomic>
#include <thread>

#include "squirrel.h"

namespace SqPlus
{
extern HSQUIRRELVM CurrentVM;
}

// Marks that the calling thread is inside the VM for its lifetime. The VM and
// its pool take no lock: the design is that the main, Init, loading and saving
// threads take turns; nesting on one thread is allowed. In every build, a
// thread that comes while another is inside is not let in (IsRefused): a
// script call then refuses to run (see CScriptCall).
class CScriptThreadCheck
{
public:
    CScriptThreadCheck();
    ~CScriptThreadCheck();
    CScriptThreadCheck(const CScriptThreadCheck&) = delete;
    CScriptThreadCheck& operator=(const CScriptThreadCheck&) = delete;

    // The thread that is inside now, or a default id.
    static std::thread::id GetOwner();
    // Another thread was inside: this one is not, and must not use the VM.
    bool IsRefused() const { return m_refused; }

private:
    bool m_outermost = false;
    bool m_refused = false;
};
