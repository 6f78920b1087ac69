#pragma once

#include "FakeConsoleServices.h"

#include "console/CConsole.h"
#include "console/definitions/SystemVars.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A console on fakes: a 1000 x 800 viewport, the font "generic" 16 pixels
// high with an advance of 8 (24 + 1 visible rows of 110 characters), the
// history variable empty, initialised and with its resources loaded.
class ConsoleFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetVariables();
        console = std::make_unique<CConsole>(fakes.services);
        console->Init();
        console->LoadResources();
        fakes.log.calls.clear();
        fakes.drawer.textures.clear();
    }
    void TearDown() override
    {
        console->Shutdown();
        console.reset();
        ResetVariables();
    }
    static void ResetVariables()
    {
        s_console_commands_history.SetString(String());
        s_console_lines_always_visible.SetInt(0);
        s_console_height_ratio.SetString(s_console_height_ratio.GetDefault());
    }

    // Re-runs the layout after the fake viewport or font changed.
    void Relayout() { console->OnEvent(String("eventViewportResized"), nullptr, 0, 0.0f); }
    // The texts of the lines from slot 0 to the current one (no wrap yet).
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i <= console->GetCurrentLine(); ++i)
            out.push_back(console->GetLineText(i) ? console->GetLineText(i) : "<none>");
        return out;
    }
    void Type(const std::string& text)
    {
        for (char c : text)
            console->OnChar(static_cast<unsigned char>(c));
    }
    void Enter(const std::string& text)
    {
        Type(text);
        console->OnChar(CONSOLE_KEY_ENTER);
    }
    void OpenInstantly()
    {
        console->SetOpen(true, false);
        fakes.log.calls.clear();
    }

    FakeConsoleServices fakes;
    std::unique_ptr<CConsole> console;
};

// A command handler that takes every argument list.
inline bool AcceptAnything(int32_t, const TDynArray<String>&, SCommandResult&)
{
    return true;
}
