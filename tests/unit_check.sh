#!/usr/bin/env bash
# The unit check's verdicts on a table of units: scripts/unit-check.sh run by mksh in a
# device root of its own, where 5.1's commands (getprop, logcat, dmesg, mount, id, date and
# toolbox's ls) are stand-ins that give what such a unit gives, and the .rc is the
# project's own. Then scripts/check-unit against a stand-in adb. The boot (boot51) is the
# check on 5.1's real shell and toolbox.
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

# The stand-ins read what the unit gives from /unit: a file for each command's output; ls
# a table of PATH<TAB>LINE for -Z and for -l, where a LINE of "!WHY" is lstat's error.
stand_ins() {
  local bin=$SANDBOX/system/bin
  mkdir -p "$bin" "$SANDBOX/unit"
  printf '#!/usr/bin/mksh\ncat /unit/getprop.$1 2>/dev/null\n' >"$bin/getprop"
  printf '#!/usr/bin/mksh\ncat /unit/id\n' >"$bin/id"
  printf '#!/usr/bin/mksh\ncat /unit/mounts\n' >"$bin/mount"
  printf '#!/usr/bin/mksh\ncat /unit/date\n' >"$bin/date"
  printf '#!/usr/bin/mksh\n[ -f /unit/dmesg ] || { print -u2 "klogctl: Permission denied"; exit 1; }\ncat /unit/dmesg\n' \
    >"$bin/dmesg"
  cat >"$bin/logcat" <<'EOF'
#!/usr/bin/mksh
# -s TAG: that tag's lines only; else the whole main log.
case " $* " in *" -s "*) cat /unit/logcat.tag ;; *) cat /unit/logcat.all ;; esac
EOF
  cat >"$bin/ls" <<'EOF'
#!/usr/bin/mksh
table=/unit/ls$1
shift
for path; do
  line=$(grep -F "$path	" "$table" | while IFS='	' read -r p l; do [ "$p" = "$path" ] && print -r -- "$l"; done)
  case $line in
    "") print -u2 "lstat '$path' failed: No such file or directory"; exit 1 ;;
    !*) print -u2 "lstat '$path' failed: ${line#!}"; exit 1 ;;
    *) print -r -- "$line" ;;
  esac
