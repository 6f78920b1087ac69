// "sqrun imbad": the cheats page's IMMORTALITY: switches the player's
// immortality on or off and says which.

::qm_User.qm_Immortal <- !("qm_Immortal" in ::qm_User && ::qm_User.qm_Immortal)
print("imbad: immortality " + (::qm_User.qm_Immortal ? "on" : "off") + "\n")
