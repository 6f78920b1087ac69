#include "media/SoundGroupNames.h"

namespace
{
#define CORV_SOUND_GROUP_TEXT(id, text) text,
constexpr const char* kSoundGroupNames[] = {CORV_SOUND_GROUP_NAMES(CORV_SOUND_GROUP_TEXT)};
#undef CORV_SOUND_GROUP_TEXT
} // namespace

constinit TConstantGroup<ESoundGroupName, String, char> SoundGroupNames(kSoundGroupNames);
