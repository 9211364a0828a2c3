#!/usr/bin/env bash
# End-to-end: the real binary at its fixed paths on a throwaway device root.
#
#   e2e.sh BINARY LOG_SINK [KERNEL_BINARY]
#
# Each case lays out the factory files and the nodes, runs the tool, and compares byte
# for byte: standard output, every message logd got (log_sink judges each datagram by
# logd's layout: main log, debug, the tag, the tool's pid and thread id, the time), what
# each node holds, the factory files, and that nothing was created. The datagram queue
# holds 10, a Linux default, unless a case says otherwise. Set CALI_RUNNER to run the
# binary through an emulator. KERNEL_BINARY, when given, is the build for a board without
# logd (the kernel logger's writer), which gets its own cases at the end. Without a sandbox
# it fails as root and is skipped (77) otherwise.
set -u
binary=$1
Cali_Log_Sink=$2
kernel_binary=${3:-}
. "$(dirname "$0")/harness.sh"
sandbox_required

G=${Cali_Sources[0]} PL=${Cali_Sources[1]}
N1=${Cali_Nodes[0]} N2=${Cali_Nodes[1]} N3=${Cali_Nodes[2]} N4=${Cali_Nodes[3]}

# The expected messages, one a line, escaped as log_sink writes them.
expect() { printf '%s\n' "$@" >>"$work/expected"; }
expect_head() { expect 'Read_Sensor_Calibration [in]\n' "File_Str = $1\\n" "Sys_Str = $2\\n"; }
expect_out() { expect 'Read_Sensor_Calibration [out]\n'; }
# expect_read COUNT TEXT SCAN VALUES: the lines from the read count to the three integers.
expect_read() { expect "read $1 bytes\\n" "String_TMP = \"$2\"\\n" "sscanf $3 numbers\\n" "($4)\\n"; }
expect_no_source() { expect_head "$1" "$2"; expect "open file error, File_Str = $1\\n"; expect_out; }
# expect_written SOURCE NODE COUNT TEXT SCAN VALUES WRITTEN
expect_written() { expect_head "$1" "$2"; expect_read "$3" "$4" "$5" "$6"; expect "write $7 bytes\\n"; expect_out; }
# expect_no_node SOURCE NODE COUNT TEXT SCAN VALUES
expect_no_node() {
  expect_head "$1" "$2"; expect_read "$3" "$4" "$5" "$6"; expect "open file error, Sys_Str = $2\\n"; expect_out
}

# put PATH ESCAPED-BYTES: a fixture file in the device root.
put() { mkdir -p "$SANDBOX${1%/*}"; printf '%b' "$2" >"$SANDBOX$1"; }
# holds PATH ESCAPED-BYTES: what a file of the root must hold after the run.
holds() { printf '%s\t%s\n' "$1" "$2" >>"$work/holds"; }
nodes_empty() { local n; for n in "${Cali_Nodes[@]}"; do put "$n" ''; done; }

# The sample device: both factory files, four empty nodes, and a clean run.
sample_device() {
  sandbox_sample_device
  local n
  for n in N1 N2 N3; do expect_written "$G" "${!n}" 10 '12 -5 300\n' 3 '12, -5, 300' 10; holds "${!n}" '12 -5 300\n'; done
  expect_written "$PL" "$N4" 13 '35 1200 4000\n' 3 '35, 1200, 4000' 13
  holds "$N4" '35 1200 4000\n'
  holds "$G" '12 -5 300\n'
  holds "$PL" '35 1200 4000\n'
}

fail() { echo "    $*"; ok=0; }

# strace_calls NAME [ARGUMENTS]: the calls of NAME that strace saw, with arguments that
# begin as ARGUMENTS (a pattern).
strace_calls() { grep -c "^\(\[pid  *[0-9]*\] \)\?$1(${2:-}" "$work/out/strace"; }

# The tool's system calls under strace, in these modes (most of the others time the log
# to its budget, where strace would add its own delay to every call); "strace -D" where logd
# must see the tool's own pid on its datagrams. Node opens are counted as the expected
# trace's reads: a node is opened whenever its source could be.
Traced_Calls=open,openat,read,write,close
strace_for() {
  local tracer=strace
  case $1 in
    file | gonelog) tracer="strace -D" ;;
    kernellog | kernelbeside | nolog | fifolog) ;;
    *) return ;;
  esac
  echo "$tracer -f -q -E ASAN_OPTIONS=detect_leaks=0 -e trace=connect,writev,$Traced_Calls"
}

