#pragma once
// The input objects' view of the application object: start-up state, pause
// flags, the input ring, the player-input countdown and the clock. What the
// application object does not keep itself (the frame times, the full-screen
// state, the start-requested flag) the frame loop sets here. Main thread.

#include "input/InputServices.h"

class CSystem;

class CSystemInputHost : public IInputHost
{
public:
    explicit CSystemInputHost(CSystem& system) : m_system(system) {}

    int32_t GetStartupState() override;
    void RequestStart() override { m_startRequested = true; }
    uint32_t GetPauseFlags() override;
    bool AreEventsBlocked() override;
    int32_t GetPlayerInactiveFrames() override;
    void SetPlayerInactiveFrames(int32_t frames) override;
    void PushInputEvent(int32_t type, int32_t a, int32_t b, int32_t c) override;
    void ClearKeyDown(int32_t virtualKey) override;
    void MarkUserAction() override;
    float GetRealTime() override;
    float GetRealFrameTime() override { return m_realFrameTime; }
    float GetGameTime() override { return m_gameTime; }
    float GetGameFrameTime() override { return m_gameFrameTime; }
    bool IsFullScreen() override { return m_fullScreen; }
    void GetBackBufferSize(int32_t& width, int32_t& height) override
    {
        width = m_width;
        height = m_height;
    }

    // Set by the frame clock once a frame.
    void SetFrameTimes(float realFrame, float gameTime, float gameFrame)
    {
        m_realFrameTime = realFrame;
        m_gameTime = gameTime;
        m_gameFrameTime = gameFrame;
    }
    // Set by the renderer when it creates the window or changes the mode.
    void SetDisplay(bool fullScreen, int32_t width, int32_t height)
    {
        m_fullScreen = fullScreen;
        m_width = width;
        m_height = height;
    }
    // Takes the start-requested flag of the press-any-key screen.
    bool TakeStartRequest()
    {
        const bool requested = m_startRequested;
        m_startRequested = false;
        return requested;
    }

private:
    CSystem& m_system;
    bool m_startRequested = false;
    float m_realFrameTime = 0.0f;
    float m_gameTime = 0.0f;
    float m_gameFrameTime = 0.0f;
    bool m_fullScreen = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
};
