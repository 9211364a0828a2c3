#!/usr/bin/env bash
# scripts/check-unit, the station's side, against a stand-in adb (tests/adb_stand_in/adb) whose
# units answer as 5.1's adbd does through Debian's adb: every transport and address form,
# every state adb lists, a lost adb root reply, a unit gone or frozen mid-check, a worker's
# stop, several units at once, the records. The boot (boot51 with BOOT51_ADB=1) is the check
# on the real adbd.
#
#   check_unit.sh PROJECT
set -u
root=$1
. "$(dirname "$0")/harness.sh"
Stand_in=$(cd "$(dirname "$0")/adb_stand_in" && pwd)
export CHECK_UNIT_WAIT=3
unset ANDROID_SERIAL ANDROID_ADB_SERVER_PORT CHECK_UNIT_ADB_LIMIT CHECK_UNIT_PUSH_LIMIT CHECK_UNIT_CHECK_LIMIT
# The G-sensor nodes' names as --nodes takes them, from the tool's table (sandbox.sh); the
# unit check's own table is held to it by device_files.sh.
G1=${Cali_Names[0]} G2=${Cali_Names[1]} G3=${Cali_Names[2]}

# What the unit check prints (the stand-in adds the pty's \r).
outputs() {
  printf 'ok   a fact\nunit-check: PASS\n' >"$1/pass"
  printf 'FAIL x: y\nunit-check: FAIL: node accel/cali\n' >"$1/fail"
  printf -- '--   x: not checked (y)\nunit-check: INCOMPLETE: the boot'"'"'s run in the log\n' >"$1/incomplete"
  printf 'ok   a fact\n/system/bin/sh: unit-check.sh[80]: syntax error\n' >"$1/none"
  printf 'FAIL x: y\nunit-check: FAIL: recalibrate: node accel/cali => the board or its build\n' >"$1/fail_where"
  printf 'FAIL x\nunit-check: FAIL (rework) node accel/cali\n' >"$1/fail_paren"
  printf 'unit-check: FAIL: node\taccel/cali "x"\n' >"$1/fail_tab"
}
# fresh DIR UNITS: the stand-in's folder, its units (printf's %b, a line a unit).
fresh() { rm -rf "$1"; mkdir -p "$1"; outputs "$1"; printf '%b\n' "$2" >"$1/units"; }
# station DIR UNITS [VAR=VALUE]... ARGS...: check-unit with the stand-in's UNITS in DIR, in
# that environment; its output (stdout and stderr) in DIR/out, its status in $status.
station() {
  local dir=$1 units=$2 vars=()
  shift 2
  while [[ ${1:-} =~ ^[A-Z_]+= ]]; do vars+=("$1"); shift; done
  fresh "$dir" "$units"
  env "${vars[@]}" ADB_STAND_IN="$dir" PATH="$Stand_in:$PATH" "$root/scripts/check-unit" "$@" >"$dir/out" 2>&1 </dev/null
  status=$?
}
# row NAME STATUS PATTERN UNITS ARGS...: the status, and a line of the output matching PATTERN.
row() {
  local name=$1 want=$2 pattern=$3
  station "$work/adb" "${@:4}"
  local ok=0
  [ "$status" = "$want" ] && grep -qE -- "$pattern" "$work/adb/out" && ok=1
  verdict "check-unit: $name" $ok
  [ $ok = 1 ] || { echo "     status $status (want $want), output:"; sed 's/^/     /' "$work/adb/out" | head -n 20; }
}
log() { grep -Ev '^(done|hang|ended) ' "$work/adb/log"; }
# result SERIAL: its result line.
result() { grep "^check-unit result: $1 " "$work/adb/out"; }
# left: a stand-in call that waited for good still running after check-unit ended (each says
# "hang WHAT" as it starts waiting and "ended WHAT" as a signal ends it; a second to do so).
left() {
  local i
  for i in 1 2 3 4 5 6 7 8 9 10; do
    [ "$(grep -c '^hang ' "$work/adb/log")" = "$(grep -c '^ended ' "$work/adb/log")" ] && return 1
    sleep 0.1
  done
  echo "left running: $(grep '^hang ' "$work/adb/log" | tr '\n' ' ')"
}

