// "sqrun getallupgrades": the cheats page's ALL WEAPONS: marks every
// weapon upgrade as owned and says so.

::qm_User.qm_AllUpgrades <- true
print("getallupgrades: every weapon upgrade owned\n")
