// CSoundInstance's natives and CSoundInstanceProperties' constructor. The
// instances Init and AsyncInit make belong to the scripts (kept in the
// state's sound objects until Delete); fire-and-forget ones to the engine.
#include "media/SoundEngine.h"
#include "media/SoundInstance.h"
#include "script/api/ScriptApiCurrent.h"
#include "script/api/ScriptApiFloatArgument.h"
#include "script/api/ScriptApiSoundNatives.h"
#include "script/api/ScriptApiState.h"
#include "script/binding/ClassBinder.h"

#include <memory>

namespace ScriptApiNatives
{
namespace
{
// Shared by both ways of making an instance, which differ in the async flag. A null event is
// refused before anything is allocated.
CSoundInstance* MakeInstance(const char* event, bool async)
{
    CScriptSoundObjects* sounds = CurrentSoundObjects();
    CSoundEngine* engine = sounds != nullptr ? sounds->GetEngine() : nullptr;
    if (engine == nullptr || event == nullptr)
        return nullptr;
    // The unique_ptr owns the instance until Adopt takes it, so the early return after a failed
    // Init frees it. The scripts' objects thus hold no instance whose Init failed.
    auto instance = std::make_unique<CSoundInstance>(*engine);
    if (!instance->Init(event, async))
        return nullptr;
    // Ownership moves to the sound objects, and the raw pointer given to the script does not own
    // anything. It has to be given back through SoundInstanceDelete and not freed directly.
    return sounds->Adopt(std::move(instance));
}
}

CSoundInstance* SoundInstanceInit(const char* event, float x, float y, float z)
{
    CSoundInstance* instance = MakeInstance(event, false);
    // Placed after Init has succeeded and before the script sees the instance, so it cannot be
    // played from an unset position.
    if (instance != nullptr)
        instance->SetPosition(Vec3(x, y, z));
    return instance;
}

// No position is set here; a script places the instance with SoundInstanceSetPosition.
CSoundInstance* SoundInstanceAsyncInit(const char* event) { return MakeInstance(event, true); }

void SoundInstanceDelete(CSoundInstance* instance)
{
    if (CScriptSoundObjects* sounds = CurrentSoundObjects())
        sounds->Delete(instance);
}

void SoundInstanceSetEntity(CSoundInstance* instance, int32_t entity)
{
    if (instance != nullptr)
        instance->SetEntity(entity);
}

void SoundInstanceSetPosition(CSoundInstance* instance, float x, float y, float z)
{
    if (instance != nullptr)
        instance->SetPosition(Vec3(x, y, z));
}

uint32_t SoundInstancePlayAtPos(CSoundInstance* instance, float position, bool resume)
{
    // Null and a refused playback both answer 0 and leave the played count alone, so the count
    // holds successful starts.
    if (instance == nullptr || !instance->PlayAtPos(position, resume, true))
        return 0;
    if (CScriptSoundObjects* sounds = CurrentSoundObjects())
        ++sounds->counts.played;
    return 1;
}

bool SoundInstanceGetSoundProperties(CSoundInstance* instance, CSoundInstanceProperties* properties)
{
    // Both pointers are tested before the record is dereferenced; a null on either side answers
    // false.
    return instance != nullptr && properties != nullptr && instance->GetSoundProperties(*properties);
}

bool SoundInstanceSetSoundProperties(CSoundInstance* instance, CSoundInstanceProperties* properties)
{
    return instance != nullptr && properties != nullptr && instance->SetSoundProperties(*properties);
}

void SoundInstanceForcedTick()
{
    CScriptSoundObjects* sounds = CurrentSoundObjects();
    if (CSoundEngine* engine = sounds != nullptr ? sounds->GetEngine() : nullptr)
        engine->ThrottledForcedTick();
}

void SoundInstanceSetOrientation(CSoundInstance* instance, float w, float x, float y, float z)
{
    instance->SetOrientation(Quaternion(w, x, y, z));
}

int64_t SoundInstanceGetId(CSoundInstance* instance) { return static_cast<int64_t>(instance->GetId()); }

SQInteger SoundPropertiesConstructor(HSQUIRRELVM vm)
{
    // Slot 1 holds the instance under construction, so it is taken off the count: five slots mean
    // four arguments.
    const SQInteger count = sq_gettop(vm) - 1;
    // Tested before the allocation, so a wrong count leaves no record behind. The result of
    // sq_throwerror must be returned for the VM to raise the error.
    if (count != 0 && count != 4)
        return sq_throwerror(vm, "Invalid CSoundInstanceProperties Constructor arguments");
    auto* properties = new CSoundInstanceProperties();
    if (count == 4)
    {
        // Argument n sits at stack index n + 1.
        properties->fRolloffRange = FloatAt(vm, 2);
        properties->fInsideCone = FloatAt(vm, 3);
        properties->fOutsideCone = FloatAt(vm, 4);
        properties->fConeVolume = FloatAt(vm, 5);
    }
    // The record becomes the script instance's user pointer. The release hook frees it when the VM
    // releases that instance; without the hook each record would leak.
    sq_setinstanceup(vm, 1, properties);
    sq_setreleasehook(vm, 1, &SqPlus::ReleaseHook<CSoundInstanceProperties>);
    // Zero tells the VM that no return value was pushed.
    return 0;
}
}