# One unit: the status is the unit check's last line's, whatever else adb says; the output
# ends with the result line --all gives, its next step said.
row "PASS is 0, and the unit check's lines are printed" 0 '^ok   a fact$' 'SER1 device serialno=A1 out=pass' -s SER1
check "  ... it ends with the unit's result line" '[ "$(tail -n 1 "$work/adb/out")" = "check-unit result: SER1 A1 PASS; next: ship it" ]'
check "  ... the verdict line before it, without the pty's \\r" '[ "$(tail -n 2 "$work/adb/out" | head -n 1)" = "unit-check: PASS" ]'
check "  ... every call for the unit names it" \
  '[ -z "$(log | grep -Ev "^(start-server|devices -l|kill-server)$" | grep -v "^-s SER1 ")" ] &&
   log | grep -q "^-s SER1 push .*/scripts/unit-check.sh /data/local/tmp/unit-check.sh$"'
check "  ... the unit check run after its own id, in one shell" 'log | grep -qx -- "-s SER1 shell id; sh /data/local/tmp/unit-check.sh"'
row "FAIL is 1, the worker sent where its facts say" 1 '^check-unit result: SER1 \(none\) FAIL: recalibrate: node accel/cali => the board or its build; next: take it off the line: the board or its build$' \
  'SER1 device out=fail_where' -s SER1
row "INCOMPLETE is 3, to check again as root" 3 '^check-unit result: SER1 .* INCOMPLETE: .*; next: do not ship it: check it again as root \(--root\)' 'SER1 device out=incomplete' -s SER1
row "no verdict line is 2" 2 'no verdict from the phone' 'SER1 device out=none' -s SER1
row "FAIL with a word in brackets is 1" 1 'FAIL \(rework\)' 'SER1 device out=fail_paren' -s SER1
row "a push that fails is 2, though an old copy on the phone says PASS" 2 'adb push failed' 'SER1 device pushfail' -s SER1
check "  ... and the old copy is not run" '! log | grep -q "shell id; sh "'
row "a unit gone mid-check is 2, and said so" 2 '^check-unit result: SER1 \(none\) NO-VERDICT: it went away mid-check; next: replug it' 'SER1 device out=pass vanish' -s SER1
row "--rerun and --nodes reach the unit check" 0 PASS 'SER1 device' -s SER1 --rerun --nodes "$G1"
check "  ... and --rerun asks for adb root first" \
  'log | grep -q "^-s SER1 root$" && log | grep -qx -- "-s SER1 shell id; sh /data/local/tmp/unit-check.sh --rerun --nodes $G1"'
row "--root with its reply lost: back as root, then checked" 0 'adb root said: nothing \(its reply lost' 'SER1 device rootlost' CHECK_UNIT_WAIT=8 -s SER1 --root
check "  ... judged only once the unit says uid 0" \
  '[ "$(log | grep -n "shell id$" | tail -n 1 | cut -d: -f1)" -lt "$(log | grep -n "shell id; sh" | cut -d: -f1)" ]'
row "--root on a user build: checked as the shell user" 0 'checking as the shell user' \
  'SER1 device user' -s SER1 --root
row "--wait-boot: checked once sys.boot_completed is 1" 0 PASS 'SER1 device booted_after=2' -s SER1 --wait-boot
row "--wait-boot: a unit still booting after the wait is 5" 5 'NOT-READY: booting; next: .*let it finish booting' 'SER1 device booted_after=60' -s SER1 --wait-boot

