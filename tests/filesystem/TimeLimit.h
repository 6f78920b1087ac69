#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

// Runs body on a thread of its own; false when it did not end within the
// limit. A body that hangs cannot be stopped, so the test program ends.
inline bool FinishesWithin(std::chrono::seconds limit, std::function<void()> body)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([done, body] {
        body();
        done->set_value();
    }).detach();
    if (finished.wait_for(limit) == std::future_status::ready)
        return true;
    ADD_FAILURE() << "still waiting after " << limit.count() << " s";
    std::_Exit(1);
}
