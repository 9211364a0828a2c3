#!/usr/bin/env bash
# log_sink's verdicts: datagram_probe sends one datagram of each kind, and each must get the
# line that says what 5.1's logd and logcat would make of it. Needs no root.
#
#   log_sink_test.sh LOG_SINK DATAGRAM_PROBE
set -u
sink=$1 probe=$2
. "$(dirname "$0")/harness.sh"

# One row a datagram, in the order the probe sends them: what it is, and the line it must
# get (a glob: pids and the datagram's own bytes vary).
verdicts=(
  'well formed|D/Velmo_Sensor_Cali: a line\\n'
  "stamped before the previous one arrived|malformed (time *, before the previous datagram's arrival *): *"
  "header only|malformed (11 bytes: no payload after the header): *"
  "radio log|malformed (log id 1, not main): *"
  "info priority|malformed (priority 4, not debug): *"
  "no NUL after the tag|malformed (no NUL after the tag): *"
  "no NUL after the text|malformed (no NUL after the text): *"
  "bytes after the text|malformed (4 bytes after the text's NUL): *"
  "payload longer than logd reads|malformed (payload of 4096 bytes: logd cuts it): *"
  "another thread id|malformed (thread id *, not the pid): *"
  "an hour old|malformed (time *, not the run's): *"
  "another process|malformed (from pid *, not the command's *): *"
)

"$sink" "$work/logdw" "$work/log" "$probe" "$work/logdw"
check "the probe sent every datagram" '[ $? = 0 ]'
mapfile -t lines <"$work/log"
check "one line a datagram (${#lines[@]} of ${#verdicts[@]})" '[ ${#lines[@]} = ${#verdicts[@]} ]'
for i in "${!verdicts[@]}"; do
  name=${verdicts[$i]%%|*} pattern=${verdicts[$i]#*|}
  # shellcheck disable=SC2053 # the pattern is a glob on purpose
  check "$name" '[[ ${lines[$i]:-} == $pattern ]] || { echo "    got: ${lines[$i]:-}" | cut -c1-160; false; }'
done

# The kernel logger's device as a plain file: entries one after another, each judged until
# the first that is not whole.
# kernel_log NAME BYTES PATTERN...: the lines the sink makes of BYTES, one pattern each.
kernel_log() {
  local name=$1 bytes=$2
  shift 2
  "$sink" --mode kernel-log "$work/main" "$work/klog" bash -c 'printf "%b" "$1" >"$2"' writer "$bytes" "$work/main"
  mapfile -t lines <"$work/klog"
  local want=$# i=0 pattern
  check "kernel log, $name (${#lines[@]} of $want lines)" '[ ${#lines[@]} = $want ]'
  for pattern; do
    # shellcheck disable=SC2053 # the pattern is a glob on purpose
    check "kernel log, $name: entry $((i + 1))" '[[ ${lines[$i]:-} == $pattern ]] || { echo "    got: ${lines[$i]:-}"; false; }'
    i=$((i + 1))
  done
}
kernel_log "a whole entry, then one of info priority" '\003Velmo_Sensor_Cali\000a line\n\000\004T\000x\000' \
  'D/Velmo_Sensor_Cali: a line\\n' 'malformed (priority 4, not debug): *'
kernel_log "an entry without its final NUL" '\003Velmo_Sensor_Cali\000cut' 'malformed (no NUL after the text): *'

# Modes it cannot judge, refused before anything runs (125), the command never started.
refused=(
  '--mode stalled --mode slow 2'
  '--send-slack 50'
  '--mode kernel-log --send-slack 50'
  '--mode slow 0'
  '--mode slow'
  '--mode quick'
)
for options in "${refused[@]}"; do
  rm -f "$work/ran"
  # shellcheck disable=SC2086 # the options are split on purpose
  "$sink" $options "$work/sock" "$work/out" touch "$work/ran" 2>/dev/null
  status=$?
  check "refused: $options" '[ $status = 125 ] && [ ! -e "$work/ran" ]'
done
harness_end