# Reaching the unit: any transport and address form; each state adb lists named with what to
# do; "no phone" only when adb lists nothing for it.
row "HOST:PORT: adb connect first" 0 PASS '10.0.0.5:5555 device tcp' -s 10.0.0.5:5555
check "  ... before the unit is looked for" 'log | grep -v start-server | head -n 1 | grep -qx "connect 10.0.0.5:5555"'
row "[IPV6]:PORT: adb connect first" 0 PASS '[::1]:5555 device tcp' -s '[::1]:5555'
check "  ... and goes to it by that address" 'log | grep -qxF -- "connect [::1]:5555" && log | grep -qF -- "-s [::1]:5555 shell id; sh"'
row "a host name and port: adb connect first" 0 PASS 'line-7.station:5037 device tcp' -s line-7.station:5037
row "HOST:PORT refused: no phone, with adb connect's words" 4 "adb connect: failed to connect to '10.0.0.5:5555': Connection refused" \
  '10.0.0.5:5555 device tcp refused' -s 10.0.0.5:5555
row "usb:PATH picks the unit at that port" 0 PASS 'SER1 device usb:1-1 out=fail\nSER1 device usb:1-2' -s usb:1-2
check "  ... and goes to it by that path" 'log | grep -q "^-s usb:1-2 shell id; sh"'
row "ANDROID_SERIAL picks the unit, as adb's own" 0 PASS 'SER1 device out=fail\nSER2 device' ANDROID_SERIAL=SER2
row "-s over ANDROID_SERIAL, as adb's own" 0 'result: SER2 ' 'SER1 device out=fail\nSER2 device' ANDROID_SERIAL=SER1 -s SER2
check "  ... the other unit not asked anything" '! log | grep -q "SER1"'
row "no -s, one unit: that unit" 1 'unit-check: FAIL' 'SER1 device out=fail'
row "no -s, two units: says so, and how to choose" 2 'more than one unit attached: name one with -s SERIAL, or check them all with --all' \
  'SER1 device\nSER2 device'
# STATE|the advice's words: each state adb 1.0.41 lists but "device", for the whole wait.
while IFS='|' read -r state words; do
  row "$state: 5, $words" 5 "^check-unit result: SER1 \\(unread\\) NOT-READY: ${state//-/ }.*; next: .*$words" "SER1 $state" -s SER1
done <<'EOF'
unauthorized|accept the 'Allow USB debugging' prompt
authorizing|trading keys
connecting|has not got through
no-permissions|udev rule
recovery|reboot it
sideload|reboot it
rescue|reboot it
bootloader|reboot it
host|reboot it into Android
offline|replug it
EOF
row "authorizing for the whole wait: waited out" 5 'SER1 is still authorizing after 3 s' 'SER1 authorizing' -s SER1
row "authorizing, then device within the wait: checked" 0 PASS 'SER1 authorizing until=2' -s SER1
row "connecting, then device within the wait: checked" 0 PASS 'SER1 connecting until=2' -s SER1
row "a serial adb does not list: no phone within the wait, 4" 4 'no phone within 3 s: adb lists nothing for SER9' 'SER1 device' -s SER9
check "  ... its next step said" 'result SER9 | grep -q "NO-PHONE: .*; next: check the cable, the USB port or the address"'
row "nothing attached: no phone, 4" 4 'no phone within 3 s: adb lists no unit' ''
row "adb that cannot start its server: 2, its words, not no phone" 2 "adb could not start its server: .*failed to start daemon" \
  'SER1 device' ADB_SERVER_FAILS=1 -s SER1
row "an adb server gone after it started: 2, adb's words, not no phone" 2 "adb failed: error: cannot connect to daemon" \
  'SER1 device' ADB_SERVER_DIES=1 -s SER1
row "an adb server that stops answering: 2, to restart it" 2 "NO-VERDICT: adb failed: adb devices gave nothing within 1 s; next: restart adb's server" \
  'SER1 device' ADB_SERVER_HANGS=1 CHECK_UNIT_ADB_LIMIT=1 -s SER1
check "  ... none of its calls left running" '! left'
row "--nodes with a name the unit check's table lacks: 2 at once" 2 "--nodes: no G-sensor node other/cali \\(known: $G1,$G2,$G3\\)" \
  'SER1 device' -s SER1 --nodes "$G1,other/cali"
