// The sample creature's leg IK and bone constraints, as its creature script
// will set them up: the offset filter, the two-leg foot placement over the
// hips, knees and feet of its rig, and one rotation constraint that turns
// the left arm half way with the upper spine. Its planted feet hold their
// place in the world while its body walks or turns over them.
return {
    FilterParams = { Rate = 6.0, Limit = 0.3 },
    FootPlacement = {
        KneeAxisBS = { X = 1.0, Y = 0.0, Z = 0.0 },
        KneeAngleMin = 0.0,
        KneeAngleMax = 150.0,
        AnkleHeightPlanted = 0.0,
        AnkleHeightRaised = 0.25,
        AnkleHeightMin = -0.4,
        AnkleHeightMax = 0.6,
        RaycastDistanceUp = 0.6,
        RaycastDistanceDown = 0.8,
        UseFootLocking = true,
        GroundAscendingGain = 8.0,
        GroundDescendingGain = 8.0,
        PlantedGain = 1.0,
        RaisedGain = 0.5,
        ErrorWeight = 1.0,
        LegLeft = { BoneHip = "LeftHip", BoneKnee = "LeftKnee", BoneFoot = "LeftFoot" },
        LegRight = { BoneHip = "RightHip", BoneKnee = "RightKnee", BoneFoot = "RightFoot" }
    },
    Constraints = [
        { Target = "LeftArm", Type = 1, SourceBone1 = { Name = "Spine1", Weight = 0.5 } }
    ]
}
