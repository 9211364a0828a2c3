#!/usr/bin/env bash
# The unit check's verdicts on a table of units: scripts/unit-check.sh run by mksh in a
# device root of its own, where 5.1's commands (getprop, logcat, dmesg, mount, id, start,
# restorecon and toolbox's ls) are stand-ins that give what such a unit gives, as root and as
# adb's shell user of a user build, and the .rc is the project's own (scripts/check-unit, the
# host's side, is tests/check_unit.sh's). What the boot's run did comes from the tool's record
# (docs/record.md), as getprop serves it; the nodes' real paths are links in the root, as a
# board's /sys has them. The boot (boot51) is the check on 5.1's real shell and toolbox.
#
#   unit_check.sh PROJECT LOG_SINK
set -u
root=$1
Cali_Log_Sink=$2
# A check that waits on a stand-in (logcat without -d blocks until killed) is killed here,
# and ends the table: every row after it would hang the same way.
Sandbox_Run_Seconds=15
. "$(dirname "$0")/harness.sh"
sandbox_required
command -v mksh >/dev/null || { echo "FAIL: no mksh (scripts/install-deps installs it)"; exit 1; }

Tool=/system/bin/sensor_cali_restore
Device=/dev/block/platform/msm_sdcc.1/by-name/factory
G=${Cali_Sources[0]} PL=${Cali_Sources[1]}
N1=${Cali_Nodes[0]} N2=${Cali_Nodes[1]} N3=${Cali_Nodes[2]} N4=${Cali_Nodes[3]}
S1=${Cali_Names[0]} S2=${Cali_Names[1]} S3=${Cali_Names[2]} S4=${Cali_Names[3]}
Stand_ins=$(dirname "$0")/unit_stand_ins
Node_Label=u:object_r:sysfs_sensor_cali:s0

# The record of a run (docs/record.md): "1 PID" and a transfer a row, each
# READ,LEN,TAIL,SCAN,WRITE, or F<errno> (the factory file not opened); WRITE N<errno>: the
# node not opened. ENOENT 2, EACCES 13, EINVAL 22.
Whole_G=10,10,0,3,10 Whole_PL=13,13,0,3,13
Absent=10,10,0,3,N2
# record G1 G2 G3 PL [PID]: the boot's record, and the latest run's (the same run).
record() {
  echo "1 ${5:-83} $1 $2 $3 $4" >"$SANDBOX/unit/getprop.ro.sensor_cali.boot"
  cp "$SANDBOX/unit/getprop.ro.sensor_cali.boot" "$SANDBOX/unit/getprop.sensor_cali.last"
}
# later_record G1 G2 G3 PL PID: a later run's, by hand.
later_record() { echo "1 $5 $1 $2 $3 $4" >"$SANDBOX/unit/getprop.sensor_cali.last"; }
no_record() { rm -f "$SANDBOX/unit/getprop.ro.sensor_cali.boot" "$SANDBOX/unit/getprop.sensor_cali.last"; }

