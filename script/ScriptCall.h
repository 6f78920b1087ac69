#pragma once

// CScriptCall: how engine code calls a script function. Begin pushes the
// function and 'this'; the Push operations add arguments; GetResult performs
// the call and takes its result, or the destructor performs it without one.
// The function, 'this' and the arguments live on the VM stack in between, so
// builders nest like the stack: one begun later completes first.
//
// Errors inside the script go to the VM's error handler (silent in the
// program); a missing function makes the call fail quietly with a null
// result. Once the call is performed nothing stays on the VM stack.
//
// Threads: a call begun or performed while another thread is inside the VM
// (see CScriptThreadCheck) is refused: it never runs, fails with a null
// result, and the refusal is reported once through the message sink and
// counted as a script error of the open host.

#include <cstdint>

#include "script/ScriptObject.h"
#include "script/ScriptVM.h"

struct SScriptArg;

class CScriptCall
{
public:
    CScriptCall() = default;
    CScriptCall(const CScriptCall& other) : m_count(other.m_count), m_base(other.m_base) {}
    CScriptCall& operator=(const CScriptCall&) = delete;
    ~CScriptCall();

    // Looks the member up in object (null when missing), pushes it and
    // object as 'this'.
    static CScriptCall& Begin(const CScriptObject& object, CScriptCall& call, const CScriptKey& member);
    // Pushes closure and the root table as 'this'.
    static CScriptCall& BeginRootCall(const CScriptObject& closure, CScriptCall& call);

    CScriptCall& PushFloat(float value);
    CScriptCall& PushInt(int64_t value);
    CScriptCall& PushUInt(uint32_t value);
    CScriptCall& PushBool(bool value);
    CScriptCall& PushString(const char* text);
    CScriptCall& PushObject(const CScriptObject& value);
    CScriptCall& PushUserPointer(void* pointer);
    // One argument of its kind.
    CScriptCall& PushArg(const SScriptArg& arg);

    // Performs the call now; result is null on failure or without a value.
    // Returns whether the call succeeded.
    bool GetResult(CScriptObject& result);
    // Performs the call now without result (as the destructor would).
    bool Call();

    uint16_t GetArgumentCount() const { return m_count; }

private:
    void Start();
    // True (the call then does nothing) when inside was refused.
    bool Refuse(const CScriptThreadCheck& inside);

    uint16_t m_count = 1;
    // Stack height before Begin: restored after the call, whatever the VM
    // left behind on a failed call.
    int64_t m_base = 0;
    bool m_done = false;
    bool m_started = false;
};
