/*
 * Supplies the viewport size for the console's layout and logs restart and texture requests
 * without carrying them out.
 */
#pragma once

#include "ConsoleCallLog.h"

#include "console/IConsoleRenderer.h"

#include <string>

// Recording fake: answers from fields a test sets, logs its calls.
class FakeConsoleRenderer : public IConsoleRenderer
{
public:
    explicit FakeConsoleRenderer(ConsoleCallLog& log) : m_log(log) {}
    // The layout numbers expected with the plain fixture rest on 1000 x 800; after a change the
    // layout must be run again.
    uint32_t width = 1000;
    uint32_t height = 800;
    uint32_t GetViewportWidth() override { return width; }
    uint32_t GetViewportHeight() override { return height; }
    void RequestRestart(int32_t kind) override { m_log.Add("RequestRestart(" + std::to_string(kind) + ")"); }
    void RequestUnstreamTextures() override { m_log.Add("RequestUnstreamTextures()"); }

private:
    ConsoleCallLog& m_log;
};
