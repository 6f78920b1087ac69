#pragma once
// The operating system's requests to end the program (SIGTERM from a
// shutdown, `kill` or `timeout`; SIGINT from Ctrl+C in a terminal), turned
// into the end of the session: the back-end's message pump posts
// WM_ENDSESSION (wParam TRUE) as a thread message, and the application
// quits without asking, as it does when the session ends. Any further
// request ends the process at once (a program stuck outside its message
// pump, or slow to end, can still be stopped).
//
// SDL would otherwise turn these signals into its quit event, which the
// program treats as a close request and may answer with the exit question,
// so that a running level could not be ended from outside.

namespace win
{

// Installs the handlers and tells SDL to install none. Idempotent; call it
// before SDL starts any subsystem that brings its event queue.
void InstallTerminationHandlers();

// True once: at the first call after the first request arrived.
bool TakeTerminationRequest();

} // namespace win
