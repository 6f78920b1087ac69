// The pictures a fresh save starts from: one list, in its order.

#include "support/ConstantListChecks.h"

#include "save/InitialShotPaths.h"

#include <gtest/gtest.h>

namespace
{
TEST(InitialShotPathsTest, TheListHoldsBothPicturesInOrder)
{
    ExpectConstantListFacts(InitialShotPaths, {"initial shots", 2, "data\\initial_shots\\finalshot.png",
                                               "data\\initial_shots\\finalshot_small.png", {}, {}});
}
} // namespace
