#!/usr/bin/env bash
# A build against the platform's liblog: the log call is liblog's, not the tool's own
# writer, and on the sample device it prints the sample device's trace
# (sandbox_sample_trace, the lines the end-to-end cases expect of it).
#
#   liblog_build.sh BINARY LOG_SINK
set -u
binary=$1
Cali_Log_Sink=$2
. "$(dirname "$0")/harness.sh"

check "linked against liblog" 'ldd "$binary" | grep -q "liblog\.so"'
check "__android_log_vprint comes from liblog" 'nm -D --undefined-only "$binary" | grep -qw __android_log_vprint'
check "the tool's own writer is not inside" '! grep -q /dev/socket/logdw "$binary"'

# The trace comparison needs the sandbox: without one it fails as root and is left out
# (77, after the checks above) otherwise.
why=$(sandbox_unavailable)
if [ -z "$why" ]; then
  sandbox_new
  sandbox_sample_device
  sandbox_run "$work" "$binary" >"$work/stdout"
  status=$?
  sandbox_done
  sandbox_sample_trace >"$work/expected"
  check "exit status 0" '[ "$status" = 0 ]'
  check "the sample device's trace on standard output" 'diff -u "$work/expected" "$work/stdout"'
elif [ "$(id -u)" = 0 ]; then
  verdict "the sample device's trace on standard output: $why" 0
else
  harness_end || exit
  echo "not run: the trace comparison ($why)"
  exit 77
fi
harness_end
