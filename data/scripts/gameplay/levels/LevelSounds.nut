// The level's sounds and audio volumes from its description, made through
// the sound natives once the level runs (parts of LevelParts.nut: the banks
// load with the level, the sounds start at its first tick, when the front
// end's load and its sound state are over, since a sound started in that
// state stays silent):
//
// - "Sounds" = [{ Event, Bank, Position = [x, y, z], Occludable = weight
//   (optional) }]: each plays on an entity of its own at the position,
//   which the sound owns from then on.
// - "AudioVolumes" = [{ Height, Points = [[x, y, z, edge value], ...],
//   Sounds = [{ Event, Bank }], Reverb = { Preset, Room, RestoreOnExit }
//   (optional) }]: each becomes an audio volume that owns its sounds.
//
// Bad entries are printed and skipped. The level's sounds belong to the
// level: the next MakeLevelSounds and the level's unload drop them, and
// the world's SoundInit (a restart of the sound engine) plays them again.
// LevelParts.nut runs this file for every level: the table is made once,
// so the next level still finds the sounds of the one before.

if (!("q_LevelSounds" in getroottable()))
q_LevelSounds <- {
    // The placed sounds (CSoundInstance), the audio volumes (CAudioVolume)
    // and the banks they were loaded from.
    Sounds = []
    Volumes = []
    Banks = []

    // n numbers of the value, or null.
    Numbers = function(value, n)
    {
        if (typeof value != "array" || value.len() != n)
            return null
        foreach (v in value)
            if (typeof v != "float" && typeof v != "integer")
                return null
        return value
    }
    IsText = function(table, key)
    {
        return key in table && typeof table[key] == "string"
    }
    Bad = function(what, index, needs)
    {
        print("Level " + what + " " + index + ": it needs " + needs + "\n")
    }
    LoadBank = function(bank)
    {
        ::CSoundEngine.LoadSoundBank(bank, false)
        foreach (known in Banks)
            if (known == bank)
                return
        Banks.append(bank)
    }

    MakeSounds = function(sounds)
    {
        foreach (index, sound in sounds)
        {
            local position = (typeof sound == "table" && "Position" in sound) ? Numbers(sound.Position, 3) : null
            if (position == null || !IsText(sound, "Event") || !IsText(sound, "Bank"))
            {
                Bad("sound", index, "Event, Bank and a Position of three numbers")
                continue
            }
            LoadBank(sound.Bank)
            local instance = ::CSoundInstance.Init(sound.Event, position[0], position[1], position[2])
            if (::CSoundInstance.IsNull(instance))
            {
                print("Level sound " + sound.Event + " of " + sound.Bank + " does not play\n")
                continue
            }
            // The sound's own entity, which the sound follows and owns.
            local entity = ::CEntity.CreateDummy()
            entity.SetPosition(position[0], position[1], position[2])
            ::CSoundInstance.SetEntity(instance, entity.GetId())
            if ("Occludable" in sound)
                instance.SetOccludable(sound.Occludable.tofloat())
            ::CSoundInstance.PlayAtPos(instance, 0.0, false)
            Sounds.append(instance)
        }
    }

    MakeVolumes = function(volumes)
    {
        foreach (index, entry in volumes)
        {
            if (typeof entry != "table" || !("Points" in entry) || typeof entry.Points != "array" ||
                !("Sounds" in entry) || typeof entry.Sounds != "array")
            {
                Bad("audio volume", index, "Height, Points and Sounds")
                continue
            }
            local volume = ::CAudioVolume.Create(("Height" in entry) ? entry.Height.tofloat() : 0.0)
            foreach (p, point in entry.Points)
            {
                local values = Numbers(point, 4)
                if (values == null)
                    print("Level audio volume " + index + ": point " + p + " needs x, y, z and an edge value\n")
                else
                    volume.AddPoint(values[0], values[1], values[2], values[3])
            }
            foreach (sound in entry.Sounds)
            {
                if (typeof sound != "table" || !IsText(sound, "Event") || !IsText(sound, "Bank"))
                    continue
                LoadBank(sound.Bank)
                local instance = ::CSoundInstance.Init(sound.Event, 0.0, 0.0, 0.0)
                if (!::CSoundInstance.IsNull(instance))
                    volume.AddSound(instance)
            }
            if ("Reverb" in entry && typeof entry.Reverb == "table")
            {
                local reverb = entry.Reverb
                volume.SetReverb(IsText(reverb, "Preset") ? reverb.Preset : "", ("Room" in reverb) ? reverb.Room : 0,
                                 ("RestoreOnExit" in reverb) && reverb.RestoreOnExit)
            }
            Volumes.append(volume)
        }
    }

    // Drops the level's sounds (their entities go with them) and volumes.
    DropSounds = function()
    {
        foreach (instance in Sounds)
            ::CSoundInstance.Delete(instance)
        foreach (volume in Volumes)
            ::CAudioVolume.Destroy(volume)
        Sounds = []
        Volumes = []
    }
    // ... and forgets its banks.
    Clear = function()
    {
        DropSounds()
        Banks = []
    }

    // The banks of the entries that name one.
    LoadBanks = function(entries)
    {
        foreach (entry in entries)
            if (typeof entry == "table" && IsText(entry, "Bank"))
                LoadBank(entry.Bank)
    }

    // A new sound engine: the banks again, the sounds played again.
    Restart = function()
    {
        foreach (bank in Banks)
            ::CSoundEngine.LoadSoundBank(bank, false)
        foreach (instance in Sounds)
            ::CSoundInstance.PlayAtPos(instance, 0.0, false)
        foreach (volume in Volumes)
            volume.Restart()
    }
}

// During the load: the level before's sounds go and the banks of this
// level's sounds load (so the level's other scripts find its events).
function LoadLevelSoundBanks(level)
{
    q_LevelSounds.Clear()
    if ("Sounds" in level && typeof level.Sounds == "array")
        q_LevelSounds.LoadBanks(level.Sounds)
    if ("AudioVolumes" in level && typeof level.AudioVolumes == "array")
        foreach (volume in level.AudioVolumes)
            if (typeof volume == "table" && "Sounds" in volume && typeof volume.Sounds == "array")
                q_LevelSounds.LoadBanks(volume.Sounds)
}

// Once the level runs: its sounds play and its audio volumes stand.
function MakeLevelSounds(level)
{
    q_LevelSounds.DropSounds()
    if ("Sounds" in level && typeof level.Sounds == "array")
        q_LevelSounds.MakeSounds(level.Sounds)
    if ("AudioVolumes" in level && typeof level.AudioVolumes == "array")
        q_LevelSounds.MakeVolumes(level.AudioVolumes)
}
