// The menu's page stack: the engine's game menu manager asks this object to
// push, pop and clear pages and to play the menu's show and hide
// animations; the object tells the engine, through QMenu, which page starts
// (Start), when a show animation has finished (ShowAnimReady, the manager
// builds the page then) and when a hide animation has finished
// (HideAnimReady, the manager pushes the page it was asked for meanwhile).
//
// The animations have no picture of their own yet: each one lasts until the
// next Tick (the manager ticks this object once a frame), so an answer is
// never given from inside the call that started it. Calls into QMenu may
// come straight back here (Start can ask a question, HideAnimReady can push
// the next page): nothing below holds an index or a copy of the stack
// across them.

q_menuManager <- {
    // { Page = name, Arg = integer } from the bottom up.
    qm_Stack = []
    // No page is shown (nothing between a show animation and the end of the
    // next hide animation).
    qm_AnimHidden = true
    // A menu animation runs (the manager refuses the in-game menu then).
    qm_Playing = false
    // The Tick count, and the count at which each animation started (-1:
    // none); an animation answers on a Tick after the one it started in.
    qm_Ticks = 0
    qm_ShowStartedAt = -1
    qm_HideStartedAt = -1
    // After a hide: start the page that is then on top (a pop uncovered it).
    qm_StartTopAfterHide = false
    // Functions the pages queue for the next frame (UpdateQueuedEvents).
    qm_Events = []
    // The first showing of the main menu is the start-up's.
    qm_InitAnimation = false
    // The stack paused the running level (a page stands over it).
    qm_PausedLevel = false

    // Pages that open over the one below it (questions, and the pages that
    // load or play a video): leaving them uncovers the page below, which
    // never hid.
    qm_Overlays = ["exit", "return_to_main", "restart_level", "resume_game", "credits_video", "play_video"]

    // The manager is built (and again after an application restart): an
    // empty stack and no animation.
    Init = function()
    {
        qm_Stack = []
        qm_AnimHidden = true
        qm_Playing = false
        qm_ShowStartedAt = -1
        qm_HideStartedAt = -1
        qm_StartTopAfterHide = false
        qm_Events = []
        qm_InitAnimation = false
        qm_PausedLevel = false
    }

    // A level stands under a page while the stack holds one: the game is
    // paused then (its HUD and ticker with it) and runs on when the last
    // page has gone.
    FollowPause = function()
    {
        local pause = qm_Stack.len() > 0 && ("q_World" in getroottable()) && ::q_World.GetArea() != null
        if (pause == qm_PausedLevel)
            return
        qm_PausedLevel = pause
        ::QSystem.SetPaused(pause)
    }

    // The scripts' start-up is done once this file has run.
    InitReady = function() { return true }

    // The interface's sounds and the menu theme belong to the world object's
    // SoundInit; the stack has none of its own to set up again.
    SoundInit = function() {}

    IsOverlay = function(page)
    {
        foreach (overlay in qm_Overlays)
            if (overlay == page)
                return true
        return false
    }

    // Appends the page and tells the engine it starts. A page the engine
    // refuses to start (a "resume_game" without a save that loads) leaves
    // the stack again.
    Push = function(page, arg)
    {
        // "start_level" asks for "new_game" with a level's number: the level
        // starts, and no page shows (the load clears the stack).
        if (page == "new_game" && arg != 0)
            return ::StartLevel(arg)
        if (page == "main" && Bottom() == "level_completed")
            LeaveEndedLevel()
        // The pause page's "Back to game" names a page the engine builds
        // nothing for: the pause page leaves as its Escape has it (one page
        // back), and the game runs on under no page. Asked for by no pause
        // page, it changes nothing.
        if (page == "back_to_game")
        {
            if (Top() != "ingame")
                return false
            Pop()
            return true
        }
        local entry = { Page = page, Arg = arg }
        qm_Stack.append(entry)
        FollowPause()
        if (::QMenu.Start(page, arg))
            return true
        local top = qm_Stack.len() - 1
        if (top >= 0 && qm_Stack[top] == entry)
            qm_Stack.remove(top)
        FollowPause()
        return false
    }

    // The main menu after a level's end (the statistics page's continue or
    // return): the level is over, so it goes with its pages, and the main
    // menu stands alone over its own background with its theme, as at the
    // start. The page shown now closes as it would.
    LeaveEndedLevel = function()
    {
        qm_Stack = []
        qm_StartTopAfterHide = false
        ::q_World.Release()
        FollowPause()
        ::CSoundEngine.PlayAndForget("music/music/menu", 0.0, 0.0, 0.0)
    }

    // One page back. An overlay only leaves; another page hides first (the
    // engine closes it and starts the hide animation), and the page it
    // uncovers starts once the hide has finished.
    Pop = function()
    {
        if (qm_Stack.len() == 0)
            return
        local left = qm_Stack.pop()
        FollowPause()
        if (IsOverlay(left.Page))
            return
        qm_StartTopAfterHide = qm_Stack.len() > 0
        ::QMenu.Reset(false)
    }

    // Page names; "" for an empty stack. The engine answers its own Top
    // and Size from qm_Stack as these do, and calls UpdateQueuedEvents only
    // while qm_Events holds a function: keep those two members arrays.
    Top = function() { return qm_Stack.len() > 0 ? qm_Stack[qm_Stack.len() - 1].Page : "" }
    Bottom = function() { return qm_Stack.len() > 0 ? qm_Stack[0].Page : "" }
    Size = function() { return qm_Stack.len() }
    // Every page name, bottom first (the program's report).
    Pages = function()
    {
        local pages = []
        foreach (entry in qm_Stack)
            pages.append(entry.Page)
        return pages
    }

    // Empties the stack (a load took over, a restart, the console). With
    // closePage a shown page closes too (at once when instant); without it
    // the page that is shown is the caller's concern. The console's
    // "Clear" passes nothing: the page closes, not at once.
    Clear = function(...)
    {
        local instant = vargc > 0 ? vargv[0] : false
        local closePage = vargc > 1 ? vargv[1] : true
        qm_Stack = []
        qm_StartTopAfterHide = false
        FollowPause()
        // A page still on its way in is never built.
        if (qm_ShowStartedAt >= 0)
        {
            qm_ShowStartedAt = -1
            qm_AnimHidden = true
            qm_Playing = false
        }
        if (closePage && !qm_AnimHidden)
            ::QMenu.Reset(instant)
    }

    QueueEvent = function(event) { qm_Events.append(event) }
    ClearQueuedEvents = function() { qm_Events = [] }
    // Runs the queued functions; those they queue wait for the next frame.
    UpdateQueuedEvents = function()
    {
        local due = qm_Events
        qm_Events = []
        foreach (event in due)
            event()
    }

    // No save is written from the menus' side.
    IsMenuSaveActive = function() { return false }

    IsAnimHidden = function() { return qm_AnimHidden }
    IsPlaying = function() { return qm_Playing }
    SetPlaying = function(playing) { qm_Playing = playing }

    StartInitAnimation = function() { qm_InitAnimation = true }

    // The page's show animation (withFrame: the page brings its own frame
    // animation); the page counts as shown from now on.
    StartShowAnim = function(page, withFrame)
    {
        qm_AnimHidden = false
        qm_Playing = true
        qm_ShowStartedAt = qm_Ticks
    }

    StartHideAnim = function(withFrame)
    {
        qm_Playing = true
        qm_HideStartedAt = qm_Ticks
    }

    // Once a frame: the animations that started before this Tick finish, the
    // hide first (a show may have been asked for while a hide ran).
    Tick = function()
    {
        ++qm_Ticks
        if (qm_HideStartedAt >= 0 && qm_HideStartedAt < qm_Ticks)
        {
            qm_HideStartedAt = -1
            qm_AnimHidden = true
            local startTop = qm_StartTopAfterHide
            qm_StartTopAfterHide = false
            ::QMenu.HideAnimReady()
            // Unless the engine pushed another page meanwhile, the page the
            // pop uncovered shows again.
            if (startTop && qm_Stack.len() > 0 && qm_AnimHidden && qm_ShowStartedAt < 0)
            {
                local top = qm_Stack[qm_Stack.len() - 1]
                ::QMenu.Start(top.Page, top.Arg)
            }
        }
        if (qm_ShowStartedAt >= 0 && qm_ShowStartedAt < qm_Ticks)
        {
            qm_ShowStartedAt = -1
            qm_Playing = false
            qm_InitAnimation = false
            ::QMenu.ShowAnimReady()
        }
        // The achievements page's arrows play while that page shows (when
        // the game's scripts loaded them beside the stack).
        if ("q_AchievementArrows" in getroottable())
            ::q_AchievementArrows.Follow(Top() == "achievements" && !qm_AnimHidden && qm_ShowStartedAt < 0 &&
                                         qm_HideStartedAt < 0)
    }

    // The movies page's choice plays on the menu's video instance: input
    // blocked, with the movie sound, no caption and no skip hold.
    PlayMenuVideo = function(video)
    {
        ::QMenu.PlayVideo(video, 0.0, false, false, true, false, -1, true, 0, 0.0)
    }

    // The achievements page's browsing: "#" "activate" makes the first of
    // the user's achievements current, a press of either arrow the one
    // before or after it (around the list).
    qm_Achievement = 0
    AnimatixEvent = function(object, event)
    {
        local list = ::qm_User.qm_AchievementList
        if (list.len() == 0)
            return
        if (object == "#" && event == "activate")
            qm_Achievement = 0
        else if (event != "mouse_down")
            return
        else if (object == "button_left")
            qm_Achievement = (qm_Achievement + list.len() - 1) % list.len()
        else if (object == "button_right")
            qm_Achievement = (qm_Achievement + 1) % list.len()
        else
            return
        // Shown a moment later: the page fades its texts out on "activate"
        // right after this call.
        local achievement = list[qm_Achievement]
        ::QMenu.SetCurrentAchievement(achievement.qm_Id in ::qm_Profile.qm_Achievements, achievement, 0.1)
    }
}