check "  ... before adb is asked anything" '[ ! -s "$work/adb/log" ]'
row "the usage names the settings" 2 'CHECK_UNIT_WAIT .*CHECK_UNIT_ADB_LIMIT' '' --bogus
# A setting or serial check-unit cannot take: 2, naming it, whatever else is given, before adb
# is asked anything and with no record.
while IFS='|' read -r setting words; do
  for rest in "-s SER1" "--all --record $work/setrec" ""; do
    row "$setting${rest:+ with $rest}: 2, naming it" 2 "$words" 'SER1 device' "$setting" $rest
    check "  ... adb not asked, no record" '[ ! -s "$work/adb/log" ] && [ ! -e "$work/setrec/checks.tsv" ]'
  done
done <<'EOF'
CHECK_UNIT_WAIT=1.5|CHECK_UNIT_WAIT=1.5: not a whole number of seconds
CHECK_UNIT_WAIT=abc|CHECK_UNIT_WAIT=abc: not a whole number
CHECK_UNIT_WAIT=|CHECK_UNIT_WAIT=: not a whole number
CHECK_UNIT_ADB_LIMIT=0|CHECK_UNIT_ADB_LIMIT=0: not a whole number of seconds of at least 1
CHECK_UNIT_PUSH_LIMIT=-5|CHECK_UNIT_PUSH_LIMIT=-5: not a whole number
CHECK_UNIT_CHECK_LIMIT=2m|CHECK_UNIT_CHECK_LIMIT=2m: not a whole number
ANDROID_ADB_SERVER_PORT=abc|ANDROID_ADB_SERVER_PORT=abc: not a port
ANDROID_ADB_SERVER_PORT=70000|ANDROID_ADB_SERVER_PORT=70000: not a port
ANDROID_SERIAL=List|ANDROID_SERIAL 'List' is no serial
EOF
row "-s with adb devices' header word: 2, how to read adb's list" 2 "-s 'List' is no serial \\(adb devices: skip its header and blank lines" 'SER1 device' -s List
row "-s with a blank line's empty serial: 2" 2 "-s '' is no serial" 'SER1 device' -s ''
row "CHECK_UNIT_WAIT=0: looked for once, not waited for" 4 'no phone within 0 s' 'SER1 device' CHECK_UNIT_WAIT=0 -s SER9

mkdir -p "$work/bin"   # a PATH with what check-unit uses, but no adb
for tool in bash env dirname sed awk paste grep mktemp tr tail rm date sync mv cat flock sleep wc tee mkdir timeout sha256sum cut; do
  ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
check "no adb on PATH: 2 at once, and says so" \
  'PATH=$work/bin "$root/scripts/check-unit" -s SER1 >"$work/noadb" 2>&1; [ $? = 2 ] &&
   grep -qx "check-unit: no adb on PATH (Debian: apt-get install adb)" "$work/noadb"'

# A unit that stops answering at any step holds no one: that step is ended at its limit, the
# unit is 2 with the step named and what to do, and nothing of it is left running.
Limits=(CHECK_UNIT_ADB_LIMIT=1 CHECK_UNIT_PUSH_LIMIT=1 CHECK_UNIT_CHECK_LIMIT=2)
while IFS='|' read -r step unit words args; do
  row "a unit frozen at $step: 2, that step named" 2 "^check-unit result: $unit \\(.*\\) NO-VERDICT: the phone stopped answering during $step \\(nothing within [12] s\\); next: reconnect it or restart it, then check again\$" \
    "$unit device $words" "${Limits[@]}" -s "$unit" $args
  check "  ... nothing of it left running" '! left'
done <<'EOF'
adb connect|10.0.0.5:5555|hang=connect tcp|
adb root|SER1|hang=root|--root
the wait for it to come back as root|SER1|hang=id|--root
the wait for sys.boot_completed|SER1|hang=boot|--wait-boot
reading ro.serialno and ro.build.fingerprint|SER1|hang=props|
adb push|SER1|hang=push|
the unit check|SER1|hang=check|
EOF
row "frozen mid-check: the lines it gave printed" 2 '^ok   a fact$' 'SER1 device hang=check out=pass' "${Limits[@]}" -s SER1
row "--all, one unit frozen mid-check: the others' results, its own, the worst" 2 '^check-unit result: SER1 A1 PASS' \
  'SER1 device serialno=A1\nSER2 device serialno=A2 hang=check\nSER3 device out=incomplete' "${Limits[@]}" --all --record "$work/frozen"