# A detached strace may still be writing when the tool has ended: wait for its last line.
strace_ended() {
  local i
  for i in $(seq 50); do
    grep -Eq '^\+\+\+ (exited|killed)' "$work/out/strace" && return
    sleep 0.1
  done
  fail "strace did not end: $(tail -n 2 "$work/out/strace")"
}

# What the tool may do to the factory files and the nodes, from strace's lines: each source
# opened read-only and read once, 39 bytes asked; each node opened write-only, never
# created, truncated or appended to, and written once; nothing else under /factory or /sys
# opened; as many opens, reads and writes as the expected trace has transfers, reads and
# writes. O_CLOEXEC and O_LARGEFILE (an emulator's or a 32-bit libc's) change nothing here.
file_calls_kept() {
  local want
  want="$(grep -c '^File_Str = ' "$work/expected") $(grep -c '^read ' "$work/expected")"
  want="$want $(grep -c '^read ' "$work/expected") $(grep -c '^write ' "$work/expected")"
  awk -v sources="${Cali_Sources[*]}" -v nodes="${Cali_Nodes[*]}" -v want="$want" '
    function bad(why) { print "    " why; failed = 1 }
    function result(line) {
      match(line, /\) += -?[0-9]+( [A-Z0-9]+ \(.*\))?$/)
      line = substr(line, RSTART, RLENGTH); sub(/^\) += /, "", line); sub(/ .*/, "", line)
      return line + 0
    }
    function fd_of(line) { sub(/^[a-z]+\(/, "", line); sub(/[,)].*/, "", line); return line }
    function closed(fd) {
      if (kind[fd] == "source" && done[fd] != 1) bad("source " path[fd] " read " done[fd] + 0 " times, not once")
      if (kind[fd] == "node" && done[fd] != 1) bad("node " path[fd] " written " done[fd] + 0 " times, not once")
      delete kind[fd]; delete done[fd]
    }
    BEGIN {
      n = split(sources, s, " "); for (i = 1; i <= n; i++) is_source[s[i]] = 1
      n = split(nodes, s, " "); for (i = 1; i <= n; i++) is_node[s[i]] = 1
    }
    { sub(/^\[pid +[0-9]+\] /, "") }
    /^open(at)?\(/ {
      p = $0; sub(/^[a-z]+\((AT_FDCWD, )?"/, "", p); name = substr(p, 1, index(p, "\"") - 1)
      if (name !~ /^\/(factory|sys)(\/|$)/) next
      flags = substr(p, index(p, "\"") + 3); sub(/[,)].*/, "", flags)
      gsub(/\|O_(CLOEXEC|LARGEFILE)|O_(CLOEXEC|LARGEFILE)\|/, "", flags)
      fd = result($0)
      if (is_source[name]) {
        opened_sources++
        if (flags != "O_RDONLY") bad("source " name " opened " flags ", not O_RDONLY")
        if (fd >= 0) { kind[fd] = "source"; path[fd] = name }
      } else if (is_node[name]) {
        if (flags != "O_WRONLY") bad("node " name " opened " flags ", not O_WRONLY")
        if (fd >= 0) { kind[fd] = "node"; path[fd] = name }
        opened_nodes++
      } else
        bad("opened " name ", which is not the tool'"'"'s")
      next
    }
    /^read\(/ {
      fd = fd_of($0)
      if (kind[fd] == "node") bad("read from node " path[fd])
      if (kind[fd] != "source") next
      reads++; done[fd]++
      asked = $0; match(asked, /, [0-9]+\) += /); asked = substr(asked, RSTART + 2, RLENGTH); sub(/\).*/, "", asked)
      if (asked != 39) bad("read of " asked " bytes from " path[fd] ", not 39")
      next
    }
    /^write\(/ {
      fd = fd_of($0)
      if (kind[fd] == "source") bad("wrote to source " path[fd])
      if (kind[fd] == "node") { writes++; done[fd]++ }
      next
    }
    /^close\(/ { closed(fd_of($0)) }
    END {
      for (fd in kind) closed(fd)
      got = (opened_sources + 0) " " (reads + 0) " " (opened_nodes + 0) " " (writes + 0)
      if (got != want) bad("source opens, reads, node opens, writes: " got ", not " want)
      exit failed
    }' "$work/out/strace"
}

# in_order WHOLE PART: each line of PART is a line of WHOLE, in WHOLE's order.
in_order() {
  awk 'BEGIN { i = n = 0 } NR == FNR { whole[n++] = $0; next } { while (i < n && whole[i] != $0) i++; if (i++ >= n) exit 1 }' "$1" "$2"
}

# What a standard output that may not grow takes before it refuses (RLIMIT_FSIZE); the
# longest a run may take before it counts as hung; how far apart the first and the last
# node write may be where logd holds the tool up (its budget of a quarter of a second, and
# some room), and, where logd is gone for good, how far apart the writes after it went may
# be (the second node's on: the dying logd held the tool up in the second transfer);
# a slow logd's pace, and when a restarting one restarts (in the second transfer), and when
# a dying one stops reading (in the first: the queue fills in the second).
Stdout_Room=64
Hang_Seconds=20
Held_Up_Msec=350
Gone_Held_Up_Msec=100
Slow_Read_Msec=200
Restart_After=12
Gone_After=1
Kernel_Log=/dev/log/main
Sample_Trace=$(dirname "$0")/sample_device.trace

# run_case NAME MODE SETUP [ARG...]: MODE is the standard output (file, closed, full,
# deadpipe, nogrow: a file that may not grow past Stdout_Room), or the log with standard
# output a file: stalledlog (a logd that never reads), slowlog (one that reads a datagram
# every Slow_Read_Msec), restartlog (one that restarts after Restart_After datagrams),
# latecreds (one that asks for credentials only once a message is queued), qlen300 (a
# queue of 300, as on a phone), gonelog (one that dies for good while the tool waits on its
# full queue), kernellog (no logd: the kernel logger's /dev/log/main, a plain file here),
# kernelbeside (a logd, and the kernel logger beside it), nolog (neither), fifolog (no
# logd, and a FIFO nobody reads at /dev/log/main). Where there is a logd, an empty
# /dev/log/main stands beside it and must stay empty, but for kernelbeside.
run_case() {
  local name=$1 mode=$2 setup=$3
  shift 3
  rm -rf "$work"/* && mkdir "$work/out"
  : >"$work/expected"
  : >"$work/holds"
  sandbox_new
  "$setup"
  case $mode in
    nolog) ;;
    fifolog) mkfifo "$SANDBOX$Kernel_Log" ;;
    kernellog | kernelbeside) put "$Kernel_Log" '' ;;
    *) put "$Kernel_Log" ''; holds "$Kernel_Log" '' ;;
  esac
  (cd "$SANDBOX" && find . | sort) >"$work/before"

  local status runner=${CALI_RUNNER:-} tracer
  tracer=$(strace_for "$mode")
  case $mode in
    file)
      CALI_RUNNER="$tracer $runner" sandbox_run "$work/out" "$binary" "$@" >"$work/out/stdout" 2>"$work/out/strace"
      status=$? ;;
    nogrow)
      CALI_RUNNER="prlimit --fsize=$Stdout_Room $runner" sandbox_run "$work/out" "$binary" "$@" >"$work/out/stdout"
      status=$? ;;
    stalledlog)
      CALI_SINK_MODE="--stalled --send-slack $Held_Up_Msec --limit $Hang_Seconds" sandbox_run "$work/out" "$binary" "$@" >"$work/out/stdout"
      status=$? ;;
    slowlog)
      CALI_SINK_MODE="--slow $Slow_Read_Msec --send-slack $Held_Up_Msec --limit $Hang_Seconds" sandbox_run "$work/out" "$binary" "$@" \
        >"$work/out/stdout"
      status=$? ;;
    restartlog)
      CALI_SINK_MODE="--restart-after $Restart_After --limit $Hang_Seconds" sandbox_run "$work/out" "$binary" "$@" \
        >"$work/out/stdout" 2>"$work/out/stderr"
      status=$? ;;
    latecreds)
      CALI_SINK_MODE=--late-credentials sandbox_run "$work/out" "$binary" "$@" >"$work/out/stdout"; status=$? ;;
    qlen300) CALI_DGRAM_QLEN=300 sandbox_run "$work/out" "$binary" "$@" >"$work/out/stdout"; status=$? ;;
    kernellog | kernelbeside | nolog | fifolog | gonelog)
      # No logd socket (the sink binds elsewhere, or plays the kernel logger's device), a
      # logd beside the kernel logger, or one that goes. The calls on the log counted by
      # strace; a sanitizer build's leak check cannot run under ptrace.
      local sink_mode=--kernel-log socket=$Kernel_Log
      case $mode in
        nolog | fifolog) sink_mode="--limit $Hang_Seconds" socket=/dev/socket/elsewhere ;;
        kernelbeside) sink_mode="--kernel-log-beside $SANDBOX$Kernel_Log" socket=/dev/socket/logdw ;;
        gonelog) sink_mode="--gone-after $Gone_After --send-slack $Gone_Held_Up_Msec --limit $Hang_Seconds" socket=/dev/socket/logdw ;;
      esac
      CALI_SINK_MODE=$sink_mode CALI_LOG_SOCKET=$socket CALI_RUNNER="$tracer $runner" \
        sandbox_run "$work/out" "$binary" "$@" >"$work/out/stdout" 2>"$work/out/strace"
      status=$? ;;
    closed) sandbox_run "$work/out" "$binary" "$@" >&-; status=$? ;;
    full) sandbox_run "$work/out" "$binary" "$@" >/dev/full; status=$? ;;
    deadpipe)
      # A pipe whose one reader has gone before the tool starts.
      mkfifo "$work/pipe"
      exec {reader}<>"$work/pipe" {writer}>"$work/pipe"
      exec {reader}<&-
      sandbox_run "$work/out" "$binary" "$@" >&"$writer"; status=$?
      exec {writer}>&- ;;
  esac

  ok=1
  [ "$status" = 0 ] || fail "exit status $status, not 0"
  if [ -n "$tracer" ]; then
    strace_ended
    file_calls_kept || fail "the factory files or the nodes used otherwise than promised (above)"
  fi
  local line
  while IFS= read -r line; do printf '%b' "$line"; done <"$work/expected" >"$work/expected.stdout"
  [ "$mode" = nogrow ] && head -c "$Stdout_Room" "$work/expected.stdout" >"$work/expected.stdout.cut" &&
    mv "$work/expected.stdout.cut" "$work/expected.stdout"
  # The sample device's trace is also a fixture, which the liblog build's test holds.
  if [ "$setup $mode" = "sample_device file" ] && ! cmp -s "$work/expected.stdout" "$Sample_Trace"; then
    fail "$Sample_Trace is not the sample device's trace:"; diff -u "$Sample_Trace" "$work/expected.stdout" | sed 's/^/      /'
  fi
  if [ -e "$work/out/stdout" ] && ! cmp -s "$work/expected.stdout" "$work/out/stdout"; then
    fail "standard output differs:"; diff -u "$work/expected.stdout" "$work/out/stdout" | sed 's/^/      /'
  fi
  # Where the lines must be: in the kernel logger's entries beside a logd, or in what
  # logd or (without a logd) the kernel logger got.
  local header='^D/Velmo_Sensor_Cali: '
  [ "$mode" = kernelbeside ] && header='^kernel: D/Velmo_Sensor_Cali: '
  if grep -Evq "$header" "$work/out/log"; then
    fail "messages logcat would not show as the tool's D/Velmo_Sensor_Cali:"
    grep -Ev "$header" "$work/out/log" | sed 's/^/      /'
  fi
  sed -E "s|$header||" "$work/out/log" >"$work/out/messages"
  case $mode in
    stalledlog)
      # What the queue took before the reader stalled, and nothing after: the rest is lost.
      head -n "$(wc -l <"$work/out/messages")" "$work/expected" >"$work/expected.cut"
      mv "$work/expected.cut" "$work/expected"
      [ -s "$work/out/messages" ] || fail "no message reached the stalled log's queue" ;;
    slowlog)
      # Whatever found room, in order; the rest is lost once the budget is spent.
      if [ -s "$work/out/messages" ] && in_order "$work/expected" "$work/out/messages"; then
        cp "$work/out/messages" "$work/expected"
      else
        fail "the slow log's messages are not the trace's lines in order"
      fi ;;
    restartlog)
      grep -q 'logd restarted' "$work/out/stderr" || fail "logd did not restart: $(cat "$work/out/stderr")" ;;
    kernellog | kernelbeside | nolog | fifolog)
      local connects opens writevs entries want_connects=1 lines
      # The kernel logger's writer never looks for logd.
      [ "$binary" = "$kernel_binary" ] && want_connects=0
      connects=$(strace_calls connect) writevs=$(strace_calls writev)
      opens=$(strace_calls 'open\(at\)\?' ".*\"$Kernel_Log\", O_WRONLY|O_NONBLOCK|O_CLOEXEC")
      # One writev an entry, of the priority, the tag and its NUL, the text and its NUL.
      entries=$(strace_calls writev '[0-9]*, \[{iov_base="\\3", iov_len=1}, {iov_base="Velmo_Sensor_Cali\\0", iov_len=18}, {iov_base=.*}\], 3)')
      [ "$connects" = "$want_connects" ] || fail "$connects connects to logd, not $want_connects"
      [ "$opens" = 1 ] || fail "$opens opens of $Kernel_Log write-only, non-blocking, close-on-exec, not 1: $(grep -m 2 "$Kernel_Log" "$work/out/strace")"
      case $mode in nolog | fifolog) : >"$work/expected" ;; esac
      lines=$(wc -l <"$work/expected")
      [ "$entries" = "$lines" ] && [ "$writevs" = "$entries" ] ||
        fail "$writevs writevs, $entries of them of three parts, for $lines lines: $(grep -m 2 'writev(' "$work/out/strace")" ;;
    gonelog)
      # What the dying logd's queue took before it stopped reading; the rest is lost, each
      # message at the cost of one connect at most, and no wait.
      head -n "$(wc -l <"$work/out/messages")" "$work/expected" >"$work/expected.cut"
      mv "$work/expected.cut" "$work/expected"
      local connects
      connects=$(strace_calls connect)
      [ "$connects" -le 36 ] || fail "$connects connects for 36 messages: more than one a message" ;;
  esac
  # The time from the first node write to the last: what the log held the calibration up;
  # once logd has gone for good, it holds nothing up.
  local spread=$Held_Up_Msec from=$N1
  case $mode in
    gonelog) spread=$Gone_Held_Up_Msec from=$N2 ;&
    stalledlog | slowlog)
      local first last took
      first=$(stat -c %.9Y "$SANDBOX$from") last=$(stat -c %.9Y "$SANDBOX$N4")
      took=$(awk -v a="$first" -v b="$last" 'BEGIN { printf "%d", (b - a) * 1000 }')
      [ "$took" -le "$spread" ] || fail "node writes $took ms apart: more than the $spread ms the log may hold them up" ;;
  esac
  if ! cmp -s "$work/expected" "$work/out/messages"; then
    fail "log messages differ:"; diff -u "$work/expected" "$work/out/messages" | sed 's/^/      /'
  fi
  local path bytes
  while IFS=$'\t' read -r path bytes; do
    printf '%b' "$bytes" >"$work/want"
    cmp -s "$work/want" "$SANDBOX$path" || fail "$path holds $(od -An -c "$SANDBOX$path" | tr -s ' ') not $bytes"
  done <"$work/holds"
  (cd "$SANDBOX" && find . | sort) >"$work/after"
  cmp -s "$work/before" "$work/after" || fail "the root changed: $(diff "$work/before" "$work/after" | grep '^[<>]' | tr '\n' ' ')"

  sandbox_done
  verdict "$name" "$ok"
}

# --- cases ---------------------------------------------------------------------------

no_nodes() {
  put "$G" '1 2 3\n'
  put "$PL" '4 5 6\n'
  local n
  for n in N1 N2 N3; do expect_no_node "$G" "${!n}" 6 '1 2 3\n' 3 '1, 2, 3'; done
  expect_no_node "$PL" "$N4" 6 '4 5 6\n' 3 '4, 5, 6'
}

no_gsensor_file() {
  put "$PL" '9 8 7\n'
  nodes_empty
  expect_no_source "$G" "$N1"; expect_no_source "$G" "$N2"; expect_no_source "$G" "$N3"
  expect_written "$PL" "$N4" 6 '9 8 7\n' 3 '9, 8, 7' 6
  holds "$N1" ''; holds "$N4" '9 8 7\n'
}

no_factory_files() {
  nodes_empty
  expect_no_source "$G" "$N1"; expect_no_source "$G" "$N2"; expect_no_source "$G" "$N3"
  expect_no_source "$PL" "$N4"
}

# A directory opens read-only but cannot be read: the nodes get a write of zero bytes.
gsensor_is_directory() {
  mkdir -p "$SANDBOX$G"
  put "$PL" '1\n'
  nodes_empty
  put "$N2" 'old\n'
  local n
  for n in N1 N2 N3; do expect_written "$G" "${!n}" -1 '' -1 '0, 0, 0' 0; done
  expect_written "$PL" "$N4" 2 '1\n' 1 '1, 0, 0' 2
  holds "$N2" 'old\n'
}

# One node refuses the write (as a driver that rejects the text would); the rest go on.
node_refuses_write() {
  put "$G" '7 8'
  put "$PL" ''
  nodes_empty
  sandbox_bind /dev/full "$N1"
  expect_written "$G" "$N1" 3 '7 8' 2 '7, 8, 0' -1
  expect_written "$G" "$N2" 3 '7 8' 2 '7, 8, 0' 3
  expect_written "$G" "$N3" 3 '7 8' 2 '7, 8, 0' 3
  expect_written "$PL" "$N4" 0 '' -1 '0, 0, 0' 0
  holds "$N2" '7 8'; holds "$N4" ''
}

# A node that holds a longer text keeps its tail: nothing truncates it.
node_holds_longer_text() {
  put "$G" '1 2 3\n'
  put "$PL" 'x'
  nodes_empty
  put "$N3" '1000 2000 3000 4000\n'
  local n
  for n in N1 N2 N3; do expect_written "$G" "${!n}" 6 '1 2 3\n' 3 '1, 2, 3' 6; done
  expect_written "$PL" "$N4" 1 'x' 0 '0, 0, 0' 1
  holds "$N3" '1 2 3\n000 3000 4000\n'
}

# Outside input: format directives, quotes, backslashes, bytes that are not UTF-8, a
# zero byte, a text longer than 39 bytes.
hostile_text() {
  put "$G" '%s%n%x "q" \\\\ \xff\xfe\x01'
  put "$PL" '5 6\x00 7 8 9 0123456789012345678901234567890123456789'
  nodes_empty
  local text='%s%n%x "q" \\\\ \xff\xfe\x01' n
  for n in N1 N2 N3; do expect_written "$G" "${!n}" 17 "$text" 0 '0, 0, 0' 17; holds "${!n}" "$text"; done
  expect_written "$PL" "$N4" 39 '5 6' 2 '5, 6, 0' 3
  holds "$N4" '5 6'
}

run_case "sample device: four transfers, traced on both channels" file sample_device
run_case "arguments are ignored" file sample_device --help -x extra
run_case "no nodes: each open error traced, nothing created" file no_nodes
run_case "no G-sensor file: three source errors, the light sensor still done" file no_gsensor_file
run_case "no factory files at all" file no_factory_files
run_case "G-sensor file is a directory: read -1, zero bytes written" file gsensor_is_directory
run_case "node refuses the write (/dev/full)" file node_refuses_write
run_case "node holding a longer text is not truncated" file node_holds_longer_text
run_case "hostile calibration text" file hostile_text
run_case "standard output closed: nothing takes its place" closed sample_device
run_case "standard output is /dev/full" full sample_device
run_case "standard output is a pipe whose reader has gone" deadpipe sample_device
run_case "standard output is a file that may not grow" nogrow sample_device
run_case "logd never reads: lost lines, held up once" stalledlog sample_device
run_case "logd asks for credentials late: every message still has the tool's pid" latecreds sample_device
run_case "a queue of 300, as on a phone" qlen300 sample_device
run_case "logd reads slowly: the run held up a quarter of a second in all" slowlog sample_device
run_case "logd restarts while the tool runs: the lines after it reach the new one" restartlog sample_device
run_case "no logd, a kernel logger: one entry a message, one connect, one open" kernellog sample_device
run_case "neither logd nor a kernel logger: one connect, one open, standard output whole" nolog sample_device
run_case "logd gone for good while the tool waits: the nodes written at once" gonelog sample_device
run_case "a FIFO nobody reads at the kernel logger's path, no logd: the run is not held" fifolog sample_device

# The build for a board without logd: the kernel logger gets every line even with a live
# logd beside it, and logd nothing.
if [ -n "$kernel_binary" ]; then
  binary=$kernel_binary
  run_case "kernel-logger build, logd beside it: one entry a message, logd nothing" kernelbeside sample_device
  run_case "kernel-logger build, hostile calibration text" kernelbeside hostile_text
  run_case "kernel-logger build, no kernel logger: standard output whole" nolog sample_device
  run_case "kernel-logger build, a FIFO nobody reads at its path: the run is not held" fifolog sample_device
fi

harness_end
