/*
 * Defines the constant group whose names the header lists.
 */
#include "media/SoundGroupNames.h"

CORV_DEFINE_CONSTANT_GROUP(SoundGroupNames, ESoundGroupName, String, char, CORV_SOUND_GROUP_NAMES)