check "  ... each unit's result and row" \
  'result SER2 | grep -q "NO-VERDICT: the phone stopped answering during the unit check" && result SER3 | grep -q INCOMPLETE &&
   [ "$(cut -f3,6 "$work/frozen/checks.tsv" | sort | tr "\t\n" ": ")" = "SER1:PASS SER2:NO-VERDICT SER3:INCOMPLETE serial:verdict " ]'
check "  ... nothing of it left running" '! left'

# The worker's stop (SIGINT, SIGTERM, SIGHUP) mid-check: every unit not done gets its row,
# "stopped", every unit its result line, and no adb call or child is left running.
for signal in INT TERM HUP; do
  fresh "$work/adb" 'SER1 device serialno=A1\nSER2 device serialno=A2 hang=check'; rm -rf "$work/stoprec"
  # SIGINT as a terminal gives it (a job started here would ignore it).
  env --default-signal=INT ADB_STAND_IN="$work/adb" PATH="$Stand_in:$PATH" CHECK_UNIT_CHECK_LIMIT=100 \
    "$root/scripts/check-unit" --all --record "$work/stoprec" >"$work/adb/out" 2>&1 </dev/null &
  cu=$!
  for _ in $(seq 100); do grep -q "^hang check SER2" "$work/adb/log" 2>/dev/null && break; sleep 0.1; done
  kill -"$signal" "$cu"; wait "$cu"; status=$?
  check "SIG$signal mid-check: 2, the unit stopped, its row, the other's as it was" \
    '[ $status = 2 ] && result SER2 | grep -q "NO-VERDICT: stopped by the worker (SIG$signal) during the unit check; next: check it again" &&
     result SER1 | grep -q PASS && [ "$(cut -f3,6 "$work/stoprec/checks.tsv" | sort | tr "\t\n" ": ")" = "SER1:PASS SER2:NO-VERDICT serial:verdict " ]'
  check "  ... no adb call or child left running" '! left'
done
# One unit, stopped while adb does not list it yet.
fresh "$work/adb" ''; rm -rf "$work/stoprec"
ADB_STAND_IN=$work/adb PATH=$Stand_in:$PATH CHECK_UNIT_WAIT=100 "$root/scripts/check-unit" -s SER7 --record "$work/stoprec" >"$work/adb/out" 2>&1 </dev/null &
cu=$!; sleep 1.5; kill -TERM "$cu"; wait "$cu"; status=$?
check "SIGTERM while waiting for the unit: 2, its row, the step it was at" \
  '[ $status = 2 ] && result SER7 | grep -q "NO-VERDICT: stopped by the worker (SIGTERM) during adb.s list" &&
   [ "$(wc -l <"$work/stoprec/checks.tsv")" = 2 ] && ! left'

# The station's standard input stays its own on every option's path: a list read line by line
# is read to its end, and the phone is given none of it.
while IFS='|' read -r name words args; do
  fresh "$work/adb" "SER1 device $words\nSER2 device $words\nSER3 device $words"
  printf 'SER1\nSER2\nSER3\n' >"$work/list"
  while read -r serial; do
    ADB_STAND_IN=$work/adb PATH=$Stand_in:$PATH CHECK_UNIT_WAIT=8 "$root/scripts/check-unit" -s "$serial" $args >/dev/null 2>&1
  done <"$work/list"
  check "a station's list read on stdin${name:+, $name}: every unit checked, the phone given none of it" \
    '[ "$(grep -c "shell id; sh" "$work/adb/log")" = 3 ] && [ ! -s "$work/adb/stdin" ]'
