// The sound engine's group names: one list, each name once.

#include "support/ConstantListChecks.h"

#include "media/SoundGroupNames.h"

#include <gtest/gtest.h>

namespace
{
TEST(SoundGroupNamesTest, TheElevenGroupsInOrder)
{
    ExpectConstantListFacts(SoundGroupNames, {"sound groups", 11, "ambient", "weapon", {"guiVO", "musiccombat"}, {}});
    ExpectConstantGroupSharesBodies(SoundGroupNames);
}
} // namespace
