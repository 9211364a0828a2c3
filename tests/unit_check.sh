#!/usr/bin/env bash
# The unit check's verdicts on a table of units: scripts/unit-check.sh run by mksh in a
# device root of its own, where 5.1's commands (getprop, logcat, dmesg, mount, id, start, /proc and
# toolbox's ls and hd) are stand-ins that give what such a unit gives, as root and as adb's
# shell user of a user build, and the .rc is the project's own (scripts/check-unit, the
# host's side, is tests/check_unit.sh's). The boot (boot51) is the check on 5.1's real shell
# and toolbox.
#
#   unit_check.sh PROJECT LOG_SINK
set -u
root=$1
Cali_Log_Sink=$2
. "$(dirname "$0")/harness.sh"
sandbox_required
command -v mksh >/dev/null || { echo "FAIL: no mksh (scripts/install-deps installs it)"; exit 1; }

Tool=/system/bin/sensor_cali_restore
Device=/dev/block/platform/msm_sdcc.1/by-name/factory
G=${Cali_Sources[0]} PL=${Cali_Sources[1]}
N1=${Cali_Nodes[0]} N2=${Cali_Nodes[1]} N3=${Cali_Nodes[2]} N4=${Cali_Nodes[3]}
S1=${Cali_Names[0]} S2=${Cali_Names[1]} S3=${Cali_Names[2]} S4=${Cali_Names[3]}
Stand_ins=$(dirname "$0")/unit_stand_ins

# The unit: a file under /unit for each command's output; ls a table of PATH<TAB>LINE for -Z
# and for -l, where a LINE of "!WHY" is its error, and "!" no line at all (a link it may
# stat but not read); hd the bytes of each factory file it may read, under /unit/bytes.
# The trace: one run a call, as 5.1's logcat shows it (a line a piece of each message).
#   run_trace PID TIME G PL: transfers 1-3 get G, 4 gets PL, each "READ|TEXT|WRITE[|SCAN]"
#   (TEXT as printf's %b reads it; WRITE a count, "nofile" or "nonode": that open failed;
#   SCAN sscanf's count, 3 if not given);
#   "G1|G|G2|G|G3" in place of G: each G-sensor transfer its own.
Good_G='10|12 -5 300\n|10' Good_PL='13|35 1200 4000\n|13'
transfer() {
  local source=$1 node=$2 read_count text write_count scan
  IFS='|' read -r read_count text write_count scan <<<"$3"
  printf '%s\n' 'Read_Sensor_Calibration [in]' "File_Str = $source" "Sys_Str = $node"
  if [ "$write_count" = nofile ]; then
    printf '%s\n' "open file error, File_Str = $source" 'Read_Sensor_Calibration [out]'
    return
  fi
  printf 'read %s bytes\nString_TMP = "%b"\nsscanf %s numbers\n(12, -5, 300)\n' "$read_count" "$text" "${scan:-3}"
  [ "$write_count" = nonode ] && echo "open file error, Sys_Str = $node" || echo "write $write_count bytes"
  echo 'Read_Sensor_Calibration [out]'
}
run_trace() {
  local pid=$1 time=$2 g1 g2 g3
  IFS='#' read -r g1 g2 g3 <<<"${3//|G|/#}"
  [ -z "$g2" ] && g2=$g1 g3=$g1
  { transfer "$G" "$N1" "$g1"; transfer "$G" "$N2" "$g2"; transfer "$G" "$N3" "$g3"; transfer "$PL" "$N4" "$4"; } |
    sed "s/^/$time $(printf '%5d %5d' "$pid" "$pid") D Velmo_Sensor_Cali: /" >>"$SANDBOX/unit/logcat.tag"
}
# A calibrated unit as root sees it: the tool ran once at boot (pid 83, 26 s after the
# kernel's start, right after logd) and logged its 40 lines; init has an error about another
# service only; logd has dropped nothing since it started. The living processes, as /proc
# gives them: pid, name, start in centiseconds of the kernel's clock.
Procs="1 init 1
2 kthreadd 1
40 ueventd 180
61 logd 2310
70 healthd 2330
95 zygote 2640
402 system_server 3040
1200 com.android.phone 15000"
# proc PID NAME START: a living process's /proc/PID/stat (5.1's kernels: 44 fields).
proc() {
  mkdir -p "$SANDBOX/unit/proc/$1"
  echo "$1 ($2) S 1 $1 0 0 -1 4194560 100 0 0 0 5 3 0 0 20 0 1 0 $3 9000000 300 4294967295" >"$SANDBOX/unit/proc/$1/stat"
}
# stats TOTAL NOW: logd's statistics of main, lines given since it started and held.
stats() {
  printf '        span -> size/num  main\nTotal   0:04:37.400000000 %s\nNow     0:04:36.800000000 %s\n' \
    "$((${1} * 75))/$1" "$((${2} * 75))/$2" >"$SANDBOX/unit/logcat.S"
}
good_unit() {
  mkdir -p "$SANDBOX/system" "$SANDBOX/unit/bytes" "$SANDBOX/unit/proc"
  cp -r "$Stand_ins" "$SANDBOX/system/bin"
  cp "$root/device/init.sensor_cali_restore.rc" "$SANDBOX/init.sensor_cali_restore.rc"
  cp "$root/scripts/unit-check.sh" "$SANDBOX/unit-check.sh"
  local u=$SANDBOX/unit line
  echo 'uid=0(root) gid=0(root) context=u:r:su:s0' >"$u/id"
  echo stopped >"$u/getprop.init.svc.sensor_cali"
  echo 1 >"$u/getprop.sys.boot_completed"
  echo '300.51 280.02' >"$u/proc/uptime"
  while read -r line; do proc $line; done <<<"$Procs"
  sandbox_bind "$u/proc" /proc
  stats 520 520
  echo 'main: ring buffer is 256Kb (38Kb consumed), max entry is 5120b, max payload is 4076b' >"$u/logcat.g"
  # The loaded policy's permissions of class file, as selinuxfs lists them (5.1's: no "map").
  mkdir -p "$SANDBOX/sys/fs/selinux/class/file/perms"
  (cd "$SANDBOX/sys/fs/selinux/class/file/perms" && touch ioctl read write create getattr setattr open execute)
  cat >"$u/dmesg" <<'EOF2'
<6>[    0.000000] Booting Linux on physical CPU 0x0
<3>[    2.810000] init: cannot find '/system/bin/rild', disabling 'ril-daemon'
<6>[    3.120000] EXT4-fs (mmcblk0p20): mounted filesystem with ordered data mode. Opts: (null)
EOF2
  cat >"$u/mounts" <<EOF2
rootfs / rootfs ro,seclabel 0 0
/dev/block/platform/msm_sdcc.1/by-name/system /system ext4 ro,seclabel,relatime 0 0
$Device /factory ext4 ro,seclabel,context=u:object_r:factoryfs:s0,nosuid,nodev,noatime 0 0
EOF2
  echo '--------- beginning of main' >"$u/logcat.tag"
  run_trace 83 '12-24 20:18:26.006' "$Good_G" "$Good_PL"
  { echo '--------- beginning of main'
    echo '12-24 20:18:23.100    61    61 I logd    : logd started'
    echo '12-24 20:18:30.400   402   402 I SensorService: started'; } >"$u/logcat.other"
  printf '%s\t%s\n' \
    "$Tool" '-rwxr-xr-x root     shell             u:object_r:sensor_cali_restore_exec:s0 sensor_cali_restore' \
    "$N1" '-rw-rw---- system   input             u:object_r:sysfs_sensor_cali:s0 cali' \
    "$N2" '-rw-rw---- system   input             u:object_r:sysfs_sensor_cali:s0 Velmo_Calibration' \
    "$N3" '-rw-rw---- system   input             u:object_r:sysfs_sensor_cali:s0 bma2x2_cali' \
    "$N4" '-rw-rw---- system   system            u:object_r:sysfs_sensor_cali:s0 PL_Calibration' >"$u/ls-Z"
  printf '%s\t%s\n' \
    "$G" '-rw-r--r-- root     root           10 2026-11-02 14:10 Gsensor_cali.txt' \
    "$PL" '-rw-r--r-- root     root           13 2026-11-02 14:10 PLsensor_cali.txt' >"$u/ls-l"
  printf '%s\t%s\n' \
    /factory 'drwxr-xr-x root     root              2026-11-02 14:10 factory' \
    "${G%/*}" 'drwxr-xr-x root     root              2026-11-02 14:10 sensors_cali' >"$u/ls-ld"
  printf '12 -5 300\n' >"$u/bytes/Gsensor_cali.txt"
  printf '35 1200 4000\n' >"$u/bytes/PLsensor_cali.txt"
}

