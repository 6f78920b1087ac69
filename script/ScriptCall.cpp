/*
 * Performs script calls through a builder that keeps the function, 'this' and the arguments on the
 * VM stack until the call is made. Beginning a call checks the thread, notes the stack height and
 * pushes the first two; each argument pushed raises the count handed to sq_call. GetResult, Call
 * or the destructor then runs it once and restores the height. A call that was refused or found no
 * VM stays unstarted, and every later step on it does nothing.
 */
#include "script/ScriptCall.h"

#include "console/IConsoleScripts.h"

#include "core/MessageSink.h"
#include "script/SquirrelHost.h"

using SqPlus::CurrentVM;

namespace
{
// A call from a second thread while another is inside the VM would corrupt
// the VM's stack: it is refused, said once, and never runs.
bool RefusedHere(const CScriptThreadCheck& inside)
{
    if (!inside.IsRefused())
        return false;
    constexpr const char* kRefused = "call refused: another thread is inside the script VM";
    ReportMessage("script error: %s (script calls run on one thread at a time)", kRefused);
    CSquirrelHost::CountRefusedCall(kRefused);
    return true;
}
}

bool CScriptCall::Refuse(const CScriptThreadCheck& inside)
{
    if (!RefusedHere(inside))
        return false;
    // Unstarted makes the Push operations skip, and done keeps GetResult, Call and the destructor
    // away from the VM.
    m_started = false;
    m_done = true;
    return true;
}

void CScriptCall::Start()
{
    // 'this' counts as the first argument, so a call with two pushed arguments passes 3.
    m_count = 1;
    m_done = false;
    m_started = CurrentVM != nullptr;
    // Taken before the function is pushed. With a height of 5, the function, 'this' and two
    // arguments raise it to 9, and restoring 5 clears them all along with any result.
    if (m_started)
        m_base = sq_gettop(CurrentVM);
}

CScriptCall& CScriptCall::Begin(const CScriptObject& object, CScriptCall& call, const CScriptKey& member)
{
    CScriptThreadCheck inside;
    // Must come before Start, which already reads the VM's stack.
    if (call.Refuse(inside))
        return call;
    call.Start();
    if (!call.m_started)
        return call;
    // sq_call expects the function below its arguments, with 'this' as the first of them, so this
    // order is fixed.
    object.GetValue(member).Push();
    object.Push();
    return call;
}

CScriptCall& CScriptCall::BeginRootCall(const CScriptObject& closure, CScriptCall& call)
{
    CScriptThreadCheck inside;
    if (call.Refuse(inside))
        return call;
    call.Start();
    if (!call.m_started)
        return call;
    closure.Push();
    sq_pushroottable(CurrentVM);
    return call;
}

CScriptCall& CScriptCall::PushFloat(float value)
{
    if (m_started)
    {
        sq_pushfloat(CurrentVM, value);
        ++m_count;
    }
    return *this;
}

CScriptCall& CScriptCall::PushInt(int64_t value)
{
    if (m_started)
    {
        sq_pushinteger(CurrentVM, value);
        ++m_count;
    }
    return *this;
}

// Widened before pushing, so 4294967295 stays positive instead of becoming -1.
CScriptCall& CScriptCall::PushUInt(uint32_t value) { return PushInt(int64_t(value)); }

CScriptCall& CScriptCall::PushBool(bool value)
{
    if (m_started)
    {
        sq_pushbool(CurrentVM, value);
        ++m_count;
    }
    return *this;
}

CScriptCall& CScriptCall::PushString(const char* text)
{
    if (m_started)
    {
        // Null is passed as an empty string; -1 lets Squirrel measure the length up to the
        // terminating zero.
        sq_pushstring(CurrentVM, text ? text : "", -1);
        ++m_count;
    }
    return *this;
}

CScriptCall& CScriptCall::PushObject(const CScriptObject& value)
{
    if (m_started)
    {
        value.Push();
        ++m_count;
    }
    return *this;
}

CScriptCall& CScriptCall::PushUserPointer(void* pointer)
{
    if (m_started)
    {
        sq_pushuserpointer(CurrentVM, pointer);
        ++m_count;
    }
    return *this;
}

CScriptCall& CScriptCall::PushArg(const SScriptArg& arg)
{
    switch (arg.kind)
    {
    case SScriptArg::Bool: return PushBool(arg.b);
    case SScriptArg::Int: return PushInt(arg.i);
    case SScriptArg::Float: return PushFloat(arg.f);
    case SScriptArg::Text: return PushString(arg.text);
    }
    // A kind not listed above pushes nothing and leaves the count as it was.
    return *this;
}

bool CScriptCall::GetResult(CScriptObject& result)
{
    result.Reset();
    if (!m_started || m_done)
        return false;
    // Marked before the call runs, so the destructor doesn't perform it a second time, even after
    // a failure or a refusal.
    m_done = true;
    CScriptThreadCheck inside;
    if (RefusedHere(inside))
        return false; // what Begin pushed stays: the VM is another thread's now
    const bool ok = SQ_SUCCEEDED(sq_call(CurrentVM, m_count, SQTrue, SQTrue));
    // The returned value is on top of the stack and must be taken before the height is restored,
    // which removes it.
    if (ok)
        result.AttachToStackObject(-1);
    sq_settop(CurrentVM, m_base);
    return ok;
}

bool CScriptCall::Call()
{
    if (!m_started || m_done)
        return false;
    m_done = true;
    CScriptThreadCheck inside;
    if (RefusedHere(inside))
        return false; // what Begin pushed stays: the VM is another thread's now
    const bool ok = SQ_SUCCEEDED(sq_call(CurrentVM, m_count, SQFalse, SQTrue));
    sq_settop(CurrentVM, m_base);
    return ok;
}

// Does nothing if the call was already performed, refused or never begun.
CScriptCall::~CScriptCall() { Call(); }
