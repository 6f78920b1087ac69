# Sourced by scripts/test and scripts/sanitize: times the phases of a run and,
# when the shell exits, pass or fail, prints each phase's wall and processor
# time and the total wall time, then exits with the run's status.
#   start_phases TITLE FIRST   at the start (installs the exit trap)
#   end_phase NEXT             when the current phase ends and NEXT begins

# Processor time (user + system, in seconds) of the children this shell has
# waited for, with everything they waited for in turn.
child_cpu() {
  local stat
  read -r -a stat </proc/$$/stat
  echo $(((stat[15] + stat[16]) / $(getconf CLK_TCK)))
}
clock() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }
end_phase() {
  local cpu
  cpu=$(child_cpu)
  summary+=("  $phase: wall $(clock $((SECONDS - phase_start))), processor $(clock $((cpu - phase_cpu_start)))")
  phase=$1 phase_start=$SECONDS phase_cpu_start=$cpu
}
report_phases() {
  local status=$?
  [ -n "$phase" ] && end_phase ""
  echo "$phases_title:"
  printf '%s\n' "${summary[@]}"
  echo "  total: wall $(clock $((SECONDS - phases_started)))"
  exit "$status"
}
start_phases() {
  phases_title=$1 phase=$2
  phases_started=$SECONDS phase_start=$SECONDS phase_cpu_start=$(child_cpu) summary=()
  trap report_phases EXIT
}
