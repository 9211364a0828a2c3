#!/usr/bin/env bash
# End-to-end: the real binary at its fixed paths on a throwaway device root.
#
#   e2e.sh BINARY LOG_SINK PROP_SERVICE [KERNEL_BINARY]
#
# Each case lays out the factory files and the nodes, runs the tool in one of the modes of
# the Modes table (how standard output, logd, the kernel logger and init's property service
# stand, and how the log is judged), and compares byte for byte: standard output, every
# message logd got (log_sink judges each datagram by logd's layout: main log, debug, the tag,
# the tool's pid and thread id, the time), the run's record as the property service got it
# (prop_service judges each message by 5.1's prop_msg), what each node holds, the factory
# files, and that nothing was created. Set
# CALI_RUNNER to run the binary through an emulator. KERNEL_BINARY, when given, is the build
# for a board without logd (the kernel logger's writer), which gets its own cases at the
# end. Without a sandbox it fails as root and is skipped (77) otherwise.
set -u
binary=$1
Cali_Log_Sink=$2
Cali_Prop_Service=$3
kernel_binary=${4:-}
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

# expect_record TRANSFER...: the record's transfers (docs/record.md), in the table's order.
expect_record() { echo "$*" >"$work/record"; }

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
  expect_record 10,10,0,3,10 10,10,0,3,10 10,10,0,3,10 13,13,0,3,13
}

fail() { echo "    $*"; ok=0; }

# strace_calls NAME [ARGUMENTS]: the calls of NAME that strace saw, with arguments that
# begin as ARGUMENTS (a pattern).
strace_calls() { grep -c "^\(\[pid  *[0-9]*\] \)\?$1(${2:-}" "$work/out/stderr"; }

# A detached strace may still be writing when the tool has ended: wait for its last line.
strace_ended() {
  local i
  for i in $(seq 50); do
    grep -Eq '^\+\+\+ (exited|killed)' "$work/out/stderr" && return
    sleep 0.1
  done
  fail "strace did not end: $(tail -n 2 "$work/out/stderr")"
}

# The factory files' and the nodes' calls (file_calls.awk), held to the expected trace: a
# node is opened whenever its source could be.
file_calls_kept() {
  local want
  want="$(grep -c '^File_Str = ' "$work/expected") $(grep -c '^read ' "$work/expected")"
  want="$want $(grep -c '^read ' "$work/expected") $(grep -c '^write ' "$work/expected")"
  awk -v sources="${Cali_Sources[*]}" -v nodes="${Cali_Nodes[*]}" -v want="$want" \
    -f "$(dirname "$0")/file_calls.awk" "$work/out/stderr"
}

# The log's calls under strace: the kernel logger's writer opens its device once, writes one
# writev an entry (of the priority, the tag and its NUL, the text and its NUL) and never looks
# for logd; logd's writer never touches the kernel logger, and connects once where logd is
# there all the run, else once a message at most.
log_calls_kept() {
  local lines=$1 connects opens writevs entries
  connects=$(strace_calls connect '[0-9]*, {sa_family=AF_UNIX, sun_path="/dev/socket/logdw"}') writevs=$(strace_calls writev)
  opens=$(strace_calls 'open\(at\)\?' ".*\"$Kernel_Log\"")
  entries=$(strace_calls writev '[0-9]*, \[{iov_base="\\3", iov_len=1}, {iov_base="Velmo_Sensor_Cali\\0", iov_len=18}, {iov_base=.*}\], 3)')
  if [ "$binary" = "$kernel_binary" ]; then
    [ "$connects" = 0 ] || fail "$connects connects to logd by the kernel logger's writer"
    [ "$(strace_calls 'open\(at\)\?' ".*\"$Kernel_Log\", O_WRONLY|O_NONBLOCK|O_CLOEXEC")" = 1 ] ||
      fail "$opens opens of $Kernel_Log, not 1 write-only, non-blocking, close-on-exec: $(grep -m 2 "$Kernel_Log" "$work/out/stderr")"
    [ "$entries" = "$lines" ] && [ "$writevs" = "$entries" ] ||
      fail "$writevs writevs, $entries of them of three parts, for $lines lines: $(grep -m 2 'writev(' "$work/out/stderr")"
  else
    [ "$opens" = 0 ] && [ "$writevs" = 0 ] || fail "logd's writer opened $Kernel_Log $opens times, wrote $writevs writevs"
    if [ "$mode" = file ]; then
      [ "$connects" = 1 ] || fail "$connects connects to a logd that was there all the run, not 1"
    elif [ "$connects" -gt 36 ] || [ "$connects" = 0 ]; then
      fail "$connects connects for 36 messages: none, or more than one a message"
    fi
  fi
}

