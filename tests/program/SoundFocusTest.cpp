// The window's focus pauses the menu's sound: SDL's focus events, taken by
// the platform layer's SDL back-end from SDL's queue, reach the application
// object's window procedure as activation messages, and the program's sound
// service pauses (and resumes) the engine's "music" and "gui" categories.
// SDL's headless video drivers never send focus events themselves, so the
// test pushes them into SDL's queue as the desktop would.
#include "ProgramFiles.h"
#include "SystemFixture.h"

#include "program/SoundService.h"
#include "platform/win/SdlBackend.h"
#include "support/audio/SoundProjectBuilder.h"

#include <SDL2/SDL.h>

#include <cstdlib>

TEST(SoundFocus, SdlFocusEventsPauseAndResumeTheMenuSound)
{
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ProgramFiles program;
    SoundProjectBuilder music("music");
    music.Category("music");
    music.Event("music/menu", {music.Sample("theme", audio::SOUND_FORMAT_PCM16, 2, 8000, 16000)}, "music");
    music.Register(program.files);
    SoundProjectBuilder gui("gui");
    gui.Category("gui");
    gui.Event("gui/sfx/select", {gui.Sample("tone", audio::SOUND_FORMAT_PCM16, 2, 8000, 800)}, "gui");
    gui.Register(program.files);
    CSoundService sound;
    sound.Create();
    sound.LoadSoundBank("data/sound/gui.fev", 0);
    sound.LoadSoundBank("data/sound/music.fev", 0);
    ASSERT_NE(sound.PlayAndForget("music/music/menu"), nullptr);
    auto paused = [&sound](const char* name) {
        audio::EventCategory category;
        bool value = false;
        EXPECT_EQ(sound.GetEventSystem()->getCategory(name, &category), audio::OK) << name;
        sound.GetEventSystem()->getPaused(category, &value);
        return value;
    };

    win::SdlBackend backend;
    ASSERT_TRUE(backend.Init()) << SDL_GetError();
    win::InstallBackend(&backend);
    {
        RecordingServices services;
        services.vars["g_autopause_enabled"] = 1;
        SSystemServices wired = services.Record();
        wired.sound = &sound;
        CSystem system;
        system.SetServices(wired);
        g_System = &system;
        system.SetStartupState(CSystem::STARTUP_MAIN_MENU);
        win::WNDCLASSA wc;
        wc.lpfnWndProc = WindowProc;
        wc.lpszClassName = "Focus Class";
        ASSERT_NE(win::RegisterClassA(&wc), 0);
        win::HWND window = win::CreateWindowExA(0, "Focus Class", "Corvane", win::WS_OVERLAPPEDWINDOW, 0, 0, 640,
                                                480, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        win::ShowWindow(window, win::SW_SHOW);
        const uint32_t id = SDL_GetWindowID(static_cast<SDL_Window*>(window->native));
        // Pushes one window event and runs the message loop over the queue.
        auto deliver = [&](SDL_WindowEventID what) {
            SDL_Event event{};
            event.type = SDL_WINDOWEVENT;
            event.window.windowID = id;
            event.window.event = uint8_t(what);
            ASSERT_EQ(SDL_PushEvent(&event), 1);
            win::MSG msg;
            while (win::PeekMessageA(&msg, nullptr, 0, 0, win::PM_REMOVE))
            {
                win::TranslateMessage(&msg);
                win::DispatchMessageA(&msg);
            }
        };

        deliver(SDL_WINDOWEVENT_FOCUS_GAINED);
        ASSERT_TRUE(system.IsFocused());
        EXPECT_FALSE(paused("music"));
        EXPECT_FALSE(paused("gui"));
        deliver(SDL_WINDOWEVENT_FOCUS_LOST);
        EXPECT_FALSE(system.IsFocused());
        EXPECT_TRUE(paused("music")) << "focus lost at the main menu";
        EXPECT_TRUE(paused("gui"));
        EXPECT_TRUE(sound.IsEventPlaying("music/music/menu")) << "paused, not stopped";
        deliver(SDL_WINDOWEVENT_FOCUS_GAINED);
        EXPECT_FALSE(paused("music"));
        EXPECT_FALSE(paused("gui"));

        // Outside the main menu the focus leaves the sound alone.
        system.SetStartupState(CSystem::STARTUP_MAIN_MENU - 1);
        deliver(SDL_WINDOWEVENT_FOCUS_LOST);
        EXPECT_FALSE(paused("music"));
        win::DestroyWindow(window);
        g_System = nullptr;
    }
    win::InstallBackend(nullptr);
    sound.Destroy();
}
