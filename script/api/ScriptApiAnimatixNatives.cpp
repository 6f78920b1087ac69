// CAnimatix and the CAnimatixObject look-ups over the player's interface.
#include "script/api/ScriptApiAnimatixNatives.h"

#include <cmath>
#include <cstring>

#include "input/InputBindings.h"
#include "script/api/ScriptAnimatix.h"
#include "script/api/ScriptApiState.h"
#include "script/ScriptCall.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptSystem.h"
#include "script/binding/Marshal.h"
#include "world/AgentEvents.h"

namespace ScriptApiNatives
{
namespace
{
// Gives callers a reference in every case, so the natives below can chain a call onto it without a
// null test.
IScriptAnimatix& Player()
{
    // Built on first use and shared by all calls made without a state. IScriptAnimatix has to stay
    // instantiable for this: a pure virtual method added to it would break the line.
    static IScriptAnimatix none;
    CScriptApiState* state = CScriptApiState::GetCurrent();
    return state ? state->GetAnimatix() : none;
}

bool EndsWithAix(const char* name)
{
    const size_t length = std::strlen(name);
    // The length test guards the subtraction: for "ab", length - 4 would wrap around, as size_t is
    // unsigned. The comparison is case-sensitive, so "intro.AIX" does not count as having the
    // ending.
    return length >= 4 && std::strcmp(name + length - 4, ".aix") == 0;
}
}

// Preloading, starting and counting textures all build their path here, so one script name leads
// to the same file in each. "intro" and "intro.aix" both give "\animatix\intro.aix"; null is
// treated as "" and gives "\animatix\.aix".
String AnimatixPath(const char* name)
{
    const char* text = name != nullptr ? name : "";
    return String::Format("\\animatix\\%s%s", text, EndsWithAix(text) ? "" : ".aix");
}

void AnimatixPreLoad(const char* name) { Player().PreLoad(AnimatixPath(name)); }

int32_t AnimatixStart(const char* name, float order, bool safeRegion)
{
    // The plain start is the blended one with a blend time of 0 and the flag off.
    return Player().Start(AnimatixPath(name), 0.0f, order, false, safeRegion);
}

int32_t AnimatixStartBlended(const char* name, float blendTime, float order, bool flag, bool safeRegion)
{
    return Player().Start(AnimatixPath(name), blendTime, order, flag, safeRegion);
}

// Stopping without a blend is the same player call with a blend time of 0.
bool AnimatixStop(int32_t play) { return Player().Stop(play, 0.0f); }
bool AnimatixStopBlended(int32_t play, float blendTime) { return Player().Stop(play, blendTime); }
void AnimatixSetPaused(int32_t play, bool paused) { Player().SetPaused(play, paused); }
void AnimatixSetPosition(int32_t play, float x, float y) { Player().SetPosition(play, x, y); }
void AnimatixSetSize(int32_t play, float width, float height) { Player().SetSize(play, width, height); }
bool AnimatixSetAlpha(int32_t play, float alpha) { return Player().SetAlpha(play, alpha); }
void AnimatixSetUseEngineTime(int32_t play, bool engineTime) { Player().SetUseEngineTime(play, engineTime); }
void AnimatixSetDrawInVideo(int32_t play, bool draw) { Player().SetDrawInVideo(play, draw); }
bool AnimatixSetDrawInPause(int32_t play, bool draw) { return Player().SetDrawInPause(play, draw); }
bool AnimatixSetCaptureKeys(int32_t play, bool capture) { return Player().SetCaptureKeys(play, capture); }
void AnimatixSetSoundEnabled(int32_t play, bool enabled) { Player().SetSoundEnabled(play, enabled); }
void AnimatixSetSoundRange(int32_t play, float range) { Player().SetSoundRange(play, range); }
void AnimatixSetAllowOnlyOneSound(int32_t play, bool only) { Player().SetAllowOnlyOneSound(play, only); }
void AnimatixSetStereoDepthCrosshair(int32_t play) { Player().SetStereoDepthCrosshair(play); }
void AnimatixSetStereoDist(int32_t play, float distance) { Player().SetStereoDist(play, distance); }

bool AnimatixSetSquirrelId(int32_t play, int32_t scriptId)
{
    // The zeros stand in for whatever service is absent: with no state at all, the play gets the
    // point (0, 0).
    float x = 0.0f;
    float y = 0.0f;
    float height = 0.0f;
    if (CScriptApiState* state = CScriptApiState::GetCurrent())
    {
        SScriptRenderServices& services = state->GetRender();
        if (services.bindings != nullptr)
            services.bindings->GetCursorPosition(x, y);
        if (services.screen)
        {
            // The callback receives a bare pointer and no size, so the array must have room for
            // all it writes. Only element 1 is used, as the height.
            uint32_t screen[6] = {};
            services.screen(screen);
            height = float(screen[1]);
        }
    }
    // Turns the cursor's y to count from the opposite edge: with a height of 1080, a cursor at
    // (100, 200) is handed over as (100, 880).
    return Player().SetSquirrelId(play, scriptId, Vec2(x, height - y));
}

bool AnimatixSetProperty(int32_t play, const char* item, const char* property, const char* value)
{
    // The test comes before the Strings are built, so one null text refuses the whole call and the
    // player is not asked.
    if (item == nullptr || property == nullptr || value == nullptr)
        return false;
    return Player().SetProperty(play, String(item), String(property), String(value));
}

int32_t AnimatixCountUsedTextures(const char* name) { return Player().CountUsedTextures(AnimatixPath(name)); }

CScriptObject AnimatixGetUsedTexture(int32_t index)
{
    IScriptAnimatix& player = Player();
    // The sign is tested first, so the cast sees only non-negative values. With three names, 0 to
    // 2 are read and 3 gives the empty string.
    if (index < 0 || uint32_t(index) >= player.GetUsedTextureCount())
        return CScriptObject::CreateString("");
    return CScriptObject::CreateString(player.GetUsedTexture(uint32_t(index)).GetText());
}

Vec3 AnimatixGetCursorPosition(int32_t play) { return Player().GetCursorPosition(play); }

API_CLASS(CAnimatixObject)* AnimatixObjectGetById(int32_t play) { return Player().GetById(play); }

CScriptObject AnimatixObjectInstance(API_CLASS(CAnimatixObject)* object)
{
    CScriptObject instance;
    HSQUIRRELVM vm = SqPlus::CurrentVM;
    if (vm == nullptr || object == nullptr)
        return instance;
    // Made as a native's result would be (keyed by the object), then taken
    // off the stack.
    SqPlus::PushResult(vm, object);
    instance.FromStack(-1);
    // The pop matches the one push above; without it each conversion would leave another slot on
    // the VM's stack.
    sq_pop(vm, 1);
    return instance;
}

void SendAnimatixEvent(int32_t scriptId, API_CLASS(CAnimatixObject)* object, const char* objectId, const char* name,
                       int32_t param)
{
    // The agents' event code of gameplay events.
    constexpr int32_t kGameplay = 19;
    CScriptCall call;
    BeginAgentEventById(call, uint32_t(scriptId), kGameplay);
    call.PushString("AnimatixEvent");
    // The script reads its arguments by position, so a null text is pushed as "" and a null object
    // as a null instance rather than being left out. Reordering these pushes changes what script
    // handlers receive.
    call.PushString(objectId != nullptr ? objectId : "");
    call.PushObject(AnimatixObjectInstance(object));
    call.PushString(name != nullptr ? name : "");
    call.PushInt(param);
}

void NoticeAnimatixPanelActive(int32_t play, bool onPanel)
{
    CScriptSystem* host = CScriptSystem::GetCurrent();
    if (host == nullptr || host->GetWorld().IsNull())
        return;
    // Looked up on each notice instead of being cached, so a qm_User that the scripts replace is
    // picked up at the next call.
    const CScriptObject user = host->GetWorld().GetValue(GetScriptSymbol(EScriptSymbol::qm_User));
    const CScriptObject& function = GetScriptSymbol(EScriptSymbol::EntityAnimatixActiveChanged);
    // The handler is optional: a world object without that function is passed over before any call
    // is begun.
    if (user.IsNull() || !user.Exists(function))
        return;
    CScriptCall call;
    CScriptCall::Begin(user, call, function);
    call.PushInt(play);
    call.PushBool(onPanel);
    call.Call();
}

API_CLASS(CAnimatixObject)* AnimatixObjectGetByPointer(CScriptObject pointer)
{
    // _unVal is a union, so pUserPointer may be read only after the type is known; for an integer
    // object the same bits would be taken as an address.
    if (pointer.GetRawType() != OT_USERPOINTER)
        return nullptr;
    auto* object = static_cast<API_CLASS(CAnimatixObject)*>(pointer.GetObject()._unVal.pUserPointer);
    // The cast above checks nothing and the script may hold the pointer longer than the object
    // exists. Do not use a member of the object before IsLive has confirmed it.
    return object != nullptr && Player().IsLive(object) ? object : nullptr;
}

// This and the three getters below use the object directly, so it must not be null. They copy the
// text into a script string.
CScriptObject AnimatixObjectGetFullName(IScriptAnimatixObject* object)
{
    return CScriptObject::CreateString(object->GetFullName().GetText());
}

CScriptObject AnimatixObjectGetParentName(IScriptAnimatixObject* object, int32_t n)
{
    return CScriptObject::CreateString(object->GetParentName(n).GetText());
}

CScriptObject AnimatixObjectGetTexture(IScriptAnimatixObject* object)
{
    return CScriptObject::CreateString(object->GetTexture().GetText());
}

CScriptObject AnimatixObjectGetText(IScriptAnimatixObject* object)
{
    return CScriptObject::CreateString(object->GetText().GetText());
}

bool AnimatixObjectDeleteChild(IScriptAnimatixObject* object, IScriptAnimatixObject* child)
{
    // Only the child is tested here; the parent object has to be valid already.
    return child != nullptr && object->DeleteChild(child);
}
}