# The trace, while the log holds it: one run a call, as 5.1's logcat -v threadtime shows it
# (a line a piece of each message).
#   run_trace PID TIME G PL: transfers 1-3 get G, 4 gets PL, each "READ|TEXT|WRITE[|SCAN]"
#   (TEXT as printf's %b reads it; WRITE a count, "nofile" or "nonode": that open failed;
#   SCAN sscanf's count, 3 if not given).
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
  local pid=$1 time=$2
  { transfer "$G" "$N1" "$3"; transfer "$G" "$N2" "$3"; transfer "$G" "$N3" "$3"; transfer "$PL" "$N4" "$4"; } |
    sed "s/^/$time $(printf '%5d %5d' "$pid" "$pid") D Velmo_Sensor_Cali: /" >>"$SANDBOX/unit/log"
}
# A board's /sys: each node under /sys/class a link's way to its device's own folder.
real_of() { case $1 in /sys/class/*) echo "/sys/devices/soc.0/78b7000.i2c/i2c-3/${1#/sys/class/}" ;; *) echo "$1" ;; esac; }
board_sys() {
  local node folder real
  for node in "${Cali_Nodes[@]}"; do
    folder=${node%/*} real=$(real_of "$node")
    mkdir -p "$SANDBOX${real%/*}"
    : >"$SANDBOX$real"
    if [ "$real" != "$node" ] && [ ! -L "$SANDBOX$folder" ]; then
      rm -r "$SANDBOX$folder"
      ln -s "$(realpath -m -s --relative-to="${folder%/*}" "${real%/*}")" "$SANDBOX$folder"
    fi
  done
}
# The unit's /file_contexts: 5.1's base lines for /sys (no default: sysfs is the kernel's
# genfs label), then the project's, each node by its class path and by its real path, exact.
name_real_paths() {
  local node
  { echo '/sys/power/wake_lock -- u:object_r:sysfs_wake_lock:s0'
    echo '/sys/module/lowmemorykiller(/.*)? -- u:object_r:sysfs_lowmemorykiller:s0'
    for node in "${Cali_Nodes[@]}"; do
      echo "$node -- $Node_Label"
      [ "$(real_of "$node")" = "$node" ] || echo "$(real_of "$node" | sed 's/\./\\./g') -- $Node_Label"
    done; } >"$SANDBOX/file_contexts"
}

# A calibrated unit as root sees it: the tool ran once at boot (pid 83), logged its 40 lines
# and left its record; init has an error about another service only.
good_unit() {
  mkdir -p "$SANDBOX/system" "$SANDBOX/unit"
  cp -r "$Stand_ins" "$SANDBOX/system/bin"
  echo 'an ELF whose strings hold ro.sensor_cali.boot and sensor_cali.last' >"$SANDBOX$Tool"
  cp "$root/device/init.sensor_cali_restore.rc" "$SANDBOX/init.sensor_cali_restore.rc"
  cp "$root/scripts/unit-check.sh" "$SANDBOX/unit-check.sh"
  local u=$SANDBOX/unit
  echo 'uid=0(root) gid=0(root) context=u:r:su:s0' >"$u/id"
  echo stopped >"$u/getprop.init.svc.sensor_cali"
  echo 1 >"$u/getprop.sys.boot_completed"
  record "$Whole_G" "$Whole_G" "$Whole_G" "$Whole_PL"
  board_sys
  name_real_paths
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
  echo '12-24 20:18:23.100    61    61 I logd    : logd started' >"$u/log"
  run_trace 83 '12-24 20:18:26.006' "$Good_G" "$Good_PL"
  echo '12-24 20:18:30.400   402   402 I SensorService: started' >>"$u/log"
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
}

# Faults, each applied to a good unit. set_ls TABLE PATH LINE: a path's line in ls's table
# (none: the path does not exist).
set_ls() {
  grep -vF "$2"$'\t' "$SANDBOX/unit/ls$1" >"$SANDBOX/unit/ls.new"
  [ -n "$3" ] && printf '%s\t%s\n' "$2" "$3" >>"$SANDBOX/unit/ls.new"
  mv "$SANDBOX/unit/ls.new" "$SANDBOX/unit/ls$1"
}
new_trace() { : >"$SANDBOX/unit/log"; [ $# = 0 ] || run_trace 83 '12-24 20:18:26.006' "$@"; }
kmsg() { echo "$1" >>"$SANDBOX/unit/dmesg"; }
# No log left at all: the kernel's ring moved on, logd's cleared (or restarted, or pruned).
no_log() { printf '<7>[ 8250.310000] healthd: battery l=81\n' >"$SANDBOX/unit/dmesg"; : >"$SANDBOX/unit/log"; }
# adb's shell user on a user build (5.1's shell.te, android_filesystem_config.h, adb.c): it
# reads dmesg (syslog_read; init sets no dmesg_restrict), the log (group log), the .rc (root
# shell 0750), /file_contexts (rootfs, 0644) and every property, and with the policy's grants
# for it sees the labels of the tool and the nodes and the factory files' owners, modes and
# sizes; it cannot read the files themselves. Its domain may not set ctl.sensor_cali.
as_shell() {
  echo 'uid=2000(shell) gid=2000(shell) groups=1004(input),1007(log),1011(adb),1015(sdcard_rw),1028(sdcard_r),3001(net_bt_admin),3002(net_bt),3003(inet),3006(net_bw_stats) context=u:r:shell:s0' >"$SANDBOX/unit/id"
  echo '<5>[  301.200000] avc:  denied  { set } for property=ctl.sensor_cali scontext=u:r:shell:s0 tcontext=u:object_r:ctl_default_prop:s0 tclass=property_service' >"$SANDBOX/unit/start.refused"
}
# Without those grants (5.1's policy alone): no search of /factory, no getattr on the tool's
# or the nodes' types.
as_shell_ungranted() {
  as_shell
  local path
  for path in "$Tool" "${Cali_Nodes[@]}"; do set_ls -Z "$path" '!Permission denied'; done
  for path in "$G" "$PL"; do set_ls -l "$path" '!Permission denied'; done
}
# A unit of one accelerometer part: the other parts' nodes are absent, their opens ENOENT.
part() {
  local have=$1 n g=()
  for n in "$N1" "$N2" "$N3"; do
    if [[ " $have " == *" $n "* ]]; then g+=("$Whole_G"); else g+=("$Absent"); set_ls -Z "$n" ''; fi
  done
  record "${g[@]}" "$Whole_PL"
}
part_cali() { part "$N1"; }
part_velmo() { part "$N2"; }
part_bma2x2() { part "$N3"; }
part_cali_bma2x2() { part "$N1 $N3"; }
no_g_sensor() { part ""; }
pl_missing() { set_ls -Z "$N4" ''; record "$Whole_G" "$Whole_G" "$Whole_G" 13,13,0,3,N2; }
# Two parts' nodes (cali and bma2x2), the bma2x2 write failed: --nodes names cali alone.
spare_part_failed() { part "$N1 $N3"; record "$Whole_G" "$Absent" 10,10,0,3,e22 "$Whole_PL"; }

# The service and its record.
record_later() { echo 2 >"$SANDBOX/unit/getprop.ro.sensor_cali.boot.later"; }
service_running() { echo running >"$SANDBOX/unit/getprop.init.svc.sensor_cali"; }
boot_not_ended() { no_record; service_running; rm "$SANDBOX/unit/getprop.sys.boot_completed"; }
store_hung() { no_record; service_running; }
later_run_running() { service_running; }
not_started_yet() { no_record; rm "$SANDBOX/unit/getprop.init.svc.sensor_cali" "$SANDBOX/unit/getprop.sys.boot_completed"; new_trace; }
never_started() { no_record; rm "$SANDBOX/unit/getprop.init.svc.sensor_cali"; new_trace; }
execve_failed() { no_record; kmsg "<3>[    4.020000] init: cannot execve('$Tool'): Permission denied"; new_trace; }
built_without_record() { no_record; echo 'an ELF of an older build' >"$SANDBOX$Tool"; }
record_refused() {
  no_record
  kmsg '<5>[    4.200000] avc:  denied  { set } for property=sensor_cali.boot scontext=u:r:sensor_cali_restore:s0 tcontext=u:object_r:default_prop:s0 tclass=property_service'
}
record_lost() { no_record; }
record_of_another_format() { sed -i 's/^1 /2 /' "$SANDBOX/unit/getprop.ro.sensor_cali.boot"; }
no_domain() {
  kmsg '<3>[    4.010000] init: Warning!  Service sensor_cali needs a SELinux domain defined; please fix!'
  set_ls -Z "$Tool" '-rwxr-xr-x root     shell             u:object_r:system_file:s0 sensor_cali_restore'
}

# The factory partition: not mounted, erased, a link.
no_files() { record F2 F2 F2 F2; }
unmounted() {
  no_files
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
# /factory a link to the board's own mount: absolute, relative, and a chain (5.1's /vendor
# is itself a link, to /system/vendor).
factory_at() {
  local real=$1 files
  files=$(dirname "$SANDBOX$real")
  mkdir -p "$files"
  mv "$SANDBOX/factory" "$SANDBOX$real"
  sed -i "s| /factory | $real |" "$SANDBOX/unit/mounts"
}
factory_link() { factory_at /mnt/vendor/factory; ln -s /mnt/vendor/factory "$SANDBOX/factory"; }
factory_link_relative() { factory_at /mnt/vendor/factory; ln -s mnt/vendor/factory "$SANDBOX/factory"; }
factory_link_chain() {
  factory_at /system/vendor/factory
  ln -s /system/vendor "$SANDBOX/vendor"
  ln -s /vendor/factory "$SANDBOX/factory"
}
factory_link_unmounted() { factory_link; no_files; set_ls -l "$G" ''; set_ls -l "$PL" ''; grep -v ' /mnt/vendor/factory ' "$SANDBOX/unit/mounts" >"$SANDBOX/unit/x"; mv "$SANDBOX/unit/x" "$SANDBOX/unit/mounts"; }

# The factory files as the line left them.
root_only() {
  record F13 F13 F13 F13
  set_ls -l "$G" '-rw------- root     root           10 2026-11-02 14:10 Gsensor_cali.txt'
  set_ls -l "$PL" '-rw------- root     root           13 2026-11-02 14:10 PLsensor_cali.txt'
  kmsg '<5>[    4.100000] type=1400 audit(4.090:9): avc:  denied  { dac_override } for  pid=83 comm="sensor_cali_res" capability=1 scontext=u:r:sensor_cali_restore:s0 tcontext=u:r:sensor_cali_restore:s0 tclass=capability permissive=0'
}
folder_closed() { record F13 F13 F13 F13; set_ls -ld "${G%/*}" 'drwx------ root     root              2026-11-02 14:10 sensors_cali'; }
# Readable through the group's bits: the service's group system, or a group it is not in.
group_system() { set_ls -l "$PL" '-rw-r----- root     system         13 2026-11-02 14:10 PLsensor_cali.txt'; }
group_root() { group_system; set_ls -l "$PL" '-rw-r----- root     root           13 2026-11-02 14:10 PLsensor_cali.txt'; record "$Whole_G" "$Whole_G" "$Whole_G" F13; }
file_missing() { set_ls -l "$G" ''; record F2 F2 F2 "$Whole_PL"; }
empty_file() { record 0,0,0,-1,0 0,0,0,-1,0 0,0,0,-1,0 "$Whole_PL"; set_ls -l "$G" '-rw-r--r-- root     root            0 2026-11-02 14:10 Gsensor_cali.txt'; }
long_file() { record 39,39,0,3,39 39,39,0,3,39 39,39,0,3,39 "$Whole_PL"; set_ls -l "$G" '-rw-r--r-- root     root           50 2026-11-02 14:10 Gsensor_cali.txt'; }
text_39() { record 39,39,0,3,39 39,39,0,3,39 39,39,0,3,39 "$Whole_PL"; set_ls -l "$G" '-rw-r--r-- root     root           39 2026-11-02 14:10 Gsensor_cali.txt'; }
# A 39-byte read of a file whose size this user cannot see (the nodes it can).
size_unseen_39() { text_39; as_shell; set_ls -l "$G" '!Permission denied'; }
# A link beside the text, relative, to the 50-byte or to the 10-byte one.
link_to() {
  : >"$SANDBOX${G%/*}/$1"; ln -s "$1" "$SANDBOX$G"
  set_ls -l "$G" "lrwxrwxrwx root     root              2026-11-02 14:10 Gsensor_cali.txt -> $1"
  set_ls -l "${G%/*}/$1" "-rw-r--r-- root     root           $2 2026-11-02 14:10 $1"
}
symlinked() { link_to Gsensor_cali_v1.txt 10; }
symlink_long() { long_file; link_to Gsensor_cali_v1.txt 50; }
symlink_denied() {
  symlinked
  record F13 F13 F13 "$Whole_PL"
  kmsg '<5>[    4.100000] type=1400 audit(4.090:9): avc:  denied  { read } for  pid=83 comm="sensor_cali_res" name="Gsensor_cali.txt" dev="mmcblk0p30" ino=12 scontext=u:r:sensor_cali_restore:s0 tcontext=u:object_r:factoryfs:s0 tclass=lnk_file permissive=0'
}
# Texts that are no calibration: a failed station's verdict; a text cut to two numbers; a
# zero byte with more text after it; a text padded with zero bytes.
ng_text() { record 3,3,0,0,3 3,3,0,0,3 3,3,0,0,3 "$Whole_PL"; new_trace '3|NG\n|3|0' "$Good_PL"; set_ls -l "$G" '-rw-r--r-- root     root            3 2026-11-02 14:10 Gsensor_cali.txt'; }
cut_text() { record 6,6,0,2,6 6,6,0,2,6 6,6,0,2,6 "$Whole_PL"; set_ls -l "$G" '-rw-r--r-- root     root            6 2026-11-02 14:10 Gsensor_cali.txt'; }
zero_padded() { record 32,10,0,3,10 32,10,0,3,10 32,10,0,3,10 "$Whole_PL"; set_ls -l "$G" '-rw-r--r-- root     root           32 2026-11-02 14:10 Gsensor_cali.txt'; }
zero_then_text() { zero_padded; record 32,10,1,3,10 32,10,1,3,10 32,10,1,3,10 "$Whole_PL"; }

# The nodes and what each got.
writes_failed() { record 10,10,0,3,e22 10,10,0,3,e22 10,10,0,3,e22 13,13,0,3,e22; }
short_write() { record 10,10,0,3,4 "$Whole_G" "$Whole_G" "$Whole_PL"; }
generic_label() {
  set_ls -Z "$N1" '-rw-rw---- system   input             u:object_r:sysfs:s0 cali'
  kmsg '<5>[    4.100000] type=1400 audit(4.090:7): avc:  denied  { write } for  pid=83 comm="sensor_cali_res" name="cali" dev="sysfs" ino=9823 scontext=u:r:sensor_cali_restore:s0 tcontext=u:object_r:sysfs:s0 tclass=file permissive=0'
  record 10,10,0,3,N13 "$Whole_G" "$Whole_G" "$Whole_PL"
}
# A node the tool found absent: it came after "on boot", as its driver made it.
node_late() { set_ls -Z "$N1" '-rw-rw-rw- root     root              u:object_r:sysfs:s0 cali'; record "$Absent" "$Whole_G" "$Whole_G" "$Whole_PL"; }
# logd's copy of a denial in main (5.1's LogAudit: the comm as the tag, its pid in the header),
# the kernel's ring moved on.
denial_in_log_only() {
  generic_label
  grep -v denied "$SANDBOX/unit/dmesg" >"$SANDBOX/unit/x"; mv "$SANDBOX/unit/x" "$SANDBOX/unit/dmesg"
  echo '12-24 20:18:26.050    83    83 W sensor_cali_res: type=1400 audit(0.0:7): avc: denied { write } for name="cali" dev="sysfs" ino=9823 scontext=u:r:sensor_cali_restore:s0 tcontext=u:object_r:sysfs:s0 tclass=file permissive=0' >>"$SANDBOX/unit/log"
}
# The factory file changed since the boot's run read it.
file_changed() { set_ls -l "$G" '-rw-r--r-- root     root           12 2026-11-02 14:10 Gsensor_cali.txt'; }
wrong_owner() { set_ls -Z "$N4" '-rw-r--r-- root     root              u:object_r:sysfs_sensor_cali:s0 PL_Calibration'; }
# A board's own .rc: the light sensor's node system input 0640; the node as that .rc sets it,
# or as the tool's table has it.
board_rc() {
  sed -i "s|^\( *chown\) system system $N4\$|\1 system input $N4|; s|^\( *chmod\) 0660 $N4\$|\1 0640 $N4|" "$SANDBOX/init.sensor_cali_restore.rc"
  grep -q "chmod 0640 $N4" "$SANDBOX/init.sensor_cali_restore.rc" || echo "    (the .rc's chmod line for $N4 not found)"
}
board_rc_node() { board_rc; set_ls -Z "$N4" '-rw-r----- system   input             u:object_r:sysfs_sensor_cali:s0 PL_Calibration'; }

# The labels an update gives: a board whose file_contexts names its nodes by the class paths
# only (as BOOT51_BOARD=platform's real paths are not named); a user who may not read it.
real_paths_unnamed() { grep -v "^/sys/devices/soc" "$SANDBOX/file_contexts" >"$SANDBOX/unit/x"; mv "$SANDBOX/unit/x" "$SANDBOX/file_contexts"; }
# A line for the real paths with another type (a maker's copy of the wrong line).
real_paths_mislabelled() { sed -i '/^\/sys\/devices\/soc/s/sysfs_sensor_cali/sysfs/' "$SANDBOX/file_contexts"; }
file_contexts_unread() { rm "$SANDBOX/file_contexts"; }

# Later runs, by hand, and --rerun through init (the stand-in start).
later_run_failed() { later_record 10,10,0,3,e22 10,10,0,3,e22 10,10,0,3,e22 13,13,0,3,e22 1311; }
later_run_whole() { record 10,10,0,3,e22 10,10,0,3,e22 10,10,0,3,e22 13,13,0,3,e22; later_record "$Whole_G" "$Whole_G" "$Whole_G" "$Whole_PL" 1311; }
rerun_whole() { echo "1 1402 $Whole_G $Whole_G $Whole_G $Whole_PL" >"$SANDBOX/unit/rerun.record"; }
rerun_root_only() { root_only; echo "1 1402 F13 F13 F13 F13" >"$SANDBOX/unit/rerun.record"; }
rerun_failed() { echo "1 1402 10,10,0,3,e22 $Whole_G $Whole_G $Whole_PL" >"$SANDBOX/unit/rerun.record"; }
good() { :; }

# check_unit NAME FAULTS VERDICT [ARG...]: the unit check's last line on a good unit with
# FAULTS applied in turn must be VERDICT ("PASS", "FAIL: facts => where" or "INCOMPLETE:
# facts"), its exit status 0, 1 or 3 with it; or "USAGE": the usage line and 2.
check_unit() {
  local name=$1 fault=$2 verdict=$3 status out want_status
  shift 3
  sandbox_new
  good_unit
  for fault in $fault; do "$fault"; done
  mkdir -p "$work/out"
  out=$(sandbox_command "$work/out" /bin/true /usr/bin/env PATH=/system/bin:/usr/bin mksh /unit-check.sh "$@" 2>&1)
  status=$?
  if [ "$status" = 124 ]; then
    verdict "$name" 0
    echo "    the unit check hung: killed after $Sandbox_Run_Seconds s, the rows after this one not run"
    sandbox_done
    harness_end
    exit 1
  fi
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
Files_Both="factory file ${G##*/}; factory file ${PL##*/}"
Labels="an update keeps the labels"

# Where a FAILed unit goes.
Cal="recalibrate" Files="rework the factory files" Board="the board or its build"

# The unit and who checks it.
check_unit "a calibrated unit, as root" good PASS
check "  ... from its record, with every node's real path labelled as an update labels it" \
  'said "ok   service ran and ended: pid 83, its record ro.sensor_cali.boot" && said "ok   node $S1: written whole by pid 83 (10 bytes)" && said "ok   $Labels: $(real_of "$N1")"'
check_unit "a calibrated unit, as adb's shell user of a user build" as_shell PASS
check_unit "a calibrated unit with no log left at all, as root" no_log PASS
check_unit "  ... as the shell user" "no_log as_shell" PASS
check_unit "the shell user without the policy's grants: what it cannot see is not checked, never passed" \
  as_shell_ungranted "INCOMPLETE: own domain; $Files_Both; $Nodes_All; $Labels"
for p in cali velmo bma2x2 cali_bma2x2; do
  check_unit "a unit of one part ($p), as root" "part_$p" PASS
  check_unit "  ... as the shell user" "part_$p as_shell" PASS
done
check_unit "a unit of part cali names the part's node, and the others' as another part's" part_cali PASS
check "  ... on one info line" 'said "info G-sensor part: this unit has $S1; it lacks $S2, $S3 (another part'"'"'s)"'
check_unit "a one-part unit, as the shell user without the grants: the nodes the tool did not find, unseen, are not judged" \
  "part_cali as_shell_ungranted" "INCOMPLETE: own domain; $Files_Both; $Nodes_All; $Labels"
check "  ... and says so" 'said "--   node $S2: not checked (the tool could not open it, and whether this unit has it cannot be seen as uid 2000)"'
check_unit "--nodes: a node the maker names that the unit lacks" part_cali "FAIL: node $S3 => $Board" --nodes "$S1,$S3"
check_unit "--nodes: the nodes the unit has" part_cali_bma2x2 PASS --nodes "$S1,$S3"
check_unit "--nodes: a part's node it does not name is not judged" spare_part_failed PASS --nodes "$S1"
check "  ... and says so" 'said "info node $S3: not named by --nodes: not judged"'
check_unit "  ... without --nodes, that node fails" spare_part_failed "FAIL: node $S3 => $Board"
check_unit "no G-sensor node at all" no_g_sensor "FAIL: G-sensor node => $Board"
check "  ... and names the table's nodes" 'said "this unit has none of $S1, $S2, $S3"'
check_unit "no PL_Calibration" pl_missing "FAIL: node $S4 => $Board"

# The service and its record.
check_unit "a record init serves a moment after the service stopped" record_later PASS
check_unit "a check before the boot's run ended" boot_not_ended "INCOMPLETE: service ran and ended"
check "  ... and asks to check again" 'said "check again in a few seconds"'
check_unit "a run that never returns from a node's store, the boot completed" store_hung "FAIL: service ran and ended => $Board"
check "  ... and says so" 'said "a node'"'"'s store that never returns"'
check_unit "a later run still running, the boot's record there" later_run_running PASS
check_unit "a check before init reached the service" not_started_yet "INCOMPLETE: service ran and ended"
check_unit "the service never started, the boot completed" never_started "FAIL: service ran and ended => $Board"
check_unit "init could not execve the tool" execve_failed "FAIL: service ran and ended => $Board"
check "  ... and says it never ran" 'said "it never ran: init: cannot execve"'
check_unit "a tool built without the record" built_without_record "FAIL: service ran and ended => $Board"
check "  ... and says so" 'said "was built without the record"'
check_unit "a record the policy refused" record_refused "FAIL: service ran and ended => $Board"
check "  ... and names the denial" 'said "the policy refused its record (property_contexts, the domain'"'"'s set): avc:  denied  { set } for property=sensor_cali.boot"'
check_unit "a record init never took" record_lost "FAIL: service ran and ended => $Board"
check_unit "a record of another format" record_of_another_format "FAIL: service ran and ended => $Board"
check_unit "the tool ran outside its domain" no_domain "FAIL: own domain => $Board"

# The factory partition.
check_unit "the factory partition is erased" factory_erased "FAIL: factory mounted; $Nodes_All => $Files"
check "  ... and says the device is there" 'said "though $Device exists"'
check_unit "the factory partition is erased, as the shell user, who may not search /dev/block" factory_erased_unseen "FAIL: factory mounted; $Nodes_All => $Files"
check "  ... and says it cannot see the device, not that it is missing" 'said "whether $Device exists this user cannot see ($Device: Permission denied)"'
check_unit "the .rc names a device the board does not have" factory_no_device "FAIL: factory mounted; $Nodes_All => $Board"
check "  ... and says so" 'said "$Device, named in /init.sensor_cali_restore.rc, does not exist"'
check_unit "/factory mounted without context=" no_context "FAIL: factory mounted => $Board"
check_unit "/factory a link to the board's own mount" factory_link PASS
check_unit "/factory a relative link" factory_link_relative PASS
check_unit "/factory -> /vendor/factory, /vendor -> /system/vendor: followed to its end" factory_link_chain PASS
check "  ... and names the end" 'said "ok   factory mounted (/factory leads to /system/vendor/factory, on /system/vendor/factory)"'
check_unit "/factory a link to a folder nothing is mounted on" factory_link_unmounted "FAIL: factory mounted; $Nodes_All => $Board"

# The factory files, judged by ls whatever the log holds.
check_unit "factory files root's alone, no log left" "root_only no_log" "FAIL: $Files_Both; $Nodes_All => $Files"
check "  ... and names their owner and mode" 'said "it is -rw------- root root: the tool runs as system"'
check_unit "  ... as the shell user" "root_only no_log as_shell" "FAIL: $Files_Both; $Nodes_All => $Files"
check_unit "factory files root's alone, the tool outside its domain: each destination once" "root_only no_domain" \
  "FAIL: own domain; $Files_Both; $Nodes_All => $Board, $Files"
check_unit "a closed folder with readable files" folder_closed "FAIL: $Files_Both; $Nodes_All => $Files"
check_unit "  ... with no log left, as the shell user" "folder_closed no_log as_shell" "FAIL: $Files_Both; $Nodes_All => $Files"
check "  ... and names the folder's mode" 'said "its folder /factory/sensors_cali is drwx------ root root: system cannot search it"'
check_unit "a file readable through the group's bits (root system 0640)" group_system PASS
check_unit "a file readable by a group the service is not in (root root 0640)" group_root "FAIL: factory file ${PL##*/}; node $S4 => $Files"
check_unit "a factory file missing from the mounted partition" file_missing "FAIL: factory file ${G##*/}; $Nodes_G => $Cal"
check_unit "an empty factory file" empty_file "FAIL: factory file ${G##*/}; $Nodes_G => $Cal"
check_unit "  ... with no log left, as the shell user" "empty_file no_log as_shell" "FAIL: factory file ${G##*/}; $Nodes_G => $Cal"
check "  ... and says it is 0 bytes" 'said "it is 0 bytes: no calibration"'
check_unit "a factory file longer than 39 bytes" long_file "FAIL: factory file ${G##*/}; $Nodes_G => $Cal"
check "  ... and says the nodes got a cut text" 'said "longer than the 39 the tool reads"'
check_unit "a factory file of exactly 39 bytes" text_39 PASS
check_unit "a 39-byte read whose file's size the shell user cannot see" size_unseen_39 "INCOMPLETE: factory file ${G##*/}; $Nodes_G"
check_unit "a factory file changed since the boot's run read it" file_changed "FAIL: $Nodes_G => $Board"
check_unit "a factory file that is a link the tool followed" symlinked PASS
check_unit "a relative link to a file longer than 39 bytes" symlink_long "FAIL: factory file ${G##*/}; $Nodes_G => $Cal"
check_unit "a link the policy does not let the tool follow" symlink_denied "FAIL: $Nodes_G => $Files"
check "  ... and gives the denial as the reason" 'said "(EACCES): the policy refused it: avc:  denied  { read }"'

# The texts, judged from the record alike for root and the shell user.
check_unit "a station's NG in place of the values" ng_text "FAIL: $Nodes_G => $Cal"
check "  ... and shows the text while the log holds it" 'said "is not three integers (sscanf 0 numbers), the trace shows \"NG: the unit needs calibrating"'
check_unit "  ... with no log left" "ng_text no_log" "FAIL: $Nodes_G => $Cal"
check_unit "a text cut to two numbers" cut_text "FAIL: $Nodes_G => $Cal"
check_unit "a file padded with zero bytes, as root" zero_padded PASS
check_unit "  ... as the shell user" "zero_padded as_shell" PASS
check_unit "text after the zero bytes, as root" zero_then_text "FAIL: $Nodes_G => $Cal"
check_unit "  ... as the shell user" "zero_then_text as_shell" "FAIL: $Nodes_G => $Cal"

# The nodes.
check_unit "every write failed" writes_failed "FAIL: $Nodes_All => $Board"
check "  ... and names the errno" 'said "FAIL node $S1: write failed (EINVAL)"'
check_unit "  ... as the shell user without the grants, who cannot see the files" "writes_failed as_shell_ungranted" "FAIL: $Nodes_All => $Board"
check_unit "a node got fewer bytes than its text" short_write "FAIL: node $S1 => $Board"
check_unit "a node kept the generic sysfs label, and the tool was denied it" generic_label "FAIL: node $S1 => $Board"
check "  ... and gives the denial as the reason" 'said "could not open the node (EACCES: the policy refused it: avc:  denied  { write }"'
check_unit "a denial that only logd's copy in the log still holds" denial_in_log_only "FAIL: node $S1 => $Board"
check "  ... given as the reason" 'said "could not open the node (EACCES: the policy refused it: avc: denied { write }"'
check_unit "a node that came after on boot, as its driver made it" node_late "FAIL: node $S1 => $Board"
check "  ... and names its label, owner and mode" 'said "could not open the node (ENOENT), now -rw-rw-rw- root     root              u:object_r:sysfs:s0"'
check_unit "a node's owner and mode are not the .rc's" wrong_owner "FAIL: node $S4 => $Board"
check_unit "a board's .rc with its own owner and mode, the node as it sets" board_rc_node PASS
check_unit "  ... the node as the tool's table has it, not the board's .rc" board_rc "FAIL: node $S4 => $Board"
check "  ... and names the .rc's" 'said "-rw-rw---- system system, not -rw-r----- system input as /init.sensor_cali_restore.rc sets"'

# An update keeps the labels.
check_unit "file_contexts does not name the nodes' real paths" real_paths_unnamed "FAIL: $Labels => $Board"
check "  ... and gives the real path to name" 'said "$S1: $(real_of "$N1") gets none;" && said "(none: no line of /file_contexts names it"'
check_unit "file_contexts names the real paths with another label" real_paths_mislabelled "FAIL: $Labels => $Board"
check "  ... and names that label" 'said "$S1: $(real_of "$N1") gets u:object_r:sysfs:s0"'
check_unit "  ... as the shell user" "real_paths_unnamed as_shell" "FAIL: $Labels => $Board"
check_unit "a user who cannot make the lookup" file_contexts_unread "INCOMPLETE: $Labels"
check "  ... and says so" 'said "the lookup cannot be made as uid 0"'

# Later runs: beside the verdict, never in its place.
check_unit "the boot's run wrote whole, a later run failed" later_run_failed PASS
check "  ... and reports the later run" 'said "info a later run, beside the verdict (the boot'"'"'s run'"'"'s): sensor_cali.last pid 1311: not every transfer whole: $S1: read 10, sscanf 3, write e22 of 10 bytes"'
check_unit "the boot's run failed, a later run did not" later_run_whole "FAIL: $Nodes_All => $Board"
check_unit "--rerun: the boot's run failed (root-only files), the rerun too: the boot's is the verdict" \
  "rerun_root_only" "FAIL: $Files_Both; $Nodes_All => $Files" --rerun
check "  ... and reports the rerun beside it" 'said "info reran the tool: init'"'"'s start of sensor_cali (user system, its own domain), pid 1402" && said "sensor_cali.last pid 1402: not every transfer whole: $S1: its factory file not opened (EACCES)"'
check "  ... each of its failed transfers once" '[ "$(grep -o "$S1: its factory file not opened" <<<"$unit_out" | wc -l)" = 1 ]'
check_unit "--rerun: the boot's run wrote whole, the rerun failed" rerun_failed PASS --rerun
check_unit "--rerun: the boot's run failed, the rerun wrote whole: never judged in its place" "writes_failed rerun_whole" "FAIL: $Nodes_All => $Board" --rerun
check_unit "--rerun as the shell user, whose domain the policy keeps from ctl.start" "as_shell rerun_whole" PASS --rerun
check "  ... and says the policy decides, not the uid" 'said "whether uid 2000 may have init start it is the policy'"'"'s (its set on ctl.sensor_cali): avc:  denied  { set } for property=ctl.sensor_cali"'
check_unit "--rerun where the boot's run left no record: not rerun" "record_lost rerun_whole" "FAIL: service ran and ended => $Board" --rerun
check "  ... so that no later check takes the rerun's record for the boot's" 'said "info --rerun: not rerun: the boot'"'"'s run left no record, and a rerun'"'"'s would take its place"'
check_unit "an unknown option" good "USAGE" --bogus
check_unit "--nodes with a name that is no G-sensor node's" good "USAGE" --nodes "$S1,cali"

# The stand-in logcat as strict as 5.1's: without -d it waits for more until killed; an
# option or format 5.1's refuses, refused; without -v threadtime, the brief format.
stand_in_logcat() {
  sandbox_new
  good_unit
  sandbox_command "$work/out" /bin/true /usr/bin/env PATH=/system/bin:/usr/bin mksh -c '
    timeout 2 logcat -v threadtime >/dev/null; echo "streams $?"
    logcat -d -x >/dev/null 2>&1; echo "refuses $?"
    logcat -d -v threadtimes >/dev/null 2>&1; echo "refuses $?"
    logcat -d -s Velmo_Sensor_Cali | head -n 1' 2>&1
  sandbox_done
}
logcat_said=$(stand_in_logcat)
check "the stand-in logcat without -d streams until killed" 'grep -qx "streams 124" <<<"$logcat_said"'
check "  ... refuses an option and a format 5.1's refuses" '[ "$(grep -c "^refuses 255$" <<<"$logcat_said")" = 2 ]'
check "  ... and prints the brief format without -v threadtime" 'grep -qx "D/Velmo_Sensor_Cali(   83): Read_Sensor_Calibration \[in\]" <<<"$logcat_said"'

harness_end