# Faults, each applied to a good unit. set_ls TABLE PATH LINE: a path's line in ls's table
# (none: the path does not exist).
set_ls() {
  grep -vF "$2"$'\t' "$SANDBOX/unit/ls$1" >"$SANDBOX/unit/ls.new"
  [ -n "$3" ] && printf '%s\t%s\n' "$2" "$3" >>"$SANDBOX/unit/ls.new"
  mv "$SANDBOX/unit/ls.new" "$SANDBOX/unit/ls$1"
}
new_trace() { echo '--------- beginning of main' >"$SANDBOX/unit/logcat.tag"; [ $# = 0 ] || run_trace 83 '12-24 20:18:26.006' "$@"; }
kmsg() { echo "$1" >>"$SANDBOX/unit/dmesg"; }
ring() { echo "main: ring buffer is 256Kb ($1 consumed), max entry is 5120b, max payload is 4076b" >"$SANDBOX/unit/logcat.g"; }
# adb's shell user on a user build (5.1's shell.te, android_filesystem_config.h, adb.c): it
# reads dmesg (syslog_read; init sets no dmesg_restrict) and the .rc (root shell 0750), and
# with the policy's grants for it sees the labels of the tool and the nodes and the factory
# files' owners, modes and sizes; it cannot read the files themselves (hd: no bytes).
as_shell() {
  echo 'uid=2000(shell) gid=2000(shell) groups=1004(input),1007(log),1011(adb),1015(sdcard_rw),1028(sdcard_r),3001(net_bt_admin),3002(net_bt),3003(inet),3006(net_bw_stats) context=u:r:shell:s0' >"$SANDBOX/unit/id"
  rm -r "$SANDBOX/unit/bytes"
}
# Without those grants (5.1's policy alone): no search of /factory, no getattr on the tool's
# or the nodes' types.
as_shell_ungranted() {
  as_shell
  local path
  for path in "$Tool" "${Cali_Nodes[@]}"; do set_ls -Z "$path" '!Permission denied'; done
  for path in "$G" "$PL"; do set_ls -l "$path" '!Permission denied'; done
}
# A unit of one accelerometer part: the other parts' nodes are absent, their opens traced.
part() {
  local have=$1 n g=() i=0
  for n in "$N1" "$N2" "$N3"; do
    if [[ " $have " == *" $n "* ]]; then g+=("$Good_G"); else g+=('10|12 -5 300\n|nonode'); set_ls -Z "$n" ''; fi
  done
  new_trace "${g[0]}|G|${g[1]}|G|${g[2]}" "$Good_PL"
}
part_cali() { part "$N1"; }
part_velmo() { part "$N2"; }
part_bma2x2() { part "$N3"; }
part_cali_bma2x2() { part "$N1 $N3"; }
no_g_sensor() { part ""; }
pl_missing() { set_ls -Z "$N4" ''; new_trace "$Good_G" '13|35 1200 4000\n|nonode'; }
service_running() { echo running >"$SANDBOX/unit/getprop.init.svc.sensor_cali"; }
never_started() { rm "$SANDBOX/unit/getprop.init.svc.sensor_cali"; new_trace; }
execve_failed() { kmsg "<3>[    4.020000] init: cannot execve('$Tool'): Permission denied"; new_trace; }
no_domain() {
  kmsg '<3>[    4.010000] init: Warning!  Service sensor_cali needs a SELinux domain defined; please fix!'
  set_ls -Z "$Tool" '-rwxr-xr-x root     shell             u:object_r:system_file:s0 sensor_cali_restore'
}
generic_labels() {
  set_ls -Z "$N1" '-rw-rw---- system   input             u:object_r:sysfs:s0 cali'
  kmsg '<5>[    4.100000] type=1400 audit(4.090:7): avc:  denied  { write } for  pid=83 comm="sensor_cali_res" name="cali" dev="sysfs" ino=9823 scontext=u:r:sensor_cali_restore:s0 tcontext=u:object_r:sysfs:s0 tclass=file permissive=0'
  new_trace '10|12 -5 300\n|nonode|G|'"$Good_G|G|$Good_G" "$Good_PL"
}
wrong_owner() { set_ls -Z "$N4" '-rw-r--r-- root     root              u:object_r:sysfs_sensor_cali:s0 PL_Calibration'; }
# The factory files could not be opened: not mounted, or root's alone.
no_files_traced() { new_trace '||nofile' '||nofile'; }
unmounted() {
  no_files_traced
  grep -v ' /factory ' "$SANDBOX/unit/mounts" >"$SANDBOX/unit/x"; mv "$SANDBOX/unit/x" "$SANDBOX/unit/mounts"
  set_ls -l "$G" ''; set_ls -l "$PL" ''
}
# An erased partition: the device is there, the mount failed.
factory_erased() { unmounted; mkdir -p "$SANDBOX${Device%/*}"; : >"$SANDBOX$Device"; }
# The same, as the shell user, whom the policy keeps out of /dev/block's folders (lstat: EACCES).
factory_erased_unseen() { unmounted; as_shell; set_ls -l "$Device" '!Permission denied'; }
# The .rc's by-name link is not this board's: nothing is mounted and nobody says why.
factory_no_device() { unmounted; }
no_context() { sed -i 's/context=u:object_r:factoryfs:s0,//' "$SANDBOX/unit/mounts"; }
root_only() {
  no_files_traced
  set_ls -l "$G" '-rw------- root     root           10 2026-11-02 14:10 Gsensor_cali.txt'
  set_ls -l "$PL" '-rw------- root     root           13 2026-11-02 14:10 PLsensor_cali.txt'
  kmsg '<5>[    4.100000] type=1400 audit(4.090:9): avc:  denied  { dac_override } for  pid=83 comm="sensor_cali_res" capability=1 scontext=u:r:sensor_cali_restore:s0 tcontext=u:r:sensor_cali_restore:s0 tclass=capability permissive=0'
}
# What the line may write: an empty file, one longer than the tool reads, one padded with
# zero bytes, a link to the text.
empty_file() { new_trace '0||0' "$Good_PL"; set_ls -l "$G" '-rw-r--r-- root     root            0 2026-11-02 14:10 Gsensor_cali.txt'; : >"$SANDBOX/unit/bytes/Gsensor_cali.txt"; }
Long_Text='12 -5 300 1.0021345 0.9987126 1.00042318 20150612\n'
long_file() {
  new_trace "39|${Long_Text:0:39}|39" "$Good_PL"
  set_ls -l "$G" '-rw-r--r-- root     root           50 2026-11-02 14:10 Gsensor_cali.txt'
  printf "$Long_Text" >"$SANDBOX/unit/bytes/Gsensor_cali.txt"
}
zero_padded() {
  new_trace '32|12 -5 300\n|10' "$Good_PL"
  set_ls -l "$G" '-rw-r--r-- root     root           32 2026-11-02 14:10 Gsensor_cali.txt'
  { printf '12 -5 300\n'; head -c 22 /dev/zero; } >"$SANDBOX/unit/bytes/Gsensor_cali.txt"
}
# The trace says the text ended at a zero byte the file does not have.
zero_not_in_file() { new_trace '32|12 -5 300\n|10' "$Good_PL"; set_ls -l "$G" '-rw-r--r-- root     root           32 2026-11-02 14:10 Gsensor_cali.txt'; printf '%032d' 7 >"$SANDBOX/unit/bytes/Gsensor_cali.txt"; }
symlinked() {
  set_ls -l "$G" 'lrwxrwxrwx root     root              2026-11-02 14:10 Gsensor_cali.txt -> Gsensor_cali_v1.txt'
  set_ls -l "${G%/*}/Gsensor_cali_v1.txt" '-rw-r--r-- root     root           10 2026-11-02 14:10 Gsensor_cali_v1.txt'
}
symlink_denied() {
  symlinked
  new_trace '||nofile' "$Good_PL"
  kmsg '<5>[    4.100000] type=1400 audit(4.090:9): avc:  denied  { read } for  pid=83 comm="sensor_cali_res" name="Gsensor_cali.txt" dev="mmcblk0p30" ino=12 scontext=u:r:sensor_cali_restore:s0 tcontext=u:object_r:factoryfs:s0 tclass=lnk_file permissive=0'
}
writes_failed() { new_trace '10|12 -5 300\n|-1' '13|35 1200 4000\n|-1'; }
short_write() { new_trace '10|12 -5 300\n|4|G|'"$Good_G|G|$Good_G" "$Good_PL"; }
three_transfers() { new_trace "$Good_G" "$Good_PL"; head -n -10 "$SANDBOX/unit/logcat.tag" >"$SANDBOX/unit/x"; mv "$SANDBOX/unit/x" "$SANDBOX/unit/logcat.tag"; }
# Later runs, by hand: pid 1311, forked after pid 1200 (150 s, past logd's start and the
# boot's 120 s); pid 500 (between pids 402, at 30 s, and 1200): a fork no process places.
later_run_good() { new_trace "$(sed 's/|10$/|-1/' <<<"$Good_G")" '13|35 1200 4000\n|-1'; run_trace 1311 '12-24 20:21:00.120' "$Good_G" "$Good_PL"; }
later_run_bad() { run_trace 1311 '12-24 20:21:00.120' '10|12 -5 300\n|-1' '13|35 1200 4000\n|-1'; }
# A probe's rerun seconds after the boot's, both within the boot's first minutes.
rerun_soon() { run_trace 120 '12-24 20:18:40.000' '10|12 -5 300\n|-1' '13|35 1200 4000\n|-1'; }
only_later_run() { new_trace; run_trace 1311 '12-24 20:21:00.120' "$Good_G" "$Good_PL"; }
# A run forked a minute after logd's start (pid 600, before pid 610 at 60 s): no boot's.
run_a_minute_later() { new_trace; run_trace 600 '12-24 20:19:00.000' "$Good_G" "$Good_PL"; proc 610 dumpsys 6000; }
only_unplaced_run() { new_trace; run_trace 500 '12-24 20:19:10.000' "$Good_G" "$Good_PL"; }
# The wall clock stepped back ten minutes after the boot, then a later run: logd files lines
# by their time stamps, so the later run's come first in the log.
later_run_first() {
  local boot=$SANDBOX/unit/boot.tag
  grep -v '^-' "$SANDBOX/unit/logcat.tag" >"$boot"
  new_trace; run_trace 1311 '12-24 20:10:40.120' "$@"; cat "$boot" >>"$SANDBOX/unit/logcat.tag"
}
clock_back_later_bad() { later_run_first '10|12 -5 300\n|-1' '13|35 1200 4000\n|-1'; }
clock_back_later_good() { new_trace '||nofile' '||nofile'; later_run_first "$Good_G" "$Good_PL"; }
# The clock unset at the boot (an RTC never set: 1970) and set later.
clock_1970() { sed -i 's/^12-24 20:18:/01-01 00:00:/' "$SANDBOX/unit/logcat.tag" "$SANDBOX/unit/logcat.other"; }
# Pids wrapped since the boot: a process with a low pid started long after higher ones.
pids_wrapped() { proc 30 dex2oat 900000; }
# A boot from charger mode: "on boot", logd and the tool minutes after the kernel's start.
charger_boot() {
  rm -r "$SANDBOX/unit/proc"/[0-9]*
  proc 1 init 1; proc 61 logd 24000; proc 70 healthd 24020; proc 95 zygote 24400; proc 402 system_server 24800
  echo '600.00 500.00' >"$SANDBOX/unit/proc/uptime"
  echo 1 >"$SANDBOX/unit/getprop.sys.boot_from_charger_mode"
}
# logd restarted since the boot: it holds nothing from before.
logd_restarted() { rm -r "$SANDBOX/unit/proc/61"; proc 1250 logd 16000; new_trace; stats 40 40; }
# logd restarted within the boot's first minutes: the kernel's ring shows its two starts.
logd_restarted_early() {
  kmsg '<6>[    3.400000] logd.auditd: start'; kmsg '<6>[   40.100000] logd.auditd: start'
  rm -r "$SANDBOX/unit/proc/61"; proc 405 logd 4010; new_trace; stats 40 40
}
# A check before the boot's run ended: init says running, the trace is cut.
run_not_ended() { service_running; head -n 25 "$SANDBOX/unit/logcat.tag" >"$SANDBOX/unit/x"; mv "$SANDBOX/unit/x" "$SANDBOX/unit/logcat.tag"; }
boot_not_ended() { rm "$SANDBOX/unit/getprop.init.svc.sensor_cali" "$SANDBOX/unit/getprop.sys.boot_completed"; new_trace; }
# A unit checked hours after its boot: the kernel's ring and logd's main ring moved on (logd
# was given more lines than it holds).
ring_moved_on() { printf '<7>[  250.310000] healthd: battery l=81\n' >"$SANDBOX/unit/dmesg"; }
log_pruned() { new_trace; ring 243Kb; stats 9100 3310; }
aged() { ring_moved_on; log_pruned; }
pruned_kept_run() { ring 250Kb; stats 9100 3310; }
# A station's logcat -c: main is empty, the Now line has no counts.
log_cleared() { new_trace; : >"$SANDBOX/unit/logcat.other"; printf '        span -> size/num  main\nTotal   0:04:37.400000000 39000/520\nNow     0:04:37.400000000\n' >"$SANDBOX/unit/logcat.S"; }
# A low-memory board's 64 KB ring, pruned.
small_ring() { new_trace; echo 'main: ring buffer is 64Kb (58Kb consumed), max entry is 5120b, max payload is 4076b' >"$SANDBOX/unit/logcat.g"; stats 3042 314; }
# A user build's logd keeps no statistics: its Now line only.
user_build() { printf '        span -> size/num  main\nNow     0:04:36.800000000 39000/520\n' >"$SANDBOX/unit/logcat.S"; }
no_trace() { new_trace; }
tool_denied() { kmsg '<5>[    4.100000] type=1400 audit(4.090:9): avc:  denied  { read } for  pid=83 comm="sensor_cali_res" name="PLsensor_cali.txt" dev="mmcblk0p30" ino=12 scontext=u:r:sensor_cali_restore:s0 tcontext=u:object_r:factoryfs:s0 tclass=file permissive=1'; }
newer_kernel() { kmsg '<5>[    4.090000] type=1400 audit(4.080:8): avc: denied { map } for pid=83 comm="sensor_cali_res" path="/system/bin/sensor_cali_restore" dev="mmcblk0p22" ino=71 scontext=u:r:sensor_cali_restore:s0 tcontext=u:object_r:sensor_cali_restore_exec:s0 tclass=file permissive=1'; }
# logd's copy of a denial in main (5.1's LogAudit: the comm as the tag, its pid in the header).
logd_denial() { echo "12-24 20:18:26.050    83    83 W sensor_cali_res: type=1400 audit(0.0:9): avc: denied { $1 } for name=\"PLsensor_cali.txt\" dev=\"mmcblk0p30\" ino=12 scontext=$2 tcontext=u:object_r:factoryfs:s0 tclass=file permissive=0" >>"$SANDBOX/unit/logcat.other"; }
denial_in_log_only() { ring_moved_on; logd_denial read u:r:sensor_cali_restore:s0; }
others_denial_of_tool() {
  kmsg '<5>[    4.100000] type=1400 audit(4.090:9): avc:  denied  { sigkill } for  pid=1 comm="init" scontext=u:r:init:s0 tcontext=u:r:sensor_cali_restore:s0 tclass=process permissive=0'
  logd_denial getattr u:r:shell:s0
}
# --rerun: init's start reruns the tool (the stand-in start) with the boot's run's lines.
rerun_stand_in() { sed -n 's/^.*    83    83 //p' "$SANDBOX/unit/logcat.tag" >"$SANDBOX/unit/rerun.trace"; }
# The log cleared, then the rerun, forked after the check's own shell (pid 1390, 160 s).
rerun_after_clear() { rerun_stand_in; log_cleared; proc 1390 sh 16000; }
rerun_failed() { rerun_stand_in; sed -i 's/write 1[03] bytes/write -1 bytes/' "$SANDBOX/unit/rerun.trace"; }
# Texts that are no calibration: a failed station's verdict; a text cut to two numbers; a
# zero byte with more text after it (the trace shows up to the zero).
ng_text() { new_trace '3|NG\n|3|0' "$Good_PL"; set_ls -l "$G" '-rw-r--r-- root     root            3 2026-11-02 14:10 Gsensor_cali.txt'; printf 'NG\n' >"$SANDBOX/unit/bytes/Gsensor_cali.txt"; }
cut_text() { new_trace '6|12 -5\n|6|2' "$Good_PL"; set_ls -l "$G" '-rw-r--r-- root     root            6 2026-11-02 14:10 Gsensor_cali.txt'; printf '12 -5\n' >"$SANDBOX/unit/bytes/Gsensor_cali.txt"; }
zero_then_text() {
  zero_padded
  { printf '12 -5 300\n'; head -c 10 /dev/zero; printf '7 7 7 7 7 7\n'; } >"$SANDBOX/unit/bytes/Gsensor_cali.txt"
}
# A text of exactly the 39 bytes the tool reads.
Text_39='12 -5 300 1.0021345 0.9987126 1.000423\n'
text_39() {
  new_trace "39|$Text_39|39" "$Good_PL"
  set_ls -l "$G" '-rw-r--r-- root     root           39 2026-11-02 14:10 Gsensor_cali.txt'
  printf "$Text_39" >"$SANDBOX/unit/bytes/Gsensor_cali.txt"
}
# A relative link to a 50-byte file beside it: its size is the target's, in the link's folder.
symlink_long() {
  new_trace "39|${Long_Text:0:39}|39" "$Good_PL"
  set_ls -l "$G" 'lrwxrwxrwx root     root              2026-11-02 14:10 Gsensor_cali.txt -> Gsensor_cali_v1.txt'
  set_ls -l "${G%/*}/Gsensor_cali_v1.txt" '-rw-r--r-- root     root           50 2026-11-02 14:10 Gsensor_cali_v1.txt'
}
# A 39-byte read of a file whose size this user cannot see (the nodes it can).
size_unseen_39() { text_39; as_shell; set_ls -l "$G" '!Permission denied'; }
# A board's own .rc: the light sensor's node system input 0640; the node as that .rc sets it,
# or as the tool's table has it.
board_rc() {
  sed -i "s|^\( *chown\) system system $N4\$|\1 system input $N4|; s|^\( *chmod\) 0660 $N4\$|\1 0640 $N4|" "$SANDBOX/init.sensor_cali_restore.rc"
  grep -q "chmod 0640 $N4" "$SANDBOX/init.sensor_cali_restore.rc" || echo "    (the .rc's chmod line for $N4 not found)"
}
board_rc_node() { board_rc; set_ls -Z "$N4" '-rw-r----- system   input             u:object_r:sysfs_sensor_cali:s0 PL_Calibration'; }
# The factory folder closed (0700), its files 0644.
folder_closed() { no_files_traced; set_ls -ld "${G%/*}" 'drwx------ root     root              2026-11-02 14:10 sensors_cali'; }
# A node the tool could not open: it came after "on boot", as its driver made it.
node_late() { set_ls -Z "$N1" '-rw-rw-rw- root     root              u:object_r:sysfs:s0 cali'; new_trace '10|12 -5 300\n|nonode|G|'"$Good_G|G|$Good_G" "$Good_PL"; }
# /factory a link to the board's own mount.
factory_link() {
  set_ls -ld /factory 'lrwxrwxrwx root     root              2026-11-02 14:10 factory -> /mnt/vendor/factory'
  sed -i 's| /factory | /mnt/vendor/factory |' "$SANDBOX/unit/mounts"
}
factory_link_unmounted() { factory_link; no_files_traced; grep -v ' /mnt/vendor/factory ' "$SANDBOX/unit/mounts" >"$SANDBOX/unit/x"; mv "$SANDBOX/unit/x" "$SANDBOX/unit/mounts"; }
# Two parts' nodes (cali and bma2x2), the bma2x2 write failed: --nodes names cali alone.
spare_part_failed() { part "$N1 $N3"; new_trace "$Good_G"'|G|10|12 -5 300\n|nonode|G|10|12 -5 300\n|-1' "$Good_PL"; }
good() { :; }

# check_unit NAME FAULTS VERDICT [ARG...]: the unit check's last line on a good unit with
# FAULTS applied in turn must be VERDICT ("PASS", "FAIL: facts" or "INCOMPLETE: facts"), its exit
# status 0, 1 or 3 with it; or "USAGE": the usage line and 2.
check_unit() {
  local name=$1 fault=$2 verdict=$3 status out want_status
  shift 3
  sandbox_new
  good_unit
  for fault in $fault; do "$fault"; done
  mkdir -p "$work/out"
  out=$(sandbox_command "$work/out" /bin/true /usr/bin/env PATH=/system/bin:/usr/bin mksh /unit-check.sh "$@" 2>&1)
  status=$?
  local last="unit-check: $verdict"
  case $verdict in
    PASS) want_status=0 ;; FAIL:*) want_status=1 ;; INCOMPLETE:*) want_status=3 ;;
    USAGE) want_status=2 last="usage: unit-check.sh [--nodes NAME[,NAME]] [--rerun]" ;;
  esac
  local ok=1
  [ "$(tail -n 1 <<<"$out")" = "$last" ] && [ "$status" = "$want_status" ] || ok=0
  [ "$ok" = 1 ] || { echo "    want 'unit-check: $verdict' (exit $want_status), got exit $status:"; sed 's/^/      /' <<<"$out"; }
  unit_out=$out
  [ -n "${UNIT_CHECK_SHOW:-}" ] && sed "s/^/      /" <<<"$out"
  sandbox_done
  verdict "$name" "$ok"
}
said() { grep -qF -- "$1" <<<"$unit_out"; }
Nodes_G="node $S1; node $S2; node $S3"
Nodes_All="$Nodes_G; node $S4"

