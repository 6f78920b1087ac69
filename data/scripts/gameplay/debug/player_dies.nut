// "sqrun player_dies": ends the player's life in the running level as a
// fatal hit does: the death page opens.

if (::q_Level.Name == "")
    print("player_dies: no level runs\n")
else
    ::q_LevelMission.PlayerDied()
