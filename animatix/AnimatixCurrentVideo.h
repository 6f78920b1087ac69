#pragma once

// The video player of the current manager, which the objects' video hooks
// and their per-frame update drive; null when no manager is current or the
// manager was given no player.

#include "animatix/AnimatixManager.h"

inline IVideoService* CurrentAnimatixVideo()
{
    CAnimatixManager* manager = CAnimatixManager::GetCurrent();
    return manager != nullptr ? manager->GetServices().video : nullptr;
}