# Where a FAILed unit goes.
Cal="recalibrate" Files="rework the factory files" Board="the board or its build"

# The unit and who checks it.
check_unit "a calibrated unit, as root" good PASS
check_unit "a calibrated unit, as adb's shell user of a user build" "as_shell user_build" PASS
check_unit "the shell user without the policy's grants: what it cannot see is not checked, never passed" \
  as_shell_ungranted "INCOMPLETE: own domain; $Nodes_All"
for p in cali velmo bma2x2 cali_bma2x2; do
  check_unit "a unit of one part ($p), as root" "part_$p" PASS
  check_unit "  ... as the shell user" "part_$p as_shell" PASS
done
check_unit "a unit of part cali names the part's node, and the others' as another part's" part_cali PASS
check "  ... on one info line" 'said "info G-sensor part: this unit has $S1; it lacks $S2, $S3 (another part'"'"'s)"'
check_unit "--nodes: a node the maker names that the unit lacks" part_cali "FAIL: node $S3 => $Board" --nodes "$S1,$S3"
check_unit "--nodes: the nodes the unit has" part_cali_bma2x2 PASS --nodes "$S1,$S3"
check_unit "--nodes: a part's node it does not name is not judged" spare_part_failed PASS --nodes "$S1"
check "  ... and says so" 'said "info node $S3: not named by --nodes: not judged"'
check_unit "  ... without --nodes, that node fails" spare_part_failed "FAIL: node $S3 => $Board"
check_unit "no G-sensor node at all" no_g_sensor "FAIL: G-sensor node => $Board"
check "  ... and names the table's nodes" 'said "this unit has none of $S1, $S2, $S3"'
check_unit "no PL_Calibration" pl_missing "FAIL: node $S4 => $Board"

