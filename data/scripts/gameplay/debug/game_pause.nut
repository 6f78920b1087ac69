// "sqrun game_pause [on]": pauses the game as a script does
// (QSystem.SetPaused), or resumes it with "0", then prints what the game and
// its sound say: "game_pause: game paused true, sound paused true, pause
// ducking true". Without a parameter it pauses.

local on = true
if (::q_Common.Params.len() > 0)
    on = ::q_Common.Params[0] != "0"
::QSystem.SetPaused(on)
print("game_pause: game paused " + ::QSystem.IsPaused() + ", sound paused " + ::CSoundEngine.GetPaused() +
      ", pause ducking " + ::CSoundEngine.IsPlayingSoundByName("global/category_ducking/gamepaused") + "\n")
