#!/usr/bin/env bash
# One end-to-end pass of the real binary under valgrind's memcheck on the sample device:
# no memory error, and no descriptor open at exit beyond the three standard ones.
# (valgrind keeps its scratch files in TMPDIR; the device root has no /tmp.)
#
#   valgrind_run.sh BINARY LOG_SINK
set -u
binary=$1
Cali_Log_Sink=$2
. "$(dirname "$0")/harness.sh"
sandbox_required

sandbox_new
sandbox_sample_device
: >"$SANDBOX/valgrind.log"
CALI_RUNNER="env TMPDIR=/ valgrind --error-exitcode=99 --leak-check=full --track-fds=yes --log-file=/valgrind.log" \
  sandbox_run "$work" "$binary" >"$work/stdout"
status=$?
sed 's/^/  /' "$SANDBOX/valgrind.log"

check "exit status 0 (99 is a memcheck error)" '[ "$status" = 0 ]'
check "no memory error" 'grep -q "ERROR SUMMARY: 0 errors" "$SANDBOX/valgrind.log"'
# Every descriptor open at exit beyond the standard ones must be one the tool was given.
opened_by_tool() {
  awk '/== Open .*[0-9]+:/ { fd = $0; getline; if ($0 !~ /inherited from parent/) print fd }' "$1"
}
check "no descriptor the tool opened is open at exit" '[ -z "$(opened_by_tool "$SANDBOX/valgrind.log")" ]'
check "four transfers traced" '[ "$(grep -c "^write 10 bytes$" "$work/stdout")" = 3 ] && grep -q "^write 13 bytes$" "$work/stdout"'
harness_end
