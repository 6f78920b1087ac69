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
    if (SqPlus::CurrentVM == nullptr || object.IsNull() || function == nullptr || !object.Exists(function))
        return false;
    CScriptCall call;
    CScriptCall::Begin(object, call, function);
    if (first != nullptr)
        call.PushObject(*first);
    for (const SSaveScriptArg& arg : args)
    {
        switch (arg.kind)
        {
        case SSaveScriptArg::Bool: call.PushBool(arg.b); break;
        case SSaveScriptArg::Int: call.PushInt(arg.i); break;
        case SSaveScriptArg::Float: call.PushFloat(arg.f); break;
        case SSaveScriptArg::Text: call.PushString(arg.text); break;
        }
    }
    CScriptObject ignored;
    return call.GetResult(answer != nullptr ? *answer : ignored);
}

bool IsNumber(const CScriptObject& value)
{
    return value.GetRawType() == OT_INTEGER || value.GetRawType() == OT_FLOAT;
}
} // namespace

CScriptObject CProfileScripts::User() const
{
    if (SqPlus::CurrentVM == nullptr)
        return CScriptObject();
    CScriptObject world;
    if (m_scripts != nullptr)
        world = m_scripts->GetWorld();
    if (world.IsNull())
        world = CScriptObject::GetRootTable().GetValue("q_World");
    return world.IsNull() ? CScriptObject() : world.GetValue("qm_User");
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
    if (result != nullptr)
        *result = IsNumber(answer) ? int32_t(answer.ToInteger()) : 0;
    return true;
}

bool CProfileScripts::GetProfileFloat(const char* member, float& value)
{
    CScriptThreadCheck inside;
    const CScriptObject profile = inside.IsRefused() ? CScriptObject() : Profile();
    if (profile.IsNull() || !IsNumber(profile.GetValue(member)))
        return false;
    value = profile.GetValue(member).ToFloat();
    return true;
}

bool CProfileScripts::GetProfileInt(const char* member, int32_t& value)
{
    CScriptThreadCheck inside;
    const CScriptObject profile = inside.IsRefused() ? CScriptObject() : Profile();
    if (profile.IsNull() || !IsNumber(profile.GetValue(member)))
        return false;
    value = int32_t(profile.GetValue(member).ToInteger());
    return true;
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
    return levels.IsArray() ? int32_t(levels.GetSize()) : 0;
}