done <<EOF
||
--root, its reply lost|rootlost|--root
--wait-boot|booted_after=1|--wait-boot
--rerun --nodes|rootlost|--rerun --nodes $G1
EOF
# adb devices' own lines, read as a station's loop reads them (the header and the blank line
# after the units skipped): every unit checked once.
fresh "$work/adb" 'SER1 device\nSER2 unauthorized'
ADB_STAND_IN=$work/adb "$Stand_in/adb" devices 2>/dev/null | tail -n +2 | while read -r serial state; do
  [ -n "$serial" ] && ADB_STAND_IN=$work/adb PATH=$Stand_in:$PATH "$root/scripts/check-unit" -s "$serial"
done >"$work/loop" 2>&1
check "adb devices | tail -n +2 | while read -r serial state: each unit checked, no other" \
  '[ "$(grep -c "^check-unit result: " "$work/loop")" = 2 ] && grep -q "^check-unit result: SER2 (unread) NOT-READY: unauthorized" "$work/loop"'

# The adb server: one check-unit started is ended; one that ran before is left.
row "an adb server it started is ended" 0 PASS 'SER1 device' -s SER1
check "  ... last" '[ "$(tail -n 1 "$work/adb/log")" = kill-server ]'
rm -rf "$work/adb/run" && mkdir -p "$work/adb/run" && : >"$work/adb/run/server" && : >"$work/adb/log"
ADB_STAND_IN=$work/adb PATH=$Stand_in:$PATH "$root/scripts/check-unit" -s SER1 >/dev/null 2>&1 </dev/null
check "one already running is left running" '! grep -q kill-server "$work/adb/log"'

# Several units at once: each checked in its own job, its output whole under its name, then a
# result line a unit in the order given; the status the worst.
All='SER1 device serialno=A1 out=pass delay=1\nSER2 device serialno=A2 out=fail delay=1\nSER3 unauthorized\nSER4 device serialno=A4 out=incomplete delay=1'
row "--all: every unit listed, the worst status (FAIL)" 1 '^check-unit result: SER2 A2 FAIL: node accel/cali; next: take it off the line' "$All" --all
check "  ... a result line a unit, in adb's order, each with its next step" \
  '[ "$(grep "^check-unit result: " "$work/adb/out" | cut -d" " -f3-5 | sed "s/;.*//")" = "SER1 A1 PASS
SER2 A2 FAIL:
SER3 (unread) NOT-READY:
SER4 A4 INCOMPLETE:" ] && [ "$(grep -c "; next: [a-z]" "$work/adb/out")" = 4 ]'
check "  ... no other line has the result lines' mark" \
  '[ "$(grep -c "^check-unit result" "$work/adb/out")" = 4 ] && [ "$(grep -c "^check-unit: SER3 is unauthorized" "$work/adb/out")" = 1 ]'
check "  ... each unit's lines whole under its own head" \
  'awk "/^=== check-unit: SER1\$/ { getline a; getline b; ok = a == \"ok   a fact\" && b == \"unit-check: PASS\" } END { exit !ok }" "$work/adb/out" &&
   awk "/^=== check-unit: SER2\$/ { getline a; getline b; ok = a == \"FAIL x: y\" && b == \"unit-check: FAIL: node accel/cali\" } END { exit !ok }" "$work/adb/out"'
check "  ... the units' checks run at once (each started before any ended)" \
  '[ "$(grep -n "^done " "$work/adb/log" | head -n 1 | cut -d: -f1)" -gt "$(grep -n "shell id; sh" "$work/adb/log" | tail -n 1 | cut -d: -f1)" ]'