# The service, its domain, the partition.
check_unit "a check before the boot's run ended" run_not_ended "INCOMPLETE: service ran and ended; node $S3; node $S4"
check "  ... and asks to check again" 'said "check again in a few seconds"'
check_unit "a check before init reached the service" boot_not_ended "INCOMPLETE: the boot's run in the log; service ran and ended"
check_unit "the service never started" never_started "FAIL: the boot's run in the log; service ran and ended => $Board"
check_unit "init could not execve the tool" execve_failed "FAIL: the boot's run in the log; service ran and ended => $Board"
check_unit "the tool ran outside its domain" no_domain "FAIL: own domain => $Board"
check_unit "the factory partition is erased" factory_erased "FAIL: factory mounted; $Nodes_All => $Files"
check "  ... and says the device is there" 'said "though $Device exists"'
check_unit "the factory partition is erased, as the shell user, who may not search /dev/block" factory_erased_unseen "FAIL: factory mounted; $Nodes_All => $Files"
check "  ... and says it cannot see the device, not that it is missing" 'said "whether $Device exists this user cannot see ($Device: Permission denied)"'
check_unit "the .rc names a device the board does not have" factory_no_device "FAIL: factory mounted; $Nodes_All => $Board"
check "  ... and says so" 'said "$Device, named in /init.sensor_cali_restore.rc, does not exist"'
check_unit "/factory mounted without context=" no_context "FAIL: factory mounted => $Board"
check_unit "/factory a link to the board's own mount" factory_link PASS
check_unit "/factory a link to a folder nothing is mounted on" factory_link_unmounted "FAIL: factory mounted; $Nodes_All => $Board"

