// The benchmark run ("corv -benchmark" loads "level2benchmark"): once the
// level stands, the active camera flies a fixed closed route over the level
// for a fixed time, the frame rates are measured from the engine's real
// frame steps, and the program writes "benchmark_results.txt" and quits.
// Outside benchmark mode nothing of this runs.

q_Benchmark <- {
    // Seconds of real time the flight lasts; the route is flown once.
    Duration = 6.0,
    // The route: x, y, z of each node (a loop around the sample level). It
    // sets out from the north-west toward the landing, so its first second
    // looks at the lift while it makes its trips.
    Route = [[4.0, 18.0, 5.0], [2.0, 10.0, 6.0], [4.0, 2.0, 5.0], [30.0, 2.0, 5.0], [34.0, 10.0, 6.0],
             [30.0, 18.0, 5.0]],
    Curve = -1,
    Running = false,
    Time = 0.0,
    Frames = 0,
    MinFps = 0.0,
    MaxFps = 0.0,

    // q_Level.AfterLoad: starts the flight in benchmark mode.
    Start = function(description)
    {
        if (!::QSystem.IsBenchmarkMode() || Running)
            return
        if (Curve >= 0)
            ::CCurvesManager.DeleteCurve(Curve)
        Curve = ::CCurvesManager.CreateCurve3D(-1)
        foreach (node in Route)
            ::CCurvesManager.AddNode3D(Curve, node[0], node[1], node[2], -1.0)
        ::CCurvesManager.MakeCurve3DSmooth(Curve, 0.5, true)
        Time = 0.0
        Frames = 0
        MinFps = 0.0
        MaxFps = 0.0
        Running = true
        print("benchmark: flight of " + Duration + " s started\n")
    }

    // Once a frame (the world object's Update).
    Update = function(delta)
    {
        if (!Running)
            return
        local step = ::QTimer.GetEngineDelta()
        if (step > 0.0)
        {
            local fps = 1.0 / step
            MinFps = Frames == 0 ? fps : (fps < MinFps ? fps : MinFps)
            MaxFps = Frames == 0 ? fps : (fps > MaxFps ? fps : MaxFps)
            Time += step
            Frames += 1
        }
        local t = Time / Duration
        local camera = ::CEntity.GetCamera()
        if (!::CEntity.IsNull(camera))
        {
            local point = ::CCurvesManager.GetValue3D(Curve, t)
            local turn = ::CCurvesManager.GetTangentOrientation(Curve, t, 0.0, 0.0, 1.0)
            ::CEntity.SetPositionAndOrientation(camera.GetId(), point.X, point.Y, point.Z, turn.W, turn.X, turn.Y,
                                                turn.Z)
        }
        if (Time >= Duration)
            Finish()
    }

    Finish = function()
    {
        Running = false
        local average = Time > 0.0 ? Frames / Time : 0.0
        print("benchmark: " + Frames + " frames in " + Time + " s\n")
        ::CCurvesManager.DeleteCurve(Curve)
        Curve = -1
        ::QSystem.ShutdownBenchmarkMode(average, MinFps, MaxFps)
    }
}

q_Level.AfterLoad.append(function(description) { ::q_Benchmark.Start(description) })
