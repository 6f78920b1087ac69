// "sqrun camera_probe X Y Z YAW PITCH": holds the camera at (X, Y, Z),
// looking YAW degrees clockwise from north and PITCH degrees down, instead
// of at the player's eyes, so a picture frames what a test or a developer
// wants to see; "sqrun camera_probe" alone gives the camera back to the
// player. Prints "camera_probe: held at X, Y, Z" or "camera_probe: released".

local params = ::q_Common.Params
if (params.len() == 0)
{
    ::q_LevelPlayer.HeldCamera = null
    print("camera_probe: released\n")
    return
}
if (params.len() < 5)
{
    print("camera_probe: give a position, a yaw and a pitch, or nothing\n")
    return
}
local pose = []
foreach (value in params)
    pose.append(value.tofloat())
::q_LevelPlayer.HeldCamera = { Position = [pose[0], pose[1], pose[2]], Yaw = pose[3] * PI / 180.0,
                                Pitch = pose[4] * PI / 180.0 }
::q_LevelPlayer.PlaceCamera()
print("camera_probe: held at " + pose[0] + ", " + pose[1] + ", " + pose[2] + "\n")
