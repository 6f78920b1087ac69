// Short notices over the view: Show (text key) plays the HUD's floating
// message box with the key's text for Length seconds; its fade-out is a
// track the script keys on the box's root (full until three quarters of its
// time, then down to nothing), so the box lights up as the file has it and
// goes as the level wants; it is not drawn while the game is paused. A new
// notice replaces one still showing. Half way through its fade-out the
// notice's alpha is read for the "notices" report line.

if (!("q_LevelNotices" in getroottable()))
{
q_LevelNotices <- {
    Length = 4.0
    Play = -1
    Time = 0.0
    Shown = 0
    Keys = 0
    // The root's alpha half way through the fade-out (-1: not read yet).
    AlphaInFade = -1.0
    Read = false

    Show = function(key)
    {
        Hide()
        local play = ::CAnimatix.Start("hud/floating_message", 10.0, true)
        local root = ::CAnimatixObject.GetById(play)
        if (play == -1 || ::CAnimatixObject.IsNull(root))
            return
        // A HUD message: not drawn while the game is paused (under the
        // pause menu and the other pages), as the ticker and briefings.
        ::CAnimatix.SetDrawInPause(play, false)
        local text = root.FindItem("text")
        if (!::CAnimatixObject.IsNull(text))
            text.SetText(::Debug.GetLocString(key))
        root.SetDeltaLength(Length)
        local alpha = root.GetAlphaCurve()
        alpha.Clear()
        foreach (key in [[0.0, 1.0], [0.75, 1.0], [1.0, 0.0]])
        {
            alpha.AddNode(key[0], key[1], false)
            Keys++
        }
        root.ForceStart()
        Play = play
        Time = 0.0
        Read = false
        Shown++
        Report()
    }

    Hide = function()
    {
        if (Play != -1)
            ::CAnimatix.Stop(Play)
        Play = -1
    }

    PostPhysics = function()
    {
        if (Play == -1)
            return
        Time += ::QPhysic.GetPhysicsDelta()
        if (!Read && Time >= Length * 0.875)
        {
            local root = ::CAnimatixObject.GetById(Play)
            AlphaInFade = ::CAnimatixObject.IsNull(root) ? -1.0 : root.GetAlpha()
            Read = true
            Report()
        }
        if (Time >= Length)
            Hide()
    }

    Report = function()
    {
        ::q_LevelReport.Set("notices", Shown + " shown, alpha keys " + Keys + ", alpha half way through the fade " +
                            (AlphaInFade < 0.0 ? "not read" : format("%.2f", AlphaInFade)))
    }

    Release = function()
    {
        Hide()
        Read = false
    }
}

local step = ("PostPhysics" in q_World) ? q_World.PostPhysics : null
q_World.PostPhysics <- function() : (step)
{
    if (step != null)
        step()
    ::q_LevelNotices.PostPhysics()
}
q_Level.OnRelease.append(function() { ::q_LevelNotices.Release() })
}

function MakeLevelNotices(level)
{
    q_LevelNotices.Release()
}
