// "sqrun benchmark_result AVERAGE MINIMUM MAXIMUM": reports a benchmark run's
// frame rates as the benchmark's end does, so the result page opens with
// them (default 60, 30 and 90).

local params = ::q_Common.Params
local rates = [60.0, 30.0, 90.0]
for (local i = 0; i < 3 && i < params.len(); ++i)
    rates[i] = params[i].tofloat()
print("benchmark_result: " + rates[0] + " " + rates[1] + " " + rates[2] + "\n")
::QMenu.BenchmarkCompleted(rates[0], rates[1], rates[2])
