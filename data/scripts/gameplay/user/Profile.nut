// The player's profile: statistics and achievements, kept between runs in
// the profile's "profile.bin". The engine hands the saved value to Load when
// a profile is activated (CreateProfile for a new one), asks Save for the
// value to keep, and reads the statistics below for the profile page and a
// user service. The saved value is a plain table of numbers, strings and
// arrays: the engine reads it back as data, never as code.

qm_Profile <- {
    qm_Name = ""
    qm_ProfileTime = 0.0
    qm_ProfileDeaths = 0
    qm_ProfileSecretsCnt = 0
    qm_ProfileKills = 0
    qm_ProfileKillsByEnv = 0
    qm_ProfileDestructions = 0
    qm_ProfileDamageApplied = 0.0
    qm_ProfileDamageReceived = 0.0
    // Achievement name -> highest tier reached (0 for an untiered one).
    qm_Achievements = {}
    qm_SurvivalPoints = [0, 0, 0, 0]
    // Points per level of q_levels.
    qm_LevelPoints = []

    // The members Save keeps, in this order.
    kSaved = ["qm_Name", "qm_ProfileTime", "qm_ProfileDeaths", "qm_ProfileSecretsCnt", "qm_ProfileKills",
              "qm_ProfileKillsByEnv", "qm_ProfileDestructions", "qm_ProfileDamageApplied",
              "qm_ProfileDamageReceived", "qm_Achievements", "qm_SurvivalPoints", "qm_LevelPoints", "qm_Videos"]

    Reset = function()
    {
        qm_ProfileTime = 0.0
        qm_ProfileDeaths = 0
        qm_ProfileSecretsCnt = 0
        qm_ProfileKills = 0
        qm_ProfileKillsByEnv = 0
        qm_ProfileDestructions = 0
        qm_ProfileDamageApplied = 0.0
        qm_ProfileDamageReceived = 0.0
        qm_Achievements = {}
        qm_SurvivalPoints = [0, 0, 0, 0]
        qm_Videos = []
        ClearLevelPoints()
    }
    // A new profile of that name starts from nothing.
    CreateProfile = function(name)
    {
        Reset()
        qm_Name = name
    }
    // The saved value back: true when it is a profile's table. Members of
    // the wrong kind keep their fresh values.
    Load = function(data)
    {
        if (typeof data != "table")
            return false
        Reset()
        foreach (name in kSaved)
        {
            if (!(name in data) || typeof data[name] != typeof this[name])
            {
                // Saved floats written without a point read as integers.
                if (name in data && typeof this[name] == "float" && typeof data[name] == "integer")
                    this[name] = data[name].tofloat()
                continue
            }
            this[name] = data[name]
        }
        while (qm_LevelPoints.len() < ::q_levels.len())
            qm_LevelPoints.append(0)
        return true
    }
    // The value to keep: a fresh table of the saved members, also written
    // as the profile save's data when the engine saves the profile.
    Save = function()
    {
        local data = {}
        foreach (name in kSaved)
            data[name] <- this[name]
        if (::QSaveGameSystem.CreateProfileWriter())
        {
            ::QSaveGameSystem.WriteBinaryMarker()
            ::QSaveGameSystem.WriteObject(data)
        }
        return data
    }

    AchievementsUnlocked = function() { return qm_Achievements.len() }
    AchievementsPoints = function()
    {
        local points = 0
        foreach (name, tier in qm_Achievements)
            points += 10 * (tier + 1)
        return points
    }
    CheckAchievements = function()
    {
        if (qm_ProfileKills >= 100)
            ::qm_User.AddAchievement("hunter", 0)
        if (qm_ProfileSecretsCnt >= 10)
            ::qm_User.AddAchievement("explorer", 0)
    }
    GetSurvivalPoints = function(i) { return qm_SurvivalPoints[i] }
    SetSurvivalPoints = function(i, value) { qm_SurvivalPoints[i] = value }
    LevelPoints = function(i) { return i < qm_LevelPoints.len() ? qm_LevelPoints[i] : 0 }
    SetLevelPoints = function(i, value)
    {
        while (qm_LevelPoints.len() <= i)
            qm_LevelPoints.append(0)
        qm_LevelPoints[i] = value
    }
    ClearLevelPoints = function()
    {
        qm_LevelPoints = []
        foreach (level in ::q_levels)
            qm_LevelPoints.append(0)
    }
    // The videos the profile has unlocked (names under the language folder
    // of the videos); the movies page lists them.
    qm_Videos = []
    SetVideo = function(name)
    {
        foreach (video in qm_Videos)
            if (video == name)
                return
        qm_Videos.append(name)
    }
    GetVideos = function() { return qm_Videos }
    // The most there is to reach, for the profile page.
    AchievementsMax = function() { return 2 }
    SecretsMax = function() { return 10 }
    AchievementsPointsMax = function() { return 20 }
    TotalPoints = function()
    {
        local total = 0
        foreach (points in qm_SurvivalPoints)
            total += points
        foreach (points in qm_LevelPoints)
            total += points
        return total
    }
}

// The user object's side: achievements are added, cleared and checked
// through it.
::qm_User.qm_Profile <- ::qm_Profile
// Adds an achievement, or raises its tier.
::qm_User.AddAchievement <- function(name, tier)
{
    local achievements = ::qm_Profile.qm_Achievements
    if (!(name in achievements) || achievements[name] < tier)
        achievements[name] <- tier
}
::qm_User.ClearAchievements <- function(all) { ::qm_Profile.qm_Achievements = {} }
::qm_User.CheckAchievements <- function() { ::qm_Profile.CheckAchievements() }

// The achievements the achievements page browses, in order, with what the
// page shows of each: progress towards it while locked, and its details
// only when it says so or is unlocked.
::qm_User.qm_AchievementList <- [
    { qm_Id = "hunter", qm_Name = "ach_hunter", qm_Description = "ach_hunter_text", qm_ShowUnlockedDetails = true,
      GetProgressDetails = function() { return [::qm_Profile.qm_ProfileKills, 100] } },
    { qm_Id = "explorer", qm_Name = "ach_explorer", qm_Description = "ach_explorer_text",
      qm_ShowUnlockedDetails = false,
      GetProgressDetails = function() { return [::qm_Profile.qm_ProfileSecretsCnt, 10] } },
]
::qm_User.GetAchievementPoints <- function(id) { return 10 }
::qm_User.GetAchievementTier <- function(id) { return "" }
