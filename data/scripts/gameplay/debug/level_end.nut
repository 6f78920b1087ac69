// "sqrun level_end": ends the running level as reaching its end does:
// the statistics page opens.

if (::q_Level.Name == "")
    print("level_end: no level runs\n")
else
    ::q_LevelMission.End()
