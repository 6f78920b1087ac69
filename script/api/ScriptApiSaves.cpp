// QSaveGameSystem: the scripts' save requests and the writers that fill the
// save's script-state buffer while the "Saving" thread runs the scripts'
// save functions. A value goes into the buffer only whole: its marker and
// bytes are appended together, or nothing is.
#include "script/api/ScriptApiSystemNatives.h"

#include <cstring>

#include "script/ScriptCall.h"
#include "script/api/ScriptApiState.h"
#include "script/api/ScriptApiTextArgument.h"
#include "script/api/ScriptMenus.h"
#include "script/api/ScriptSaveSystem.h"
#include "script/binding/ClassBinder.h"
#include "script/dispatch/ScriptValueEntryPoints.h"
#include "world/Entity.h"
#include "world/World.h"
#include "world/WorldAgent.h"

namespace ScriptApiNatives
{
namespace
{
IScriptSaveSystem* Saves()
{
    // The state is looked up afresh on every call and nothing is kept between calls. Null here
    // means there is no current state, so a caller that got a non-null answer may use the current
    // state too.
    CScriptApiState* state = CScriptApiState::GetCurrent();
    return state ? &state->GetSaves() : nullptr;
}

// Clears the flag alone; the stored level and checkpoint stay until the next delayed request
// overwrites them. The three direct requests call this before RequestSave, so a parked initial
// save is dropped even when the new request is then refused.
void DropPendingInitialSave()
{
    if (CScriptApiState* state = CScriptApiState::GetCurrent())
        state->pendingInitialSave.pending = false;
}

// The save buffer as the value writer's output.
class CSaveBufferOutput : public IScriptValueOutput
{
public:
    explicit CSaveBufferOutput(IScriptSaveSystem& saves) : m_saves(saves) {}
    bool Write(const void* bytes, size_t count) override { return m_saves.AppendData(bytes, count); }

private:
    // Held by reference, so the output must not outlive the save system; SavesWriteObject keeps it
    // on the stack for one write.
    IScriptSaveSystem& m_saves;
};

// The game's difficulty as the scripts' root function GetDifficulty answers
// it; 0 when the function is missing, fails or answers no integer, so the
// save still carries a difficulty a load can set.
int64_t ScriptDifficulty()
{
    if (!SqPlus::CurrentVM)
        return 0;
    // Begin with no arguments after the name calls the function bare. The type is tested before
    // the conversion: an answer of 2 gives 2, while 2.0 is a float and gives 0.
    CScriptObject result;
    CScriptCall call;
    if (!CScriptCall::Begin(CScriptObject::GetRootTable(), call, "GetDifficulty").GetResult(result))
        return 0;
    return result.GetRawType() == OT_INTEGER ? result.ToInteger() : 0;
}

// The agent's entity when it is a skinned mesh, else null.
CEntity* SkinnedEntityOf(int32_t agentId)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    CWorld* world = state ? state->GetWorld() : nullptr;
    IWorldAgent* agent = world ? world->GetAgent(agentId) : nullptr;
    CEntity* entity = agent ? agent->GetControlledEntity() : nullptr;
    constexpr uint32_t kSkinned = TYPE_MESH | TYPE_SKINNEDMESH;
    // Both bits must be set. A test for a non-zero result would also let through an entity that
    // has just one of the two flags.
    return entity && (entity->GetTypeFlags() & kSkinned) == kSkinned ? entity : nullptr;
}
}

// A loading state other than 0 refuses saving, and so does a missing state.
bool SavesCanSaveGame()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    return state && state->GetMenus().GetLoadingState() == 0;
}

bool SavesSaveProfileRequest()
{
    DropPendingInitialSave();
    IScriptSaveSystem* saves = Saves();
    if (!saves)
        return false;
    SScriptSaveRequest request;
    // Kind 1 is the profile alone and kind 2 the game with the profile. These numbers are not the
    // ones BeginData takes, where the save writer passes 0 and the profile writer 1.
    request.kind = 1;
    request.immediate = true;
    return saves->RequestSave(request);
}

bool SavesSaveGameAndProfileRequest(const char* checkpoint, bool quickSave, Vec3& position)
{
    DropPendingInitialSave();
    IScriptSaveSystem* saves = Saves();
    if (!saves)
        return false;
    SScriptSaveRequest request;
    request.kind = 2;
    request.checkpoint = Text(checkpoint);
    // An empty name lets the save system name the save from its metadata.
    request.saveName = quickSave ? String("quicksave") : String();
    request.position = position;
    return saves->RequestSave(request);
}

bool SavesInitialSaveGameAndProfileRequest(const char* level, const char* checkpoint, bool finalSave)
{
    DropPendingInitialSave();
    IScriptSaveSystem* saves = Saves();
    if (!saves)
        return false;
    SScriptSaveRequest request;
    request.kind = 2;
    // SavesCreateSaveWriter reads initial and finalSave back from the current request and turns
    // them into the "area_initial" and "final_save" metadata.
    request.initial = true;
    request.level = Text(level);
    request.finalSave = finalSave;
    request.checkpoint = Text(checkpoint);
    return saves->RequestSave(request);
}

