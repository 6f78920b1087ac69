// CAudioVolume's natives: volumes the scripts make, own and destroy.
#include "media/AudioVolume.h"
#include "media/SoundEngine.h"
#include "media/SoundInstance.h"
#include "script/api/ScriptApiCurrent.h"
#include "script/api/ScriptApiSoundNatives.h"
#include "script/api/ScriptApiState.h"

#include <memory>

namespace ScriptApiNatives
{
CAudioVolume* AudioVolumeCreate(float height)
{
    CScriptSoundObjects* sounds = CurrentSoundObjects();
    CSoundEngine* engine = sounds != nullptr ? sounds->GetEngine() : nullptr;
    return engine != nullptr ? sounds->AddVolume(std::make_unique<CAudioVolume>(*engine, height)) : nullptr;
}

bool AudioVolumeIsInside(CAudioVolume* volume, float x, float y, float z)
{
    return volume != nullptr && volume->IsInside(x, y, z);
}

void AudioVolumeDestroy(CAudioVolume* volume)
{
    if (CScriptSoundObjects* sounds = CurrentSoundObjects(); sounds != nullptr && volume != nullptr)
        sounds->DestroyVolume(volume);
}

void AudioVolumeAddPoint(CAudioVolume* volume, float x, float y, float z, float edgeValue)
{
    volume->AddPoint(x, y, z, edgeValue);
}

void AudioVolumeAddSound(CAudioVolume* volume, CSoundInstance* instance)
{
    // Only an instance the scripts own changes hands: the engine's own
    // ones end by themselves, and one already in a volume has its owner.
    CScriptSoundObjects* sounds = CurrentSoundObjects();
    std::unique_ptr<CSoundInstance> owned = sounds != nullptr ? sounds->Release(instance) : nullptr;
    if (owned)
        volume->AddSound(owned.release());
}

void AudioVolumeSetReverb(CAudioVolume* volume, const char* preset, int32_t room, bool restoreOnExit)
{
    volume->SetReverb(preset != nullptr ? preset : "", room, restoreOnExit);
}
}