single=$(result SER2)
row "one unit's result line the one --all gives it" 1 . "$All" -s SER2
check "  ... (the same line, last)" '[ "$(tail -n 1 "$work/adb/out")" = "$single" ]'
row "several -s: those units only" 3 '^check-unit result: SER4 A4 INCOMPLETE' "$All" -s SER4 -s SER1
check "  ... SER2 not checked" '! grep -q "SER2" "$work/adb/out"'
row "--all -s SER1: SER1 checked once" 1 . "$All" --all -s SER1
check "  ... (one check, one result line)" '[ "$(grep -c "^-s SER1 shell id; sh" "$work/adb/log")" = 1 ] && [ "$(result SER1 | wc -l)" = 1 ]'
row "-s SER1 -s SER1: checked once" 0 . "$All" -s SER1 -s SER1
check "  ... (one check, one result line)" '[ "$(grep -c "^-s SER1 shell id; sh" "$work/adb/log")" = 1 ] && [ "$(result SER1 | wc -l)" = 1 ]'
# The order of the worst: FAIL, no verdict, not ready, no phone, INCOMPLETE, PASS. UNITS|STATUS.
while IFS='|' read -r units want; do
  row "the worst of {$units} is $want" "$want" . "$units" -s SER1 -s SER2
done <<'EOF'
SER1 device out=fail\nSER2 device pushfail|1
SER1 device pushfail\nSER2 unauthorized|2
SER1 unauthorized\nSER2 device out=incomplete|5
SER1 unauthorized|5
SER2 unauthorized|5
SER2 device out=incomplete|4
SER1 device out=incomplete\nSER2 device out=pass|3
EOF

# The records: a file a check, written aside then renamed; checks.tsv a header and a line a
# check, one field a column, the first nine as they were, then how the check was made; two
# stations at once on one folder.
Fields=$(printf '%s\t' time station serial ro.serialno ro.build.fingerprint verdict status facts record started seconds user options check-unit unit-check next)
row "--record: PASS and FAIL recorded" 1 . 'SER1 device out=pass serialno=A1 fingerprint=acme/unit/u:5.1.1/LMY48/7:user/release-keys\nSER2 device out=fail_tab' \
  --all --record "$work/rec"
check "  ... checks.tsv: its header, then a line a unit of 16 fields" \
  '[ "$(head -n 1 "$work/rec/checks.tsv")" = "${Fields%?}" ] &&
   [ "$(wc -l <"$work/rec/checks.tsv")" = 3 ] && [ -z "$(awk -F"\t" "NF != 16" "$work/rec/checks.tsv")" ]'
check "  ... how it was made: start, seconds, user, options, both scripts' versions, the next step" \
  'v="(git [0-9a-f]+(\+changes sha256 [0-9a-f]{12})?|sha256 [0-9a-f]{12})"
   awk -F"\t" "\$3 == \"SER1\"" "$work/rec/checks.tsv" | cut -f6,10- |
     grep -qxE "PASS	20[0-9-]+T[0-9:]+Z	[0-9]+\.[0-9]	shell	--all --record $work/rec	$v	$v	ship it"'
check "  ... a tab in the unit check's words no new field, a double quote no quoted one" \
  'grep -q "	FAIL	1	node accel/cali '"'"'x'"'"'	" "$work/rec/checks.tsv"'
check "  ... each line names its record, which holds the unit, how it was checked, its output and verdict" \
  'rec=$work/rec/$(awk -F"\t" "\$3 == \"SER1\" { print \$9 }" "$work/rec/checks.tsv"); [ -f "$rec" ] &&
   grep -qx "serial: SER1" "$rec" && grep -qx "ro.serialno: A1" "$rec" && grep -qx "station: $HOSTNAME" "$rec" &&
   grep -qx "ro.build.fingerprint: acme/unit/u:5.1.1/LMY48/7:user/release-keys" "$rec" &&
   grep -qx "verdict: PASS (exit 0)" "$rec" && grep -qx "ok   a fact" "$rec" && grep -q "^time: 20[0-9-]*T[0-9:]*Z$" "$rec" &&
   grep -q "^started: 20[0-9-]*T[0-9:]*Z$" "$rec" && grep -qx "user: uid=2000(shell) gid=2000(shell) .*" "$rec" &&
   grep -qx "options: --all --record $work/rec" "$rec" && grep -qx "next: ship it" "$rec" && [ "$(grep -c "^uid=" "$rec")" = 0 ]'
