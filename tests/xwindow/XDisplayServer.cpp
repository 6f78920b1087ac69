/*
 * Starts two child processes in a fixed order: the X server first, whose display number comes back
 * through a pipe, then the window manager, which gets that number in its environment. Both starts
 * wait by polling until a deadline, and they also give up early when the child has ended. Each
 * failure leaves its reason in m_error, and the process ids stay in the object until Stop resets
 * them to -1.
 */
#include "XDisplayServer.h"

#include "ChildProcess.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace
{

bool Exited(pid_t pid)
{
    int status = 0;
    return ChildEnded(pid, status);
}

// The manager has taken the screen once it names its check window on the
// root window (the freedesktop rule every current manager follows).
bool ManagerRuns(Display* display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Success alone is not enough: Xlib also returns it for a property that does not exist, with
    // type None and no items.
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data) == Success &&
                       type == XA_WINDOW && count == 1;
    if (data != nullptr)
        XFree(data);
    return found;
}

} // namespace

CXDisplayServer::~CXDisplayServer()
{
    // The manager is a client of the server, so it goes first.
    Stop(m_windowManager);
    Stop(m_server);
}

void CXDisplayServer::Stop(pid_t& pid)
{
    StopChild(pid);
    pid = -1;
}

bool CXDisplayServer::Start(int width, int height, const std::string& home, int timeoutSeconds)
{
    // The order matters, since the manager needs the m_display that StartServer sets. Each step
    // has its own deadline, so the whole call can take about twice timeoutSeconds.
    return StartServer(width, height, timeoutSeconds) && StartWindowManager(home, timeoutSeconds);
}

bool CXDisplayServer::StartServer(int width, int height, int timeoutSeconds)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
    {
        m_error = std::string("no pipe for the X server's display number: ") + std::strerror(errno);
        return false;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // The server's and the manager's chatter stays out of the test's
    // output; their failures show as the test's error instead.
    m_server = StartChild({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", screen, "-nolisten",
                           "tcp", "-noreset"},
                          {}, "", pipeFds[1]);
    // With this copy of the write end still open, read would never report the end of the pipe
    // after the server had gone.
    close(pipeFds[1]);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    // The number can arrive in pieces, so only the newline ends it. The 200 ms poll lets the loop
    // look at the deadline and the server in between.
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
    {
        pollfd wait{pipeFds[0], POLLIN, 0};
        if (poll(&wait, 1, 200) <= 0)
        {
            if (m_server > 0 && Exited(m_server))
            {
                m_server = -1;
                break;
            }
            continue;
        }
        char buffer[32];
        const ssize_t n = read(pipeFds[0], buffer, sizeof(buffer));
        if (n <= 0)
            break;
        number.append(buffer, size_t(n));
    }
    close(pipeFds[0]);
    // Digits without a newline may be only part of the number, so they count as a failure too.
    if (number.find('\n') == std::string::npos || m_server <= 0)
    {
        m_error = "no X server could start (Xvfb, installed by scripts/setup, did not give a display within " +
                  std::to_string(timeoutSeconds) + " s)";
        Stop(m_server);
        return false;
    }
    // "7\n" becomes ":7".
    m_display = ":" + number.substr(0, number.find('\n'));
    return true;
}

bool CXDisplayServer::StartWindowManager(const std::string& home, int timeoutSeconds)
{
    m_windowManager = StartChild({"openbox", "--sm-disable"},
                                 {"DISPLAY=" + m_display, "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config"}, "");
    ::Display* display = XOpenDisplay(m_display.c_str());
    if (display == nullptr)
    {
        m_error = "the X server on " + m_display + " takes no connection";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool runs = false;
    // The check comes before the deadline, so the property is read at least once even with a
    // timeout of 0.
    while (!(runs = ManagerRuns(display)) && std::chrono::steady_clock::now() < deadline)
    {
        if (Exited(m_windowManager))
        {
            m_windowManager = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // This connection served only the wait. On failure the server keeps running until the object
    // is destroyed.
    XCloseDisplay(display);
    if (!runs)
        m_error = "the window manager (openbox, installed by scripts/setup) did not take the screen " + m_display;
    return runs;
}