# The nodes and what each got, judged from the trace, as root and as the shell user.
check_unit "every write -1 bytes" writes_failed "FAIL: $Nodes_All => $Board"
check_unit "  ... as the shell user without the grants, who cannot see the files" "writes_failed as_shell_ungranted" "FAIL: $Nodes_All => $Board"
check "  ... and says write -1" 'said "FAIL node $S1: write -1 bytes"'
check_unit "a node got fewer bytes than its text" short_write "FAIL: node $S1 => $Board"
check_unit "three transfers of four in the log" three_transfers "FAIL: node $S4 => $Board"
check_unit "a node kept the generic sysfs label, and the tool was denied it" generic_labels "FAIL: node $S1; no denial of the tool's domain => $Board"
check_unit "a node that came after on boot, as its driver made it" node_late "FAIL: node $S1 => $Board"
check "  ... and names its label, owner and mode" 'said "could not open the node, now -rw-rw-rw- root     root              u:object_r:sysfs:s0"'
check_unit "a node's owner and mode are not the .rc's" wrong_owner "FAIL: node $S4 => $Board"
check_unit "a board's .rc with its own owner and mode, the node as it sets" board_rc_node PASS
check_unit "  ... the node as the tool's table has it, not the board's .rc" board_rc "FAIL: node $S4 => $Board"
check "  ... and names the .rc's" 'said "-rw-rw---- system system, not -rw-r----- system input as /init.sensor_cali_restore.rc sets"'
check_unit "a denial of the tool's domain" tool_denied "FAIL: no denial of the tool's domain => $Board"
check_unit "a denial that only logd's copy in main still holds" denial_in_log_only "FAIL: no denial of the tool's domain => $Board"
check_unit "other domains' denials naming the tool's process" others_denial_of_tool PASS
check_unit "a denial of a permission the policy does not define (a newer kernel's map)" newer_kernel PASS
check "  ... and says so" 'said "permissions its policy does not define, e.g. { map } file"'

