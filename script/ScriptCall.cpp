#include "script/ScriptCall.h"

using SqPlus::CurrentVM;

void CScriptCall::Start()
{
    m_count = 1;
    m_done = false;
    m_started = CurrentVM != nullptr;
    if (m_started)
        m_base = sq_gettop(CurrentVM);
}

CScriptCall& CScriptCall::Begin(const CScriptObject& object, CScriptCall& call, const CScriptKey& member)
{
    call.Start();
    if (!call.m_started)
        return call;
    CScriptThreadCheck inside;
    object.GetValue(member).Push();
    object.Push();
    return call;
}

CScriptCall& CScriptCall::BeginRootCall(const CScriptObject& closure, CScriptCall& call)
{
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

bool CScriptCall::GetResult(CScriptObject& result)
{
    result.Reset();
    if (!m_started || m_done)
        return false;
    m_done = true;
    CScriptThreadCheck inside;
    const bool ok = SQ_SUCCEEDED(sq_call(CurrentVM, m_count, SQTrue, SQTrue));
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
    const bool ok = SQ_SUCCEEDED(sq_call(CurrentVM, m_count, SQFalse, SQTrue));
    sq_settop(CurrentVM, m_base);
    return ok;
}

CScriptCall::~CScriptCall() { Call(); }