# The record's calls under strace: each property on a connection of its own to init's socket,
# one send of the whole message that does not wait and raises no SIGPIPE, each socket closed,
# nothing read back (init's close is not waited for).
record_calls_kept() {
  local connects sends
  connects=$(strace_calls connect "[0-9]*, {sa_family=AF_UNIX, sun_path=\"$Prop_Socket\"}")
  sends=$(strace_calls sendto '[0-9]*, "\\1\\0\\0\\0.*, 128, MSG_DONTWAIT|MSG_NOSIGNAL, NULL, 0) = 128')
  [ "$connects" = 2 ] && [ "$sends" = 2 ] ||
    fail "$connects connects to $Prop_Socket and $sends whole sends of 128 bytes, not 2 and 2: $(grep -m 4 -e "$Prop_Socket" -e 'sendto(' "$work/out/stderr")"
  awk -v socket="$Prop_Socket" '
    { sub(/^\[pid +[0-9]+\] /, "") }
    $0 ~ "^connect\\([0-9]+, \\{sa_family=AF_UNIX, sun_path=\"" socket "\"" { fd = $0; sub(/^connect\(/, "", fd); sub(/,.*/, "", fd); open[fd] = 1; next }
    /^read\(/ { fd = $0; sub(/^read\(/, "", fd); sub(/,.*/, "", fd); if (fd in open) { print "    read from the property socket: " $0; bad = 1 } }
    /^close\(/ { fd = $0; sub(/^close\(/, "", fd); sub(/\).*/, "", fd); delete open[fd] }
    END { for (fd in open) { print "    the property socket " fd " not closed"; bad = 1 } exit bad }' "$work/out/stderr" ||
    fail "the property sockets used otherwise than promised (above)"
}

# in_order WHOLE PART: each line of PART is a line of WHOLE, in WHOLE's order.
in_order() {
  awk 'BEGIN { i = n = 0 } NR == FNR { whole[n++] = $0; next } { while (i < n && whole[i] != $0) i++; if (i++ >= n) exit 1 }' "$1" "$2"
}

# What a standard output that may not grow takes before it refuses (RLIMIT_FSIZE); the
# longest a run may take before it counts as hung; how far apart the node writes may be
# where logd holds the tool up (its budget of a quarter of a second, and some room), and
# where nothing may hold it (no logd, or one gone for good: from the second node's write on,
# as the dying logd held the tool up in the second transfer); a slow logd's pace, and a
# paced one's, which a writer that waits for room keeps up with; when a restarting logd
# restarts (in the second transfer), and when a dying one stops reading (in the first: the
# queue fills in the second); how many lines a late logd misses (the first transfer's three
# before its source is read).
Stdout_Room=64
Hang_Seconds=20
Held_Up_Msec=350
Not_Held_Msec=100
Slow_Read_Msec=200
Paced_Read_Msec=2
Restart_After=12
Gone_After=1
Late_Missed=3
Kernel_Log=/dev/log/main
# init's property socket; how long the record may hold the run up, from the last node's write
# to the tool's end (its budget of a quarter of a second, and room for the run's end); a
# slow init's accept, later than that; how long a busy init's backlog stays full (from the
# tool's start, within the first set's share of the budget); and the longest a run with an
# init that misbehaves may take before it counts as hung.
Prop_Socket=/dev/socket/property_service
Record_Held_Msec=$Held_Up_Msec
Slow_Accept_Msec=1000
Busy_Msec=60
Record_Hang_Seconds=3

# The modes, one a row: how the run is made and how its log is judged.
#   stdout   file; closed; full (/dev/full); deadpipe (a pipe whose reader has gone);
#            nogrow (a file that may not grow past Stdout_Room)
#   sink     log_sink's options (@root@ is the device root)
#   socket   where the sink binds: logd's, or elsewhere (no logd), or the kernel logger's
#            device, which the sink then plays
#   klog     what stands at the kernel logger's path: empty (an empty file, which must stay
#            so), sink (made and judged by the sink), none, fifo (a FIFO nobody reads)
#   strace   the tool run under strace (-D where logd must see the tool's own pid), its file
#            and log calls held; the others time the log, where strace would add its delay
#   log      what of the expected trace the log gets: all; queued (what the queue took before
#            the reader stopped: the rest is lost); in-order (whatever found room, in order);
#            none; late (all but the first Late_Missed lines)
#   held     NODE MSEC: the node writes from NODE's to the last at most MSEC apart
#   qlen     the datagram queue's length (10, a Linux default; a phone's init sets 300)
#   says     what the sink must say on its standard error
#   props    the property service's stand-in (prop_service's mode), or none there; where its
#            mode takes no message (absent, never-accepting, backlog-full) no record is
#            expected; the record holds the run up Record_Held_Msec at most in every mode
Modes="
mode         |stdout  |sink                                                                           |socket               |klog |strace   |log     |held                |qlen|says          |props
file         |file    |                                                                               |/dev/socket/logdw    |empty|strace -D|all     |                    |10  |              |
closed       |closed  |                                                                               |/dev/socket/logdw    |empty|         |all     |                    |10  |              |
full         |full    |                                                                               |/dev/socket/logdw    |empty|         |all     |                    |10  |              |
deadpipe     |deadpipe|                                                                               |/dev/socket/logdw    |empty|         |all     |                    |10  |              |
nogrow       |nogrow  |                                                                               |/dev/socket/logdw    |empty|         |all     |                    |10  |              |
stalledlog   |file    |--mode stalled --send-slack $Held_Up_Msec --limit $Hang_Seconds                |/dev/socket/logdw    |empty|         |queued  |${N1} $Held_Up_Msec |10  |              |
slowlog      |file    |--mode slow $Slow_Read_Msec --send-slack $Held_Up_Msec --limit $Hang_Seconds   |/dev/socket/logdw    |empty|         |in-order|${N1} $Held_Up_Msec |10  |              |
pacedlog     |file    |--mode slow $Paced_Read_Msec --send-slack $Held_Up_Msec --limit $Hang_Seconds  |/dev/socket/logdw    |empty|         |all     |${N1} $Held_Up_Msec |10  |              |
restartlog   |file    |--mode restart-after $Restart_After --limit $Hang_Seconds                      |/dev/socket/logdw    |empty|         |all     |                    |10  |logd restarted|
latecreds    |file    |--mode late-credentials                                                        |/dev/socket/logdw    |empty|         |all     |                    |10  |              |
qlen300      |file    |                                                                               |/dev/socket/logdw    |empty|         |all     |                    |300 |              |
gonelog      |file    |--mode gone-after $Gone_After --send-slack $Not_Held_Msec --limit $Hang_Seconds|/dev/socket/logdw    |empty|strace -D|queued  |${N2} $Not_Held_Msec|10  |              |
latelog      |file    |--mode late @root@${G} @root@${G}.plain --limit $Hang_Seconds                  |/dev/socket/logdw    |empty|         |late    |                    |10  |              |
nologd       |file    |--limit $Hang_Seconds                                                          |/dev/socket/elsewhere|empty|strace   |none    |${N1} $Not_Held_Msec|10  |              |
kernelbeside |file    |--mode kernel-log-beside @root@$Kernel_Log                                     |/dev/socket/logdw    |sink |strace   |all     |                    |10  |              |
nolog        |file    |--limit $Hang_Seconds                                                          |/dev/socket/elsewhere|none |strace   |none    |${N1} $Not_Held_Msec|10  |              |
fifolog      |file    |--limit $Hang_Seconds                                                          |/dev/socket/elsewhere|fifo |strace   |none    |${N1} $Not_Held_Msec|10  |              |
props        |file    |--limit $Record_Hang_Seconds                                                   |/dev/socket/logdw    |empty|strace -D|all     |                    |10  |              |serve
propsslow    |file    |--limit $Record_Hang_Seconds                                                   |/dev/socket/logdw    |empty|         |all     |                    |10  |              |slow $Slow_Accept_Msec
propsabsent  |file    |--limit $Record_Hang_Seconds                                                   |/dev/socket/logdw    |empty|         |all     |                    |10  |              |absent
propsnoaccept|file    |--limit $Record_Hang_Seconds                                                   |/dev/socket/logdw    |empty|         |all     |                    |10  |              |never-accepting
propsfull    |file    |--limit $Record_Hang_Seconds                                                   |/dev/socket/logdw    |empty|         |all     |                    |10  |              |backlog-full
propsbusy    |file    |--limit $Record_Hang_Seconds                                                   |/dev/socket/logdw    |empty|         |all     |                    |10  |              |busy $Busy_Msec
propsnoclose |file    |--limit $Record_Hang_Seconds                                                   |/dev/socket/logdw    |empty|         |all     |                    |10  |              |never-closing
"

# mode_of MODE: sets m_stdout, m_sink, m_socket, m_klog, m_strace, m_log, m_held, m_qlen and
# m_says and m_props from MODE's row.
mode_of() {
  local row
  row=$(grep "^$1 *|" <<<"$Modes") || { echo "e2e: no mode $1" >&2; exit 2; }
  IFS='|' read -r _ m_stdout m_sink m_socket m_klog m_strace m_log m_held m_qlen m_says m_props <<<"$row"
  local field
  for field in m_stdout m_sink m_socket m_klog m_strace m_log m_held m_qlen m_says m_props; do
    read -r "$field" <<<"${!field}"  # the column's padding off
  done
  m_sink=${m_sink//@root@/$SANDBOX}
}

# run_case NAME MODE SETUP [ARG...]: a case of one device (SETUP lays it out and says what
# to expect) in one mode.
run_case() {
  local name=$1 mode=$2 setup=$3
  shift 3
  rm -rf "$work"/* && mkdir "$work/out"
  : >"$work/expected"
  : >"$work/holds"
  : >"$work/record"
  sandbox_new
  "$setup"
  mode_of "$mode"
  case $m_klog in
    empty) put "$Kernel_Log" ''; holds "$Kernel_Log" '' ;;
    sink) put "$Kernel_Log" '' ;;
    fifo) mkfifo "$SANDBOX$Kernel_Log" ;;
  esac
  if [ "$m_log" = late ]; then
    # The G-sensor file a FIFO, which the late logd's sink fills, then replaces with it.
    mv "$SANDBOX$G" "$SANDBOX$G.plain" && mkfifo "$SANDBOX$G"
  fi
  (cd "$SANDBOX" && find . | sort) >"$work/before"

  local status runner=${CALI_RUNNER:-}
  [ -n "$m_strace" ] && runner="$m_strace -f -q -E ASAN_OPTIONS=detect_leaks=0 -e trace=connect,writev,open,openat,read,write,close,sendto $runner"
  [ "$m_stdout" = nogrow ] && runner="prlimit --fsize=$Stdout_Room $runner"
  # A sanitizer build's leak check cannot run under ptrace: strace's -E turns it off.
  local -x CALI_SINK_MODE=$m_sink CALI_LOG_SOCKET=$m_socket CALI_DGRAM_QLEN=$m_qlen CALI_RUNNER=$runner
  local -x CALI_PROP_SERVICE=${m_props:+$Cali_Prop_Service --mode $m_props}
  case $m_stdout in
    file | nogrow) sandbox_run "$work/out" "$binary" "$@" >"$work/out/stdout" 2>"$work/out/stderr"; status=$? ;;
    closed) sandbox_run "$work/out" "$binary" "$@" >&- 2>"$work/out/stderr"; status=$? ;;
    full) sandbox_run "$work/out" "$binary" "$@" >/dev/full 2>"$work/out/stderr"; status=$? ;;
    deadpipe)
      mkfifo "$work/pipe"
      exec {reader}<>"$work/pipe" {writer}>"$work/pipe"
      exec {reader}<&-
      sandbox_run "$work/out" "$binary" "$@" >&"$writer" 2>"$work/out/stderr"; status=$?
      exec {writer}>&- ;;
  esac

  ok=1
  [ "$status" = 0 ] || fail "exit status $status, not 0: $(head -c 300 "$work/out/stderr")"
  local line
  while IFS= read -r line; do printf '%b' "$line"; done <"$work/expected" >"$work/expected.stdout"
  [ "$m_stdout" = nogrow ] && head -c "$Stdout_Room" "$work/expected.stdout" >"$work/expected.stdout.cut" &&
    mv "$work/expected.stdout.cut" "$work/expected.stdout"
  # The sample device's trace as sandbox.sh gives it, which the liblog build's test holds.
  if [ "$setup $mode" = "sample_device file" ] && ! cmp -s "$work/expected.stdout" <(sandbox_sample_trace); then
    fail "sandbox_sample_trace is not the sample device's trace:"
    diff -u <(sandbox_sample_trace) "$work/expected.stdout" | sed 's/^/      /'
  fi
  if [ -e "$work/out/stdout" ] && ! cmp -s "$work/expected.stdout" "$work/out/stdout"; then
    fail "standard output differs:"; diff -u "$work/expected.stdout" "$work/out/stdout" | sed 's/^/      /'
  fi
  if [ -n "$m_strace" ]; then
    strace_ended
    file_calls_kept || fail "the factory files or the nodes used otherwise than promised (above)"
    local reached
    reached=$([ "$m_klog" = sink ] && wc -l <"$work/expected" || echo 0)
    log_calls_kept "$reached"
    [ -n "$m_props" ] && record_calls_kept
  fi
  [ -n "$m_props" ] && record_kept
  [ -z "$m_says" ] || grep -q "$m_says" "$work/out/stderr" || fail "the sink did not say '$m_says': $(cat "$work/out/stderr")"
  # Where the lines must be: in the kernel logger's entries beside a logd, or in what logd
  # got; each line as logcat would show it as the tool's.
  local header='^D/Velmo_Sensor_Cali: '
  [ "$m_klog" = sink ] && header='^kernel: D/Velmo_Sensor_Cali: '
  if grep -Evq "$header" "$work/out/log"; then
    fail "messages logcat would not show as the tool's D/Velmo_Sensor_Cali:"
    grep -Ev "$header" "$work/out/log" | sed 's/^/      /'
  fi
  sed -E "s|$header||" "$work/out/log" >"$work/out/messages"
  case $m_log in
    queued)
      head -n "$(wc -l <"$work/out/messages")" "$work/expected" >"$work/expected.cut"
      mv "$work/expected.cut" "$work/expected"
      [ "$mode" = gonelog ] || [ -s "$work/out/messages" ] || fail "no message reached the stalled log's queue" ;;
    in-order)
      if [ -s "$work/out/messages" ] && in_order "$work/expected" "$work/out/messages"; then
        cp "$work/out/messages" "$work/expected"
      else
        fail "the slow log's messages are not the trace's lines in order"
      fi ;;
    none) : >"$work/expected" ;;
    late) sed -i "1,${Late_Missed}d" "$work/expected" ;;
  esac
  if [ -n "$m_held" ]; then
    local from spread first last took
    read -r from spread <<<"$m_held"
    first=$(stat -c %.9Y "$SANDBOX$from") last=$(stat -c %.9Y "$SANDBOX$N4")
    took=$(awk -v a="$first" -v b="$last" 'BEGIN { printf "%d", (b - a) * 1000 }')
    [ "$took" -le "$spread" ] || fail "node writes $took ms apart: more than the $spread ms the log may hold them up"
  fi
  if ! cmp -s "$work/expected" "$work/out/messages"; then
    fail "log messages differ:"; diff -u "$work/expected" "$work/out/messages" | sed 's/^/      /'
  fi
  local path bytes
  while IFS=$'\t' read -r path bytes; do
    printf '%b' "$bytes" >"$work/want"
    cmp -s "$work/want" "$SANDBOX$path" || fail "$path holds $(od -An -c "$SANDBOX$path" | tr -s ' ') not $bytes"
  done <"$work/holds"
  (cd "$SANDBOX" && find . | sort) >"$work/after"
  [ "$m_log" = late ] && grep -vxF "./${G#/}.plain" "$work/before" >"$work/before.late" && mv "$work/before.late" "$work/before"
  cmp -s "$work/before" "$work/after" || fail "the root changed: $(diff "$work/before" "$work/after" | grep '^[<>]' | tr '\n' ' ')"

  sandbox_done
  verdict "$name" "$ok"
}

# The record as the property service got it: both names in order, each with the run's record
# and the pid the kernel gives the sender, or nothing where the service took no message; and
# the run held up by the record no longer than its budget allows, whatever init does.
record_kept() {
  local pid=
  [ -s "$work/out/props" ] && read -r pid _ <"$work/out/props"
  case $m_props in
    serve | slow* | busy* | never-closing)
      [ -s "$work/record" ] || { fail "the case says no record (expect_record)"; return; }
      printf '%s\n' "$pid ro.sensor_cali.boot=1 $pid $(cat "$work/record")" "$pid sensor_cali.last=1 $pid $(cat "$work/record")" \
        >"$work/record.expected" ;;
    *) : >"$work/record.expected" ;;
  esac
  if ! cmp -s "$work/record.expected" "$work/out/props"; then
    fail "the property service got:"; diff -u "$work/record.expected" "$work/out/props" | sed 's/^/      /'
  fi
  # Timed from the last node, where there is one: a node not written leaves its time of
  # before the run, which only makes the time longer.
  [ -e "$SANDBOX$N4" ] || return
  local took
  took=$(awk -v a="$(stat -c %.9Y "$SANDBOX$N4")" -v b="$(cat "$work/out/props.ended")" 'BEGIN { printf "%d", (b - a) * 1000 }')
  [ "$took" -le "$Record_Held_Msec" ] ||
    fail "the run ended $took ms after the last node's write: more than the $Record_Held_Msec ms the record may hold it up"
}

# --- cases ---------------------------------------------------------------------------

no_nodes() {
  put "$G" '1 2 3\n'
  put "$PL" '4 5 6\n'
  local n
  for n in N1 N2 N3; do expect_no_node "$G" "${!n}" 6 '1 2 3\n' 3 '1, 2, 3'; done
  expect_no_node "$PL" "$N4" 6 '4 5 6\n' 3 '4, 5, 6'
  expect_record 6,6,0,3,N2 6,6,0,3,N2 6,6,0,3,N2 6,6,0,3,N2
}

no_gsensor_file() {
  put "$PL" '9 8 7\n'
  nodes_empty
  expect_no_source "$G" "$N1"; expect_no_source "$G" "$N2"; expect_no_source "$G" "$N3"
  expect_written "$PL" "$N4" 6 '9 8 7\n' 3 '9, 8, 7' 6
  holds "$N1" ''; holds "$N4" '9 8 7\n'
  expect_record F2 F2 F2 6,6,0,3,6
}

no_factory_files() {
  nodes_empty
  expect_no_source "$G" "$N1"; expect_no_source "$G" "$N2"; expect_no_source "$G" "$N3"
  expect_no_source "$PL" "$N4"
  expect_record F2 F2 F2 F2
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
  expect_record e21,0,0,-1,0 e21,0,0,-1,0 e21,0,0,-1,0 2,2,0,1,2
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
  expect_record 3,3,0,2,e28 3,3,0,2,3 3,3,0,2,3 0,0,0,-1,0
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
  expect_record 6,6,0,3,6 6,6,0,3,6 6,6,0,3,6 1,1,0,0,1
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
  expect_record 17,17,0,0,17 17,17,0,0,17 17,17,0,0,17 39,3,1,2,3
}

# A text padded with zeros to 32 bytes, as a station may leave it: only zeros after its zero.
nul_padded_text() {
  local pad='\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0' n
  put "$G" "12 -5 300\\n$pad"
  put "$PL" '35 1200 4000\n'
  nodes_empty
  for n in N1 N2 N3; do expect_written "$G" "${!n}" 32 '12 -5 300\n' 3 '12, -5, 300' 10; holds "${!n}" '12 -5 300\n'; done
  expect_written "$PL" "$N4" 13 '35 1200 4000\n' 3 '35, 1200, 4000' 13
  expect_record 32,10,0,3,10 32,10,0,3,10 32,10,0,3,10 13,13,0,3,13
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
run_case "logd reads one datagram every 2 ms: every line reaches it, in order" pacedlog sample_device
run_case "logd comes while the tool runs, a kernel logger there: every line from then on reaches logd, none the kernel logger" latelog sample_device
run_case "no logd, a kernel logger there: nothing goes to it, one connect a message at most, the run not held" nologd sample_device
run_case "neither logd nor a kernel logger: standard output whole, the run not held" nolog sample_device
run_case "logd gone for good while the tool waits: the nodes written at once" gonelog sample_device
run_case "a FIFO nobody reads at the kernel logger's path, no logd: it is never opened" fifolog sample_device
run_case "record: the sample device's, both names in order, one whole send each" props sample_device
run_case "record: the nodes absent" props no_nodes
run_case "record: a factory file missing" props no_gsensor_file
run_case "record: no factory files" props no_factory_files
run_case "record: a factory file that cannot be read" props gsensor_is_directory
run_case "record: a node refuses the write" props node_refuses_write
run_case "record: a text padded with zeros" props nul_padded_text
run_case "record: a text with other bytes after its zero" props hostile_text
run_case "record: init accepts late: the record still taken, the run not held" propsslow sample_device
run_case "record: no property service: skipped, the run not held" propsabsent sample_device
run_case "record: init never accepts: the run not held" propsnoaccept sample_device
run_case "record: init's backlog full: the run held up the record's budget at most" propsfull sample_device
run_case "record: init never closes: the record taken, the run not held" propsnoclose sample_device
run_case "record: init's backlog full for a while: the connect waits for room, the record taken" propsbusy sample_device

# A run that blocks for good is ended with all it started: here a tracer killed at the
# sink's limit, whose tracee is left stuck on a FIFO nobody writes, as a tool that opened
# the kernel logger's path blocking would be. No process is left in the root, and no
# mount of it anywhere.
blocked_run() {
  rm -rf "$work"/* && mkdir "$work/out"
  sandbox_new
  mkfifo "$SANDBOX/stuck"
  Sandbox_Run_Seconds=3 CALI_SINK_MODE="--limit 1" \
    sandbox_command "$work/out" "$binary" strace -f -o /dev/null /usr/bin/cat /stuck >/dev/null 2>&1
  local p left=
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$SANDBOX" ] && left="$left ${p#/proc/}($(tr '\0' ' ' <"$p/cmdline"))"
  done
  ok=1
  [ -z "$left" ] || fail "processes left in the root:$left"
  # shellcheck disable=SC2046 # each process's mounts
  left=$(grep -lF "$Sandbox_Home" /proc/[0-9]*/mountinfo 2>/dev/null)
  [ -z "$left" ] || fail "mounts of the root left, in: $left"
  sandbox_done
  verdict "a run that blocks for good: no process and no mount of it left" "$ok"
}
blocked_run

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
