#!/usr/bin/env bash
# A build against the platform's liblog: the log call is liblog's, not our syslog
# stand-in, and on the sample device it prints what the syslog build prints.
#
#   liblog_build.sh BINARY REFERENCE_BINARY LOG_SINK
set -u
here=$(cd "${0%/*}" && pwd)
binary=$1 reference=$2
Cali_Log_Sink=$3
. "$here/sandbox.sh"

passed=0 failed=0
check() {
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1)); echo "ok   $name"
  else
    failed=$((failed + 1)); echo "FAIL $name"
  fi
}
check "linked against liblog" bash -c "ldd '$binary' | grep -q 'liblog\.so'"
check "__android_log_vprint comes from liblog" bash -c "nm -D --undefined-only '$binary' | grep -qw __android_log_vprint"
check "no syslog stand-in inside" bash -c "! nm -D --undefined-only '$binary' | grep -qw syslog"

why=$(sandbox_unavailable)
if [ -z "$why" ]; then
  out=$(mktemp -d)
  trap 'sandbox_done; rm -rf "$out"' EXIT
  for build in binary reference; do
    sandbox_new
    sandbox_sample_device
    mkdir "$out/$build"
    sandbox_run "$out/$build" "${!build}" >"$out/$build/stdout"
    sandbox_done
  done
  check "same trace on standard output as the syslog build" cmp "$out/binary/stdout" "$out/reference/stdout"
else
  echo "skipped: the sample-device run ($why)"
fi
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