# The factory files as the line wrote them.
check_unit "an empty factory file" empty_file "FAIL: $Nodes_G => $Cal"
check "  ... and says it is 0 bytes" 'said "Gsensor_cali.txt is 0 bytes: no calibration"'
check_unit "a factory file longer than 39 bytes" long_file "FAIL: $Nodes_G => $Cal"
check "  ... and says the node got a cut text" 'said "longer than the 39 the tool reads"'
check_unit "a factory file of exactly 39 bytes" text_39 PASS
check_unit "a relative link to a file longer than 39 bytes" symlink_long "FAIL: $Nodes_G => $Cal"
check_unit "a 39-byte read whose file's size the shell user cannot see" size_unseen_39 "INCOMPLETE: $Nodes_G"
check_unit "a text of 39 bytes whose file the shell user cannot stat" "long_file as_shell_ungranted" "INCOMPLETE: own domain; $Nodes_All"
check_unit "a station's NG in place of the values" ng_text "FAIL: $Nodes_G => $Cal"
check "  ... and says the unit needs calibrating" 'said "is not three integers (sscanf 0 numbers): the unit needs calibrating"'
check_unit "a text cut to two numbers" cut_text "FAIL: $Nodes_G => $Cal"
check_unit "a file padded with zero bytes, as root" zero_padded PASS
check_unit "a file padded with zero bytes, as the shell user" "zero_padded as_shell" PASS
check "  ... and says where the file has the zero is not checked" 'said "the file'"'"'s bytes after it not checked"'
check_unit "text after the zero bytes, as root" zero_then_text "FAIL: $Nodes_G => $Cal"
check_unit "a text cut short where the file has no zero byte" zero_not_in_file "FAIL: $Nodes_G => $Board"
check_unit "a factory file that is a symlink the tool followed" symlinked PASS
check_unit "a symlinked factory file the tool may not follow" symlink_denied "FAIL: $Nodes_G; no denial of the tool's domain => $Files, $Board"
check "  ... and says it is a link" 'said "it is a symbolic link (lrwxrwxrwx root root) to Gsensor_cali_v1.txt:"'
check_unit "factory files root's alone" root_only "FAIL: $Nodes_All; no denial of the tool's domain => $Files, $Board"
check "  ... and names their owner and mode" 'said "it is -rw------- root root: the tool runs as system"'
check_unit "a closed folder with readable files" folder_closed "FAIL: $Nodes_All => $Files"
check "  ... and names the folder's mode" 'said "its folder /factory/sensors_cali is drwx------ root root: system cannot search it"'

