/*
 * Reaches the player's script objects by walking from the world object to its user and on to that
 * one's profile, then calls functions or reads and writes members there. The public methods take a
 * thread check first and go on only when it is not refused; the private lookups have no check of
 * their own and rely on that. A missing link yields a null object, which ends in a false answer
 * instead of a call. Nothing found is kept between calls.
 */
#include "save/ProfileScripts.h"

#include "script/ScriptCall.h"
#include "script/ScriptObject.h"
#include "script/ScriptSystem.h"
#include "script/ScriptVM.h"

namespace
{
// Calls object.function(value?, args...) when it exists; false when the
// object or function is missing or the call failed. answer: its result.
bool Call(const CScriptObject& object, const char* function, const CScriptObject* first, SaveScriptArgs args,
          CScriptObject* answer)
{
    // The VM test stands first, so Exists is not asked without a running VM.
    if (SqPlus::CurrentVM == nullptr || object.IsNull() || function == nullptr || !object.Exists(function))
        return false;
    CScriptCall call;
    CScriptCall::Begin(object, call, function);
    // The value goes in ahead of args, so the script function receives it as its first argument.
    if (first != nullptr)
        call.PushObject(*first);
    for (const SScriptArg& arg : args)
        call.PushArg(arg);
    CScriptObject ignored;
    return call.GetResult(answer != nullptr ? *answer : ignored);
}

// Only the integer and float types pass; a member holding true or a string is treated as if it
// were missing.
bool IsNumber(const CScriptObject& value)
{
    return value.GetRawType() == OT_INTEGER || value.GetRawType() == OT_FLOAT;
}
} // namespace

CScriptObject CProfileScripts::World() const
{
    if (SqPlus::CurrentVM == nullptr)
        return CScriptObject();
    CScriptObject world;
    if (m_scripts != nullptr)
        world = m_scripts->GetWorld();
    // Without a script system, or while its world is null, the root table is the source. The
    // result can still be null, so callers test it.
    if (world.IsNull())
        world = CScriptObject::GetRootTable().GetValue("q_World");
    return world;
}

CScriptObject CProfileScripts::User() const
{
    const CScriptObject world = World();
    return world.IsNull() ? CScriptObject() : world.GetValue("qm_User");
}

bool CProfileScripts::CallWorld(const char* function, const CScriptObject* value, SaveScriptArgs args, bool* result)
{
    CScriptThreadCheck inside;
    CScriptObject answer;
    // The refusal is tested first, so a refused thread does not get as far as the lookup in
    // World().
    if (inside.IsRefused() || !Call(World(), function, value, args, &answer))
        return false;
    if (result != nullptr)
        *result = answer.ToBool();
    return true;
}

CScriptObject CProfileScripts::Profile() const
{
    const CScriptObject user = User();
    return user.IsNull() ? CScriptObject() : user.GetValue("qm_Profile");
}

bool CProfileScripts::LoadProfile(const CScriptObject& value)
{
    CScriptThreadCheck inside;
    CScriptObject answer;
    // True needs both a completed call and a true answer, whereas CreateProfile asks for no answer
    // and reports only that the call ran.
    return !inside.IsRefused() && Call(Profile(), "Load", &value, {}, &answer) && answer.ToBool();
}

bool CProfileScripts::CreateProfile(const String& name)
{
    CScriptThreadCheck inside;
    return !inside.IsRefused() && Call(Profile(), "CreateProfile", nullptr, {name.GetText()}, nullptr);
}

bool CProfileScripts::CallUser(const char* function, SaveScriptArgs args)
{
    CScriptThreadCheck inside;
    return !inside.IsRefused() && Call(User(), function, nullptr, args, nullptr);
}

bool CProfileScripts::CallProfile(const char* function, SaveScriptArgs args, int32_t* result)
{
    CScriptThreadCheck inside;
    CScriptObject answer;
    if (inside.IsRefused() || !Call(Profile(), function, nullptr, args, &answer))
        return false;
    // An answer that is not a number stores 0 and still counts as success, so a function returning
    // true gives 0 here.
    if (result != nullptr)
        *result = IsNumber(answer) ? int32_t(answer.ToInteger()) : 0;
    return true;
}

CScriptObject CProfileScripts::NumberMember(const char* member) const
{
    const CScriptObject profile = Profile();
    const CScriptObject value = profile.IsNull() ? CScriptObject() : profile.GetValue(member);
    return IsNumber(value) ? value : CScriptObject();
}

bool CProfileScripts::GetProfileFloat(const char* member, float& value)
{
    CScriptThreadCheck inside;
    // The caller's value is written only on success; a refused thread or a member that is no
    // number leaves it as it was.
    const CScriptObject number = inside.IsRefused() ? CScriptObject() : NumberMember(member);
    if (!number.IsNull())
        value = number.ToFloat();
    return !number.IsNull();
}

bool CProfileScripts::GetProfileInt(const char* member, int32_t& value)
{
    CScriptThreadCheck inside;
    const CScriptObject number = inside.IsRefused() ? CScriptObject() : NumberMember(member);
    if (!number.IsNull())
        value = int32_t(number.ToInteger());
    return !number.IsNull();
}

bool CProfileScripts::SetProfileFloat(const char* member, float value)
{
    CScriptThreadCheck inside;
    CScriptObject profile = inside.IsRefused() ? CScriptObject() : Profile();
    return !profile.IsNull() && profile.SetValue(member, value);
}

bool CProfileScripts::SetProfileInt(const char* member, int32_t value)
{
    CScriptThreadCheck inside;
    CScriptObject profile = inside.IsRefused() ? CScriptObject() : Profile();
    return !profile.IsNull() && profile.SetValue(member, int64_t(value));
}

int32_t CProfileScripts::GetLevelCount()
{
    CScriptThreadCheck inside;
    if (inside.IsRefused() || SqPlus::CurrentVM == nullptr)
        return 0;
    const CScriptObject levels = CScriptObject::GetRootTable().GetValue("q_levels");
    // Anything but an array counts as no levels, the same 0 that a refused thread gets.
    return levels.IsArray() ? int32_t(levels.GetSize()) : 0;
}
