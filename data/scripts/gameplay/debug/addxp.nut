// "sqrun addxp [AMOUNT]": the cheats page's ADD XP: adds experience points
// (1000 without an amount) and says the new total.

local amount = 1000
if (::q_Common.Params.len() > 0)
    amount = ::q_Common.Params[0].tointeger()
if (!("qm_Experience" in ::qm_User))
    ::qm_User.qm_Experience <- 0
::qm_User.qm_Experience += amount
print("addxp: experience " + ::qm_User.qm_Experience + "\n")