check "  ... an empty ro.serialno said as such" \
  'rec=$work/rec/$(awk -F"\t" "\$3 == \"SER2\" { print \$9 }" "$work/rec/checks.tsv"); grep -qx "ro.serialno: (none: the unit gave an empty one)" "$rec"'
check "  ... no file left aside" '[ -z "$(find "$work/rec" -name ".*.tmp" -o -name ".checks.tsv.*[0-9]")" ]'
row "--record, one unit, as root: its row and record" 0 . 'SER1 device serialno=0123456789' -s SER1 --root --record "$work/one"
check "  ... the user root, the serial's leading 0 kept" \
  '[ "$(wc -l <"$work/one/checks.tsv")" = 2 ] && [ "$(tail -n 1 "$work/one/checks.tsv" | cut -f4,6,12,13)" = "0123456789	PASS	root	-s SER1 --root --record $work/one" ]'
row "--record, a unit never reached: its row, its properties said unread" 4 . '' -s SER9 --record "$work/none"
check "  ... (the row and the record)" \
  '[ "$(tail -n 1 "$work/none/checks.tsv" | cut -f3,6,12)" = "SER9	NO-PHONE	" ] && grep -qx "ro.serialno: (unread: the unit was not reached)" "$work/none"/2*.txt'
# Outside a git tree each script is named by its digest.
mkdir -p "$work/copy/scripts"; cp "$root/scripts/check-unit" "$root/scripts/unit-check.sh" "$work/copy/scripts/"
fresh "$work/adb" 'SER1 device'
ADB_STAND_IN=$work/adb PATH=$Stand_in:$PATH "$work/copy/scripts/check-unit" -s SER1 --record "$work/copyrec" >/dev/null 2>&1 </dev/null
check "a copy outside git: each script's version its sha256's first 12 digits" \
  '[ "$(tail -n 1 "$work/copyrec/checks.tsv" | cut -f14,15)" = "sha256 $(sha256sum <"$root/scripts/check-unit" | cut -c1-12)	sha256 $(sha256sum <"$root/scripts/unit-check.sh" | cut -c1-12)" ]'
# A station whose lock another holds waits for it: no line of its own goes in meanwhile.
fresh "$work/adb" 'SER1 device'; mkdir -p "$work/locked"
flock "$work/locked/.checks.tsv.lock" sleep 3 &
locker=$!; sleep 0.5
ADB_STAND_IN=$work/adb PATH=$Stand_in:$PATH "$root/scripts/check-unit" -s SER1 --record "$work/locked" >/dev/null 2>&1 </dev/null &
cu=$!; sleep 2
check "a station waits for the lock another holds before it changes checks.tsv" \
  '[ ! -e "$work/locked/checks.tsv" ] && wait "$locker" && wait "$cu" && [ "$(wc -l <"$work/locked/checks.tsv")" = 2 ]'
record_station() {  # record_station NAME: ten checks of two units, one after another
  local i
  for i in 1 2 3 4 5 6 7 8 9 10; do
    HOSTNAME=$1 ADB_STAND_IN=$work/$1 PATH=$Stand_in:$PATH "$root/scripts/check-unit" --all --record "$work/shared" >/dev/null 2>&1 </dev/null
  done
}
for s in stationA stationB; do
  mkdir -p "$work/$s"; outputs "$work/$s"; printf 'SER1 device out=pass\nSER2 device out=fail\n' >"$work/$s/units"
done
record_station stationA & record_station stationB & wait
check "two stations recording into one folder at once: one header, all 40 lines, whole" \
  '[ "$(grep -c "^time	" "$work/shared/checks.tsv")" = 1 ] && [ "$(wc -l <"$work/shared/checks.tsv")" = 41 ] &&
   [ "$(grep -c "	stationA	" "$work/shared/checks.tsv")" = 20 ] && [ -z "$(awk -F"\t" "NF != 16" "$work/shared/checks.tsv")" ] &&
   [ "$(ls "$work/shared" | grep -c "^20.*\.txt$")" = 40 ]'
harness_end
