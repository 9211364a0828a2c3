#!/usr/bin/env bash
# scripts/check-unit, the station's side, against a stand-in adb (tests/adb_stand_in/adb) whose
# units answer as 5.1's adbd does through Debian's adb: every transport, units in other states
# than "device", a lost adb root reply, a unit gone mid-check, several units at once, the
# records. The boot (boot51 with BOOT51_ADB=1) is the check on the real adbd.
#
#   check_unit.sh PROJECT
set -u
root=$1
. "$(dirname "$0")/harness.sh"
Stand_in=$(cd "$(dirname "$0")/adb_stand_in" && pwd)
export CHECK_UNIT_WAIT=3
# The G-sensor nodes' names as --nodes takes them, from the tool's table (sandbox.sh); the
# unit check's own table is held to it by device_files.sh.
G1=${Cali_Names[0]} G2=${Cali_Names[1]} G3=${Cali_Names[2]}

# What the unit check prints (the stand-in adds the pty's \r).
outputs() {
  printf 'ok   a fact\nunit-check: PASS\n' >"$1/pass"
  printf 'FAIL x: y\nunit-check: FAIL: node accel/cali\n' >"$1/fail"
  printf -- '--   x: not checked (y)\nunit-check: INCOMPLETE: the boot'"'"'s run in the log\n' >"$1/incomplete"
  printf 'ok   a fact\n/system/bin/sh: unit-check.sh[80]: syntax error\n' >"$1/none"
  printf 'FAIL x: y\nunit-check: FAIL: recalibrate: node accel/cali\n' >"$1/fail_where"
  printf 'FAIL x\nunit-check: FAIL (rework) node accel/cali\n' >"$1/fail_paren"
  printf 'unit-check: FAIL: node\taccel/cali "x"\n' >"$1/fail_tab"
}
# station DIR UNITS [VAR=VALUE]... ARGS...: check-unit with the stand-in's units (UNITS as
# printf's %b reads it, a line a unit) in DIR, in that environment; its output (stdout and
# stderr) in DIR/out, its status in $status.
station() {
  local dir=$1 units=$2 vars=()
  shift 2
  while [[ ${1:-} =~ ^[A-Z_]+= ]]; do vars+=("$1"); shift; done
  rm -rf "$dir"; mkdir -p "$dir"; outputs "$dir"
  printf '%b\n' "$units" >"$dir/units"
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
log() { grep -v '^done ' "$work/adb/log"; }

# One unit: the status is the unit check's last line's, whatever else adb says.
row "PASS is 0, and the unit check's lines are printed" 0 '^ok   a fact$' 'SER1 device out=pass' -s SER1
check "  ... the verdict its last line, without the pty's \\r" '[ "$(tail -n 1 "$work/adb/out")" = "unit-check: PASS" ]'
check "  ... every call for the unit names it" \
  '[ -z "$(log | grep -Ev "^(start-server|devices -l|kill-server)$" | grep -v "^-s SER1 ")" ] &&
   log | grep -q "^-s SER1 push .*/scripts/unit-check.sh /data/local/tmp/unit-check.sh$"'
row "FAIL is 1" 1 '^unit-check: FAIL: node accel/cali$' 'SER1 device out=fail' -s SER1
row "INCOMPLETE is 3" 3 '^unit-check: INCOMPLETE' 'SER1 device out=incomplete' -s SER1
row "no verdict line is 2" 2 'no verdict from the phone' 'SER1 device out=none' -s SER1
row "FAIL with a word for where the unit goes after it is 1" 1 'FAIL: recalibrate' 'SER1 device out=fail_where' -s SER1
row "FAIL with a word in brackets is 1" 1 'FAIL \(rework\)' 'SER1 device out=fail_paren' -s SER1
row "a push that fails is 2, though an old copy on the phone says PASS" 2 'adb push failed' 'SER1 device pushfail' -s SER1
check "  ... and the old copy is not run" '! log | grep -q "shell sh "'
row "a unit gone mid-check is 2, and said so" 2 'went away mid-check' 'SER1 device out=pass vanish' -s SER1
row "--rerun and --nodes reach the unit check" 0 PASS 'SER1 device' -s SER1 --rerun --nodes "$G1"
check "  ... and --rerun asks for adb root first" \
  'log | grep -q "^-s SER1 root$" && log | grep -q "^-s SER1 shell sh /data/local/tmp/unit-check.sh --rerun --nodes $G1\$"'
row "--root with its reply lost: back as root, then checked" 0 'adb root said: nothing \(its reply lost' 'SER1 device rootlost' CHECK_UNIT_WAIT=8 -s SER1 --root
check "  ... judged only once the unit says uid 0" \
  '[ "$(log | grep -n "shell id" | tail -n 1 | cut -d: -f1)" -lt "$(log | grep -n "shell sh" | cut -d: -f1)" ]'
row "--root on a user build: checked as the shell user" 0 'checking as the shell user' \
  'SER1 device user' -s SER1 --root
row "--wait-boot: checked once sys.boot_completed is 1" 0 PASS 'SER1 device booted_after=2' -s SER1 --wait-boot
row "--wait-boot: a unit still booting after the wait is 5" 5 'let it finish booting' 'SER1 device booted_after=60' -s SER1 --wait-boot

# Reaching the unit: any transport; a state other than "device" named with what to do;
# "no phone" only when adb lists nothing for it.
row "HOST:PORT: adb connect first" 0 PASS '10.0.0.5:5555 device tcp' -s 10.0.0.5:5555
check "  ... before the unit is looked for" 'log | grep -v start-server | head -n 1 | grep -qx "connect 10.0.0.5:5555"'
row "HOST:PORT refused: no phone, with adb connect's words" 4 "adb connect: failed to connect to '10.0.0.5:5555': Connection refused" \
  '10.0.0.5:5555 device tcp refused' -s 10.0.0.5:5555
row "usb:PATH picks the unit at that port" 0 PASS 'SER1 device usb:1-1 out=fail\nSER1 device usb:1-2' -s usb:1-2
check "  ... and goes to it by that path" 'log | grep -q "^-s usb:1-2 shell sh"'
row "ANDROID_SERIAL picks the unit, as adb's own" 0 PASS 'SER1 device out=fail\nSER2 device' ANDROID_SERIAL=SER2
row "no -s, one unit: that unit" 1 'unit-check: FAIL' 'SER1 device out=fail'
row "no -s, two units: says so, and how to choose" 2 'more than one unit attached: name one with -s SERIAL, or check them all with --all' \
  'SER1 device\nSER2 device'
row "unauthorized: 5, to accept the prompt" 5 "SER1 is unauthorized: accept the 'Allow USB debugging' prompt" 'SER1 unauthorized' -s SER1
row "no permissions: 5, the host's udev rule" 5 'udev rule' 'SER1 no-permissions' -s SER1
row "recovery: 5, to reboot it" 5 'SER1 is recovery: .*reboot it' 'SER1 recovery' -s SER1
row "sideload: 5, to reboot it" 5 'SER1 is sideload: .*reboot it' 'SER1 sideload' -s SER1
row "offline for the whole wait: 5, to replug it" 5 'SER1 is still offline after 3 s: .*replug' 'SER1 offline' -s SER1
row "a serial adb does not list: no phone within the wait, 4" 4 'no phone within 3 s: adb lists nothing for SER9' 'SER1 device' -s SER9
row "nothing attached: no phone, 4" 4 'no phone within 3 s: adb lists no unit' ''
row "adb that cannot start its server: 2, its words, not no phone" 2 "adb could not start its server: .*failed to start daemon" \
  'SER1 device' ADB_SERVER_FAILS=1 -s SER1
row "an adb server gone after it started: 2, adb's words, not no phone" 2 "adb failed: error: cannot connect to daemon" \
  'SER1 device' ADB_SERVER_DIES=1 -s SER1
row "--nodes with a name the unit check's table lacks: 2 at once" 2 "--nodes: no G-sensor node other/cali \\(known: $G1,$G2,$G3\\)" \
  'SER1 device' -s SER1 --nodes "$G1,other/cali"
check "  ... before adb is asked anything" '[ ! -s "$work/adb/log" ]'
row "the usage names the wait" 2 'waits CHECK_UNIT_WAIT seconds' '' --bogus

mkdir -p "$work/bin"   # a PATH with what check-unit uses, but no adb
for tool in bash env dirname sed awk paste grep mktemp tr tail rm date sync mv cat flock sleep wc tee mkdir; do
  ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
check "no adb on PATH: 2 at once, and says so" \
  'PATH=$work/bin "$root/scripts/check-unit" -s SER1 >"$work/noadb" 2>&1; [ $? = 2 ] &&
   grep -qx "check-unit: no adb on PATH (Debian: apt-get install adb)" "$work/noadb"'

# The station's standard input stays its own: a list read line by line is read to its end.
rm -rf "$work/adb"; mkdir -p "$work/adb"; outputs "$work/adb"; printf 'SER1 device\nSER2 device\nSER3 device\n' >"$work/adb/units"
printf 'SER1\nSER2\nSER3\n' >"$work/list"
while read -r serial; do
  ADB_STAND_IN=$work/adb PATH=$Stand_in:$PATH "$root/scripts/check-unit" -s "$serial" >/dev/null 2>&1
done <"$work/list"
check "a station's list read on stdin: every unit checked, the phone given none of it" \
  '[ "$(grep -c "shell sh" "$work/adb/log")" = 3 ] && [ ! -s "$work/adb/stdin" ]'

# The adb server: one check-unit started is ended; one that ran before is left.
row "an adb server it started is ended" 0 PASS 'SER1 device' -s SER1
check "  ... last" '[ "$(tail -n 1 "$work/adb/log")" = kill-server ]'
rm -rf "$work/adb/run" && mkdir -p "$work/adb/run" && : >"$work/adb/run/server" && : >"$work/adb/log"
ADB_STAND_IN=$work/adb PATH=$Stand_in:$PATH "$root/scripts/check-unit" -s SER1 >/dev/null 2>&1 </dev/null
check "one already running is left running" '! grep -q kill-server "$work/adb/log"'

# Several units at once: each checked in its own job, its output whole under its name, then a
# summary line a unit in the order given; the status the worst.
All='SER1 device serialno=A1 out=pass delay=1\nSER2 device serialno=A2 out=fail delay=1\nSER3 unauthorized\nSER4 device serialno=A4 out=incomplete delay=1'
row "--all: every unit listed, the worst status (FAIL)" 1 '^check-unit: SER2 A2 FAIL: node accel/cali$' "$All" --all
check "  ... a summary line a unit, in adb's order" \
  '[ "$(grep "^check-unit: SER" "$work/adb/out" | grep -v " is " | cut -d" " -f2-4)" = "SER1 A1 PASS
SER2 A2 FAIL:
SER3 ? NOT-READY:
SER4 A4 INCOMPLETE:" ]'
check "  ... each unit's lines whole under its own head" \
  'awk "/^=== check-unit: SER1\$/ { getline a; getline b; ok = a == \"ok   a fact\" && b == \"unit-check: PASS\" } END { exit !ok }" "$work/adb/out" &&
   awk "/^=== check-unit: SER2\$/ { getline a; getline b; ok = a == \"FAIL x: y\" && b == \"unit-check: FAIL: node accel/cali\" } END { exit !ok }" "$work/adb/out"'
check "  ... the units' checks run at once (each started before any ended)" \
  '[ "$(grep -n "^done " "$work/adb/log" | head -n 1 | cut -d: -f1)" -gt "$(grep -n "shell sh" "$work/adb/log" | tail -n 1 | cut -d: -f1)" ]'
row "several -s: those units only" 3 '^check-unit: SER4 A4 INCOMPLETE' "$All" -s SER4 -s SER1
check "  ... SER2 not checked" '! grep -q "SER2" "$work/adb/out"'
# The order of the worst: FAIL, no verdict, not ready, no phone, INCOMPLETE, PASS.
for pair in "1 out=fail|pushfail" "2 pushfail|unauthorized" "5 unauthorized|out=incomplete" "4 gone|out=incomplete" "3 out=incomplete|out=pass"; do
  want=${pair%% *} a=${pair#* } b=${a#*|} a=${a%|*}
  units="SER1 device $a\nSER2 device $b"
  [ "$a" = unauthorized ] && units="SER1 unauthorized\nSER2 device $b"
  [ "$b" = unauthorized ] && units="SER1 device $a\nSER2 unauthorized"
  [ "$a" = gone ] && units="SER2 device $b"
  row "the worst of {$a} and {$b} is $want" "$want" . "$units" -s SER1 -s SER2
done

# The records: a file a check, written aside then renamed; checks.tsv a header and a line a
# check, one field a column; two stations at once on one folder.
row "--record: PASS and FAIL recorded" 1 . 'SER1 device out=pass serialno=A1 fingerprint=acme/unit/u:5.1.1/LMY48/7:user/release-keys\nSER2 device out=fail_tab' \
  --all --record "$work/rec"
check "  ... checks.tsv: its header, then a line a unit of 9 fields" \
  '[ "$(head -n 1 "$work/rec/checks.tsv")" = "$(printf "time\tstation\tserial\tro.serialno\tro.build.fingerprint\tverdict\tstatus\tfacts\trecord")" ] &&
   [ "$(wc -l <"$work/rec/checks.tsv")" = 3 ] && [ -z "$(awk -F"\t" "NF != 9" "$work/rec/checks.tsv")" ]'
check "  ... a tab in the unit check's words no new field, a double quote no quoted one" \
  'grep -q "	FAIL	1	node accel/cali '"'"'x'"'"'	" "$work/rec/checks.tsv"'
check "  ... each line names its record, which holds the unit, its output and verdict" \
  'rec=$work/rec/$(awk -F"\t" "\$3 == \"SER1\" { print \$9 }" "$work/rec/checks.tsv"); [ -f "$rec" ] &&
   grep -qx "serial: SER1" "$rec" && grep -qx "ro.serialno: A1" "$rec" && grep -qx "station: $HOSTNAME" "$rec" &&
   grep -qx "ro.build.fingerprint: acme/unit/u:5.1.1/LMY48/7:user/release-keys" "$rec" &&
   grep -qx "verdict: PASS (exit 0)" "$rec" && grep -qx "ok   a fact" "$rec" && grep -q "^time: 20[0-9-]*T[0-9:]*Z$" "$rec"'
check "  ... no file left aside" '[ -z "$(find "$work/rec" -name ".*.tmp" -o -name ".checks.tsv.*[0-9]")" ]'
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
   [ "$(grep -c "	stationA	" "$work/shared/checks.tsv")" = 20 ] && [ -z "$(awk -F"\t" "NF != 9" "$work/shared/checks.tsv")" ] &&
   [ "$(ls "$work/shared" | grep -c "^20.*\.txt$")" = 40 ]'
harness_end
