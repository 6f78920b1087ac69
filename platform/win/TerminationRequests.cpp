#include "platform/win/TerminationRequests.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <csignal>

namespace win
{
namespace
{

// Requests received, and whether the pump took the first: written by the
// handler and the pump, so lock-free atomics only.
std::atomic<int> s_requests{0};
std::atomic<bool> s_taken{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler may only touch lock-free atomics");

void OnTerminationSignal(int signal)
{
    if (s_requests.fetch_add(1) == 0)
        return;
    // Asked again while the first request is still under way: end now.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

void InstallTerminationHandlers()
{
    static const bool installed = [] {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        struct sigaction action = {};
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int signal : {SIGTERM, SIGINT})
            sigaction(signal, &action, nullptr);
        return true;
    }();
    (void)installed;
}

bool TakeTerminationRequest()
{
    return s_requests.load() != 0 && !s_taken.exchange(true);
}

} // namespace win
