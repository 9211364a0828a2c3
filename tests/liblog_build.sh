#!/usr/bin/env bash
# A build against the platform's liblog: the log call is liblog's, not the tool's own
# writer, and on the sample device it prints what the own-writer build prints.
#
#   liblog_build.sh BINARY REFERENCE_BINARY LOG_SINK
set -u
binary=$1 reference=$2
Cali_Log_Sink=$3
. "$(dirname "$0")/harness.sh"

check "linked against liblog" 'ldd "$binary" | grep -q "liblog\.so"'
check "__android_log_vprint comes from liblog" 'nm -D --undefined-only "$binary" | grep -qw __android_log_vprint'
check "the tool's own writer is not inside" '! grep -q /dev/socket/logdw "$binary"'

# The trace comparison needs the sandbox: without one it fails as root and is left out
# (77, after the checks above) otherwise.
why=$(sandbox_unavailable)
if [ -z "$why" ]; then
  for build in binary reference; do
    sandbox_new
    sandbox_sample_device
    mkdir "$work/$build"
    sandbox_run "$work/$build" "${!build}" >"$work/$build/stdout"
    sandbox_done
  done
  check "same trace on standard output as the own-writer build" 'cmp "$work/binary/stdout" "$work/reference/stdout"'
elif [ "$(id -u)" = 0 ]; then
  verdict "same trace on standard output as the own-writer build: $why" 0
else
  harness_end || exit
  echo "not run: the trace comparison ($why)"
  exit 77
fi
harness_end