# Which run is the boot's, told from the pids and the processes' starts, not the wall clock.
check_unit "the boot's run failed, a later run by hand did not" later_run_good "FAIL: $Nodes_All => $Board"
check "  ... and names the later run" 'said "info a later run: pid 1311, a higher pid than the boot'"'"'s run (pid 83): not judged"'
check_unit "the boot's run wrote whole, a later run failed" later_run_bad PASS
check_unit "a rerun seconds after the boot's run: the boot's is judged" rerun_soon PASS
check_unit "only a later run in a log that holds everything since the boot" only_later_run "FAIL: the boot's run in the log => $Board"
check_unit "only a run whose fork no living process places" only_unplaced_run "INCOMPLETE: the boot's run in the log"
check_unit "only a run forked a minute after logd's start" run_a_minute_later "INCOMPLETE: the boot's run in the log"
check_unit "the clock stepped back, a later failed run first in the log" clock_back_later_bad PASS
check_unit "the clock stepped back, a later good run first in the log, the boot's failed" clock_back_later_good "FAIL: $Nodes_All => $Board"
check_unit "the clock unset at the boot (1970), set later" clock_1970 PASS
check_unit "pids wrapped since the boot" pids_wrapped "INCOMPLETE: the boot's run in the log"
check_unit "a boot from charger mode, minutes after the kernel's start" charger_boot PASS
check_unit "logd restarted since the boot" logd_restarted "INCOMPLETE: the boot's run in the log"
check_unit "logd restarted in the boot's first minute, as dmesg shows" logd_restarted_early "INCOMPLETE: the boot's run in the log"

