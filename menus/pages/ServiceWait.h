#pragma once

// CServiceWait: a page's wait for the user service (its profile data, a
// leaderboard). While the service stays busy the page polls it and shows a
// box that says so; the box has a Cancel button that Escape and pad back
// press too, so the player can always leave, and the wait gives up on its
// own after kGiveUpSeconds, so a service that never answers cannot hold the
// page. The box answers the page's dialog observer with kDialogId when the
// player cancels; closing it from here answers nothing. Main thread only.

#include "core/Ptr.h"
#include "core/UniString.h"

#include <cstdint>

class CUIDialogObserver;
class CUIDialogQuestion;
class CUIWindow;

class CServiceWait
{
public:
    // Seconds a service may stay busy before the page stops waiting.
    static constexpr float kGiveUpSeconds = 20.0f;
    // The box's dialog id, as the page's observer hears it.
    static constexpr int32_t kDialogId = 150;

    enum class EPoll
    {
        // Keep polling: the box is shown.
        Wait,
        // The service took too long: the box is closed, the wait over.
        GiveUp,
    };

    CServiceWait() = default;
    CServiceWait(const CServiceWait&) = delete;
    CServiceWait& operator=(const CServiceWait&) = delete;

    // The page starts waiting at now (the application's real clock,
    // seconds); a wait under way starts again.
    void Begin(float now);
    // One poll of a wait under way found the service still busy at now.
    // text: the box's message, cancel: its button's caption, observer:
    // hears the Cancel.
    EPoll Busy(CUIWindow& page, CUIDialogObserver* observer, const UniString& text, const UniString& cancel,
               float now);
    // The wait is over (the service answered or the player cancelled): the
    // box closes (deferred) without answering. A poll still queued then
    // finds no wait under way and is to be dropped.
    void End();
    // The page's pre-destroy: the box forgets its owner and observer and
    // closes at once.
    void Close();
    bool IsWaiting() const { return m_start >= 0.0f; }
    const Ptr<CUIDialogQuestion>& GetMessage() const { return m_message; }

private:
    float m_start = -1.0f;
    Ptr<CUIDialogQuestion> m_message;
};
