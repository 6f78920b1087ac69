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
// threads take turns. In debug builds two threads inside at once abort with
// an assertion; nesting on one thread is allowed.
class CScriptThreadCheck
{
public:
    CScriptThreadCheck();
    ~CScriptThreadCheck();
    CScriptThreadCheck(const CScriptThreadCheck&) = delete;
    CScriptThreadCheck& operator=(const CScriptThreadCheck&) = delete;

    // The thread that is inside now, or a default id.
    static std::thread::id GetOwner();

private:
    bool m_outermost = false;
};