# Whether the log holds everything since the boot: logd's counts.
check_unit "the kernel's ring no longer reaches the boot, the log does" ring_moved_on PASS
check_unit "logd's ring pruned since the boot" log_pruned "INCOMPLETE: the boot's run in the log"
check "  ... and says how soon to check" 'said "reboot and check within 276 s of the boot"'
check_unit "both: a unit checked hours after its boot" aged "INCOMPLETE: the boot's run in the log; service ran and ended; no denial of the tool's domain"
check_unit "a pruned ring that still holds the boot's run" pruned_kept_run PASS
check_unit "a station's logcat -c" log_cleared "INCOMPLETE: the boot's run in the log"
check_unit "  ... as the shell user" "log_cleared as_shell" "INCOMPLETE: the boot's run in the log"
check_unit "a low-memory board's 64 KB ring, pruned" small_ring "INCOMPLETE: the boot's run in the log"
check "  ... and says the ring is small" 'said "a 64Kb ring that holds so little is small for a check"'
check_unit "a user build's log without the tool's lines" "user_build no_trace" "INCOMPLETE: the boot's run in the log"
check "  ... and says why" 'said "logd keeps no statistics on a user build"'
check_unit "the log holds the boot and no line of the tool" no_trace "FAIL: the boot's run in the log => $Board"

# --rerun: init's start, the boot's run still the verdict where the log shows it.
check_unit "--rerun: the boot's run failed (root-only files), the rerun too: the boot's is the verdict" \
  "root_only rerun_stand_in" "FAIL: $Nodes_All; no denial of the tool's domain => $Files, $Board" --rerun
check "  ... and reports the rerun beside it" 'said "info the rerun, pid 1402, beside the verdict (the boot'"'"'s run'"'"'s): not every transfer whole: $S1: open file error, File_Str"'
check_unit "--rerun: the boot's run pruned, the rerun wrote whole: never judged in its place" "rerun_stand_in log_pruned" "INCOMPLETE: the boot's run in the log" --rerun
check "  ... and reports the rerun" 'said "info the rerun, pid 1402, beside the verdict (the boot'"'"'s run'"'"'s): every transfer whole"'
check_unit "--rerun: a station's logcat -c, then the rerun: not taken as the boot's" "rerun_after_clear" "INCOMPLETE: the boot's run in the log" --rerun
check_unit "--rerun: the boot's run wrote whole, the rerun failed" rerun_failed PASS --rerun
check_unit "--rerun as the shell user reruns nothing" as_shell PASS --rerun
check "  ... and says it needs root" 'said "--rerun needs root"'
check_unit "an unknown option" good "USAGE" --bogus
check_unit "--nodes with a name that is no G-sensor node's" good "USAGE" --nodes "$S1,cali"

harness_end
