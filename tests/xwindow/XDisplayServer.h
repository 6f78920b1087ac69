#pragma once
// A private X display for a test: Xvfb on a free display number (it picks
// one itself and says which through -displayfd, so parallel runs never
// collide) and the openbox window manager on it, as a desktop has. Both
// processes belong to the object and end with it.

#include <string>
#include <sys/types.h>

class CXDisplayServer
{
public:
    CXDisplayServer() = default;
    ~CXDisplayServer();
    CXDisplayServer(const CXDisplayServer&) = delete;
    CXDisplayServer& operator=(const CXDisplayServer&) = delete;

    // Starts the server with one screen of width x height and the window
    // manager with home as its HOME. False, with Error() saying why, when
    // either cannot start or the manager does not take the screen within
    // the time given.
    bool Start(int width, int height, const std::string& home, int timeoutSeconds);

    // ":N" once started.
    const std::string& Display() const { return m_display; }
    const std::string& Error() const { return m_error; }

private:
    bool StartServer(int width, int height, int timeoutSeconds);
    bool StartWindowManager(const std::string& home, int timeoutSeconds);
    static void Stop(pid_t& pid);

    pid_t m_server = -1;
    pid_t m_windowManager = -1;
    std::string m_display;
    std::string m_error;
};