done
EOF
  chmod +x "$bin"/*
}

# A calibrated unit as root sees it: the tool ran once at boot (pid 83) and logged its 40
# lines; init has an error about another service only.
good_unit() {
  stand_ins
  cp "$root/device/init.sensor_cali_restore.rc" "$SANDBOX/init.sensor_cali_restore.rc"
  cp "$root/scripts/unit-check.sh" "$SANDBOX/unit-check.sh"
  local u=$SANDBOX/unit
  echo 'uid=0(root) gid=0(root) context=u:r:su:s0' >"$u/id"
  echo stopped >"$u/getprop.init.svc.sensor_cali"
  echo '12-24 20:23:00' >"$u/date"
  echo '300.51 280.02' >"$u/uptime"
  sandbox_bind "$u/uptime" /proc/uptime
  # The loaded policy's permissions of class file, as selinuxfs lists them (5.1's: no "map").
  mkdir -p "$SANDBOX/sys/fs/selinux/class/file/perms"
  (cd "$SANDBOX/sys/fs/selinux/class/file/perms" && touch ioctl read write create getattr setattr open execute)
  cat >"$u/dmesg" <<'EOF'
<6>[    0.000000] Booting Linux on physical CPU 0x0
<3>[    2.810000] init: cannot find '/system/bin/rild', disabling 'ril-daemon'
<6>[    3.120000] EXT4-fs (mmcblk0p20): mounted filesystem with ordered data mode. Opts: (null)
EOF
  cat >"$u/mounts" <<EOF
rootfs / rootfs ro,seclabel 0 0
/dev/block/platform/msm_sdcc.1/by-name/system /system ext4 ro,seclabel,relatime 0 0
$Device /factory ext4 ro,seclabel,context=u:object_r:factoryfs:s0,nosuid,nodev,noatime 0 0
EOF
  # The tool's lines as 5.1's logcat shows them: one line a piece of each message.
  { echo '--------- beginning of main'
    sed 's/^/12-24 20:18:26.006    83    83 D Velmo_Sensor_Cali: /' "$(dirname "$0")/sample_device.trace"; } >"$u/logcat.tag"
  { echo '--------- beginning of main'
    echo '12-24 20:18:23.100    61    61 I logd    : logd started'
    sed 1d "$u/logcat.tag"
    echo '12-24 20:18:30.400   402   402 I SensorService: started'; } >"$u/logcat.all"
  printf '%s\t%s\n' \
    "$Tool" '-rwxr-xr-x root     shell             u:object_r:sensor_cali_restore_exec:s0 sensor_cali_restore' \
    "$N1" '-rw-rw---- system   input             u:object_r:sysfs_sensor_cali:s0 cali' \
    "$N2" '-rw-rw---- system   input             u:object_r:sysfs_sensor_cali:s0 Velmo_Calibration' \
    "$N3" '-rw-rw---- system   input             u:object_r:sysfs_sensor_cali:s0 bma2x2_cali' \
    "$N4" '-rw-rw---- system   system            u:object_r:sysfs_sensor_cali:s0 PL_Calibration' >"$u/ls-Z"
  printf '%s\t%s\n' \
    "$G" '-rw-r--r-- root     root           10 2026-11-02 14:10 Gsensor_cali.txt' \
    "$PL" '-rw-r--r-- root     root           13 2026-11-02 14:10 PLsensor_cali.txt' >"$u/ls-l"
}

# Faults, each applied to a good unit. set_ls TABLE PATH LINE: a path's line in ls's table.
set_ls() {
  grep -vF "$2"$'\t' "$SANDBOX/unit/ls$1" >"$SANDBOX/unit/ls.new"
  [ -n "$3" ] && printf '%s\t%s\n' "$2" "$3" >>"$SANDBOX/unit/ls.new"
  mv "$SANDBOX/unit/ls.new" "$SANDBOX/unit/ls$1"
}
no_trace() { echo '--------- beginning of main' >"$SANDBOX/unit/logcat.tag"; grep -v Velmo "$SANDBOX/unit/logcat.all" >"$SANDBOX/unit/x"; mv "$SANDBOX/unit/x" "$SANDBOX/unit/logcat.all"; }
kmsg() { echo "$1" >>"$SANDBOX/unit/dmesg"; }
# adb's shell user on a user build: the tool's label, the nodes' and the factory files are
# out of its reach, and so are the .rc (init's files are root's) and dmesg (dmesg_restrict).
as_shell() {
  rm "$SANDBOX/init.sensor_cali_restore.rc" "$SANDBOX/unit/dmesg"
  echo 'uid=2000(shell) gid=2000(shell) groups=1004(input),1007(log),1011(adb),1015(sdcard_rw),1028(sdcard_r),3001(net_bt_admin),3002(net_bt),3003(inet),3006(net_bw_stats) context=u:r:shell:s0' >"$SANDBOX/unit/id"
  local path
  for path in "$Tool" "${Cali_Nodes[@]}"; do set_ls -Z "$path" '!Permission denied'; done
  for path in "$G" "$PL"; do set_ls -l "$path" '!Permission denied'; done
}
never_started() { rm "$SANDBOX/unit/getprop.init.svc.sensor_cali"; no_trace; }
execve_failed() { kmsg "<3>[    4.020000] init: cannot execve('$Tool'): Permission denied"; no_trace; }
no_domain() {
  kmsg '<3>[    4.010000] init: Warning!  Service sensor_cali needs a SELinux domain defined; please fix!'
  set_ls -Z "$Tool" '-rwxr-xr-x root     shell             u:object_r:system_file:s0 sensor_cali_restore'
}
generic_labels() {
  set_ls -Z "$N1" '-rw-rw---- system   input             u:object_r:sysfs:s0 cali'
  kmsg '<5>[    4.100000] type=1400 audit(4.090:7): avc:  denied  { write } for  pid=83 comm="sensor_cali_res" name="cali" dev="sysfs" ino=9823 scontext=u:r:sensor_cali_restore:s0 tcontext=u:object_r:sysfs:s0 tclass=file permissive=0'
}
shell_generic_label() { as_shell; set_ls -Z "$N1" '-rw-rw---- system   input             u:object_r:sysfs:s0 cali'; }
wrong_owner() { set_ls -Z "$N4" '-rw-r--r-- root     root              u:object_r:sysfs_sensor_cali:s0 PL_Calibration'; }
node_missing() { set_ls -Z "$N2" ''; }
# The transfers of a run whose factory files could not be opened.
no_files_traced() {
  local n i=0
  { echo '--------- beginning of main'
    for n in "${Cali_Nodes[@]}"; do
      local source=$G
      [ "$n" = "$N4" ] && source=$PL
      printf '%s\n' 'Read_Sensor_Calibration [in]' "File_Str = $source" "Sys_Str = $n" \
        "open file error, File_Str = $source" 'Read_Sensor_Calibration [out]'
    done | sed 's/^/12-24 20:18:26.006    83    83 D Velmo_Sensor_Cali: /'; } >"$SANDBOX/unit/logcat.tag"
  grep -v ' /factory ' "$SANDBOX/unit/mounts" >"$SANDBOX/unit/x"; mv "$SANDBOX/unit/x" "$SANDBOX/unit/mounts"
  set_ls -l "$G" ''; set_ls -l "$PL" ''
}
# An erased partition: the device is there, the mount failed.
factory_erased() { no_files_traced; mkdir -p "$SANDBOX${Device%/*}"; : >"$SANDBOX$Device"; }
# The .rc's by-name link is not this board's: nothing is mounted and nobody says why.
factory_no_device() { no_files_traced; }
no_context() { sed -i 's/context=u:object_r:factoryfs:s0,//' "$SANDBOX/unit/mounts"; }
log_pruned() {
  no_trace
  { echo '--------- beginning of main'; echo '12-24 21:40:12.000  1002  1020 I ActivityManager: later'; } >"$SANDBOX/unit/logcat.all"
  echo '12-24 21:45:00' >"$SANDBOX/unit/date"
  echo '5220.00 5000.00' >"$SANDBOX/unit/uptime"
}
short_write() { sed -i '0,/write 10 bytes/s//write 4 bytes/' "$SANDBOX/unit/logcat.tag"; }
three_transfers() { sed -i '$d' "$SANDBOX/unit/logcat.tag"; }
tool_denied() { kmsg '<5>[    4.100000] type=1400 audit(4.090:9): avc:  denied  { read } for  pid=83 comm="sensor_cali_res" name="PLsensor_cali.txt" dev="mmcblk0p30" ino=12 scontext=u:r:sensor_cali_restore:s0 tcontext=u:object_r:factoryfs:s0 tclass=file permissive=0'; }
dmesg_unreadable() { rm "$SANDBOX/unit/dmesg"; }
newer_kernel() { kmsg '<5>[    4.090000] type=1400 audit(4.080:8): avc: denied { map } for pid=83 comm="sensor_cali_res" path="/system/bin/sensor_cali_restore" dev="mmcblk0p22" ino=71 scontext=u:r:sensor_cali_restore:s0 tcontext=u:object_r:sensor_cali_restore_exec:s0 tclass=file permissive=1'; }
two_runs() {
  # A rerun later (pid 311) whose node writes failed: the last run is the one judged.
  sed 's/    83    83 / 311   311 /; s/write 1[03] bytes/write -1 bytes/' "$SANDBOX/unit/logcat.tag" | sed 1d >>"$SANDBOX/unit/logcat.tag"
}
good() { :; }

# check_unit NAME FAULT VERDICT [ARG...]: the unit check's last line on a good unit with
# FAULT applied must be VERDICT ("PASS", or the facts after "FAIL: "); its exit status
# must go with it.
check_unit() {
  local name=$1 fault=$2 verdict=$3 status out
  shift 3
  sandbox_new
  good_unit
  "$fault"
  mkdir -p "$work/out"
  out=$(sandbox_command "$work/out" /bin/true /usr/bin/env PATH=/system/bin:/usr/bin mksh /unit-check.sh "$@" 2>&1)
  status=$?
  local want=PASS want_status=0
  [ "$verdict" != PASS ] && want="FAIL: $verdict" want_status=1
  local ok=1
  [ "$(tail -n 1 <<<"$out")" = "unit-check: $want" ] && [ "$status" = "$want_status" ] || ok=0
  [ "$ok" = 1 ] || { echo "    want 'unit-check: $want' (exit $want_status), got exit $status:"; sed 's/^/      /' <<<"$out"; }
  unit_out=$out
  [ -n "${UNIT_CHECK_SHOW:-}" ] && sed "s/^/      /" <<<"$out"
  sandbox_done
  verdict "$name" "$ok"
}

check_unit "a calibrated unit, as root" good PASS
check_unit "a calibrated unit, as adb's shell user: what it cannot read is not checked, never passed" as_shell PASS
check "  ... and says so for each" '[ "$(grep -c "^--   .*not checked" <<<"$unit_out")" = 10 ]'
check_unit "a node kept the generic label, as the shell user who cannot read the .rc" shell_generic_label "node $N1"
check_unit "the service never started" never_started "service ran and ended; trace in the log"
check_unit "init could not execve the tool" execve_failed "service ran and ended; trace in the log"
check_unit "the tool ran outside its domain" no_domain "own domain"
check_unit "a node kept the generic sysfs label" generic_labels "node $N1; no denial of the tool's domain"
check_unit "a node's owner and mode are not the .rc's" wrong_owner "node $N4"
check_unit "a node is missing" node_missing "node $N2"
check_unit "the factory partition is erased" factory_erased "factory mounted; trace in the log"
check "  ... and says the device is there" 'grep -q "though $Device exists" <<<"$unit_out"'
check_unit "the .rc names a device the board does not have" factory_no_device "factory mounted; trace in the log"
check "  ... and says so" 'grep -q "$Device, named in /init.sensor_cali_restore.rc, does not exist" <<<"$unit_out"'
check_unit "/factory mounted without context=" no_context "factory mounted"
check_unit "the log no longer holds the boot's lines" log_pruned "trace in the log"
check "  ... and says it was pruned" 'grep -q "pruned" <<<"$unit_out"'
check_unit "the log holds the boot and no line of the tool" no_trace "trace in the log"
check "  ... and does not call it pruned" '! grep -q "pruned" <<<"$unit_out"'
check_unit "a node got fewer bytes than its factory file holds" short_write "trace in the log"
check_unit "three transfers of four in the log" three_transfers "trace in the log"
check_unit "a denial of the tool's domain" tool_denied "no denial of the tool's domain"
check_unit "dmesg unreadable: init's errors and denials not checked" dmesg_unreadable PASS
check_unit "a denial of a permission the policy does not define (a newer kernel's map)" newer_kernel PASS
check "  ... and says so" 'grep -q "permissions its policy does not define, e.g. { map } file" <<<"$unit_out"'
check_unit "two runs: the last one is judged" two_runs "trace in the log"
check_unit "--rerun as the shell user reruns nothing" as_shell PASS --rerun
check "  ... and says it needs root" 'grep -q -- "--rerun needs root" <<<"$unit_out"'

# scripts/check-unit against a stand-in adb: every call carries the caller's options, the
# device is waited for before the push, and the status is the unit check's last line's
# (a 5.1 adb shell ends lines with \r\n and returns no status of its own).
mkdir -p "$work/adb"
cat >"$work/adb/adb" <<'EOF'
#!/usr/bin/env bash
echo "$*" >>"$ADB_LOG"
for word; do [ "$word" = shell ] && { printf "$ADB_SHELL_OUTPUT"; exit 0; }; done
exit 0
EOF
chmod +x "$work/adb/adb"
check_unit_host() {
  : >"$work/adb.log"
  PATH=$work/adb:$PATH ADB_LOG=$work/adb.log ADB_SHELL_OUTPUT=$1 "$root/scripts/check-unit" "${@:2}" >"$work/host.out" 2>&1
}
check "check-unit: PASS is 0" 'check_unit_host "ok   a\r\nunit-check: PASS\r\n" -s SER1; [ $? = 0 ]'
check "check-unit: every adb call for the one phone, waiting first" \
  '[ "$(grep -vc -- "^-s SER1 " "$work/adb.log")" = 0 ] && head -n 1 "$work/adb.log" | grep -q "wait-for-device" &&
   grep -q "push .*unit-check.sh /data/local/tmp/unit-check.sh" "$work/adb.log"'
check "check-unit: FAIL is 1" 'check_unit_host "FAIL x: y\r\nunit-check: FAIL: x\r\n"; [ $? = 1 ]'
check "check-unit: no verdict is 2" 'check_unit_host "sh: /data/local/tmp/unit-check.sh: not found\r\n"; [ $? = 2 ]'
check "check-unit: --rerun reaches the unit check" \
  'check_unit_host "unit-check: PASS\r\n" --rerun; grep -q "shell sh /data/local/tmp/unit-check.sh --rerun" "$work/adb.log"'
harness_end
