#pragma once
// The threading tests wait for another thread to reach a state by polling
// for it: a state a thread reaches at once still passes quickly, and one it
// never reaches fails after a generous limit (some five seconds) instead of
// hanging the test.

#include <chrono>
#include <thread>

namespace core_test
{
template <class Condition>
bool WaitFor(Condition condition)
{
    for (int i = 0; i < 5000; ++i)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}
} // namespace core_test
