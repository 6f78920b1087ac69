// Timed global events: q_World.AddGlobalEvent(delay, event) calls the
// function event once, delay seconds of game time later (q_World.Update
// counts the time down, so a paused game waits). The console's
// "AddGlobalEvent" command queues its compiled text here too.

q_GlobalEvents <- {
    // { Left = seconds still to wait, Event = function }, in queueing order.
    Pending = [],

    Add = function(delay, event)
    {
        Pending.append({ Left = delay, Event = event })
    }

    // Counts down, then calls the events that fell due, in queueing order.
    // Events they queue wait for a later frame.
    Update = function(deltaTime)
    {
        if (Pending.len() == 0)
            return
        local due = []
        local kept = []
        foreach (entry in Pending)
        {
            entry.Left -= deltaTime
            if (entry.Left <= 0.0)
                due.append(entry.Event)
            else
                kept.append(entry)
        }
        Pending = kept
        foreach (event in due)
            event()
    }
}