bool SavesInitialSaveGameAndProfileRequestDelayed(const char* level, const char* checkpoint, bool finalSave)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    if (!state)
        return true;
    // All four fields are replaced at once, so one initial save at most is parked and the latest
    // call wins. Nothing reaches RequestSave from here, and the answer is true whether or not a
    // state was there to hold it.
    state->pendingInitialSave = {Text(level), Text(checkpoint), finalSave, true};
    return true;
}

bool SavesIsOperating()
{
    IScriptSaveSystem* saves = Saves();
    return saves && saves->IsSaving();
}

CScriptObject SavesGetActiveProfile()
{
    IScriptSaveSystem* saves = Saves();
    return CScriptObject::CreateString(saves ? saves->GetActiveProfile().GetText() : "");
}

// BeginData must succeed before any metadata is set; when it refuses, the script gets false and no
// value is written. The level comes from the script's argument, not from the request, while
// checkpoint, initial and finalSave come from the request.
bool SavesCreateSaveWriter(const char* level)
{
    IScriptSaveSystem* saves = Saves();
    if (!saves || !saves->BeginData(0))
        return false;
    const SScriptSaveRequest request = saves->GetCurrentRequest();
    saves->SetMetaValue(String("area_initial"), String(request.initial ? "1" : "0"));
    // Lowers ASCII letters alone, independent of the locale: "Area_01" becomes "area_01", and
    // bytes outside A to Z pass unchanged. A null level is stored as an empty text.
    std::string lowered = level ? level : "";
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    saves->SetMetaValue(String("level"), String(lowered.c_str()));
    saves->SetMetaValue(String("checkpoint"), request.checkpoint);
    saves->SetMetaValue(String("difficulty"), String::Format("%lld", static_cast<long long>(ScriptDifficulty())));
    if (request.finalSave)
        saves->SetMetaValue(String("final_save"), String("1"));
    return true;
}

bool SavesCreateProfileWriter()
{
    IScriptSaveSystem* saves = Saves();
    return saves && saves->BeginData(1);
}

bool SavesCanResumeGame()
{
    IScriptSaveSystem* saves = Saves();
    return saves && saves->HasSaves();
}

void SavesSetSqbinNum(int32_t count)
{
    if (IScriptSaveSystem* saves = Saves())
        saves->SetSqbinCount(count);
}

CScriptObject SavesGetSavePath()
{
    IScriptSaveSystem* saves = Saves();
    return CScriptObject::CreateString(saves ? saves->GetSavePath().GetText() : "");
}

void SavesDeleteTempSqbinFiles()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    IScriptSaveSystem* saves = Saves();
    if (!saves)
        return;
    // The state needs no test of its own, because Saves() answers non-null only when there is a
    // current state.
    CFileSystem* files = state->GetFiles();
    const String folder = saves->GetSavePath();
    // The count is the highest file number, so the loop includes both ends: 2 deletes #2, #1 and
    // #0, and -1 deletes nothing. The folder is read once before the loop.
    for (int32_t n = saves->GetSqbinCount(); n >= 0; --n)
        if (files)
            files->DeleteVirtualFile(String::Format("%s\\SQBIN#%d.sqbin", folder.GetText(), n));
    // Done even without a file system. With -1 stored as the count, the loop above has no file
    // number to visit.
    saves->SetSqbinCount(-1);
    saves->ReleaseLoadReader();
}

bool SavesSaveCreatureAnimationState(int32_t agentId)
{
    IScriptSaveSystem* saves = Saves();
    return saves && SkinnedEntityOf(agentId) && saves->SaveCreatureState(agentId);
}

// The tests run left to right and stop at the first failure, so the creature state is loaded only
// with a load reader present and a skinned entity behind the id.
bool SavesLoadCreatureAnimationState(int32_t agentId)
{
    IScriptSaveSystem* saves = Saves();
    return saves && saves->HasLoadReader() && SkinnedEntityOf(agentId) && saves->LoadCreatureState(agentId);
}

bool SavesWrite(const char* text)
{
    IScriptSaveSystem* saves = Saves();
    // The length leaves out the closing zero, so "abc" appends three bytes and no separator. Null
    // text answers false.
    return saves && text && saves->AppendData(text, std::strlen(text));
}

bool SavesWriteObject(CScriptObject value)
{
    IScriptSaveSystem* saves = Saves();
    HSQUIRRELVM vm = SqPlus::CurrentVM;
    if (!saves || !vm)
        return false;
    // The writer needs the value on the VM stack, where index -1 names the one just pushed.
    // Restoring the saved top removes it and anything left above it on failure as well as success,
    // so the calling script's stack stays balanced.
    const SQInteger top = sq_gettop(vm);
    value.Push();
    CSaveBufferOutput output(*saves);
    const bool written = WriteScriptValue(vm, -1, output, nullptr);
    sq_settop(vm, top);
    return written;
}

void SavesWriteBinaryMarker()
{
    // Three characters without the closing zero; the length is passed because the bytes carry no
    // terminator.
    if (IScriptSaveSystem* saves = Saves())
        saves->AppendData("BIN", 3);
}
}
