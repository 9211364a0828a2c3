#!/usr/bin/env bash
# The real binary under valgrind's memcheck on the sample device, with logd there, with logd
# gone for good in the first transfer, with no log at all, and with a property service that
# takes the record or whose backlog is full: no memory error, and no descriptor open at exit
# beyond the three standard ones (a failed connect's socket would be). (valgrind keeps its scratch files in TMPDIR; the device root has no /tmp.)
#
#   valgrind_run.sh BINARY LOG_SINK PROP_SERVICE
set -u
binary=$1
Cali_Log_Sink=$2
prop_service=$3
. "$(dirname "$0")/harness.sh"
sandbox_required

# Every descriptor open at exit beyond the standard ones must be one the tool was given.
opened_by_tool() {
  awk '/== Open .*[0-9]+:/ { fd = $0; getline; if ($0 !~ /inherited from parent/) print fd }' "$1"
}

# One row a log: its name, log_sink's options, where the sink binds, and the property
# service's stand-in (prop_service's mode), or none (the record's socket then not there).
logs=(
  "logd there||/dev/socket/logdw|"
  "logd gone for good|--mode gone-after 1 --send-slack 1000|/dev/socket/logdw|"
  "no log at all||/dev/socket/elsewhere|"
  "a property service that takes the record||/dev/socket/logdw|serve"
  "a property service whose backlog is full||/dev/socket/logdw|backlog-full"
)
for row in "${logs[@]}"; do
  IFS='|' read -r name sink socket props <<<"$row"
  sandbox_new
  sandbox_sample_device
  : >"$SANDBOX/valgrind.log"
  CALI_SINK_MODE=$sink CALI_LOG_SOCKET=$socket CALI_PROP_SERVICE=${props:+$prop_service --mode $props} \
    CALI_RUNNER="env TMPDIR=/ valgrind --error-exitcode=99 --leak-check=full --track-fds=yes --log-file=/valgrind.log" \
    sandbox_run "$work" "$binary" >"$work/stdout"
  status=$?
  echo "  -- $name"
  sed 's/^/  /' "$SANDBOX/valgrind.log"
  check "$name: exit status 0 (99 is a memcheck error)" '[ "$status" = 0 ]'
  check "$name: no memory error" 'grep -q "ERROR SUMMARY: 0 errors" "$SANDBOX/valgrind.log"'
  check "$name: no descriptor the tool opened is open at exit" '[ -z "$(opened_by_tool "$SANDBOX/valgrind.log")" ]'
  [ "$props" = serve ] && check "$name: both properties set" '[ "$(grep -c "=1 " "$work/props")" = 2 ]'
  check "$name: four transfers traced" '[ "$(grep -c "^write 10 bytes$" "$work/stdout")" = 3 ] && grep -q "^write 13 bytes$" "$work/stdout"'
  sandbox_done
done
harness_end
