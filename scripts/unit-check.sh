# unit-check.sh: on the phone, whether this unit restored its factory sensor calibration at
# boot. Run by 5.1's own /system/bin/sh with 5.1's toolbox (no busybox), as root or as adb's
# shell user; it only reads, unless asked to rerun the tool:
#
#   adb push scripts/unit-check.sh /data/local/tmp/
#   adb shell sh /data/local/tmp/unit-check.sh [--rerun]
#
# --rerun (as root only) runs the tool once more first, for a unit whose log no longer
# holds the boot's lines. One line a fact: "ok", "FAIL" with what is wrong, or "--" for a
# fact the user it runs as cannot see (never a pass). The last line is "unit-check: PASS"
# (exit 0) when every fact it could check held, else "unit-check: FAIL: <facts>" (exit 1).
# scripts/check-unit runs it from the host. The facts, in the order it prints them:
#   the service ran and ended: init.svc.sensor_cali is stopped, and dmesg holds none of
#     init's errors about it (cannot execve, cannot find, could not get context);
#   its own domain: the binary is labelled for it, and init did not warn that it has none;
#   factory mounted, with context= (if not, whether the .rc's block device exists);
#   the trace in the log: the last run's four [in]/[out] pairs, from one pid, no open
#     error, each "write N bytes" its factory file's length (at most 39); with no line of
#     the tool at all, whether the log has been pruned since the boot;
#   each node: there, labelled sysfs_sensor_cali, with the owner and mode the .rc sets;
#   no denial of the tool's domain (but of permissions its policy does not define);
#   each factory file there and readable.

Service=sensor_cali
Tool=/system/bin/sensor_cali_restore
Tool_Label=u:object_r:sensor_cali_restore_exec:s0
Domain=u:r:sensor_cali_restore:s0
Node_Label=u:object_r:sysfs_sensor_cali:s0
Factory_Context=context=u:object_r:factoryfs:s0
Tag=Velmo_Sensor_Cali
Rc=/init.sensor_cali_restore.rc
# The tool's table: the source of each node, in its order.
Sources="/factory/sensors_cali/Gsensor_cali.txt /factory/sensors_cali/Gsensor_cali.txt /factory/sensors_cali/Gsensor_cali.txt /factory/sensors_cali/PLsensor_cali.txt"
Nodes="/sys/class/input/input4/cali /sys/class/input/input1/Velmo_Calibration /sys/class/input/input4/bma2x2_cali /sys/devices/platform/elan_alsps/PL_Calibration"
# A log whose oldest line is this much later than the boot has lost the boot's lines.
Boot_Seconds=60

failed=
# mksh's print -r writes its words as they are; its echo would read backslashes in them.
say() { print -r -- "$*"; }
ok() { say "ok   $1"; }
fail() { say "FAIL $1: $2"; failed="${failed:+$failed; }$1"; }
unchecked() { say "--   $1: not checked ($2)"; }

uid=$(id)
uid=${uid#uid=}
uid=${uid%%\(*}

if [ "${1:-}" = --rerun ]; then
  if [ "$uid" = 0 ]; then
    "$Tool" >/dev/null 2>&1
    say "--   reran $Tool (exit $?)"
  else
    say "--   --rerun needs root (uid $uid): not rerun"
  fi
fi

# What init, the kernel and the log hold; each empty where this user cannot read it.
kmsg=$(dmesg 2>/dev/null)
trace=$(logcat -d -v threadtime -s "$Tag" 2>/dev/null)
rc=$(cat "$Rc" 2>/dev/null)

# --- the service ran and ended ------------------------------------------------------------
state=$(getprop "init.svc.$Service")
init_errors=$(say "$kmsg" | grep -e "cannot execve('$Tool')" -e "cannot find '$Tool', disabling '$Service'" \
  -e "could not get context while starting '$Service'")
if [ "$state" != stopped ]; then
  fail "service ran and ended" "init.svc.$Service is '${state:-not set: no such service, or never started}', not 'stopped'"
elif [ -n "$init_errors" ]; then
  fail "service ran and ended" "init: $(say "$init_errors" | grep -m 1 .)"
elif [ -z "$kmsg" ]; then
  unchecked "service ran and ended" "init.svc.$Service is stopped, but dmesg cannot be read for init's errors"
else
  ok "service ran and ended"
fi

# --- the tool ran in its own domain -------------------------------------------------------
label=$(ls -Z "$Tool" 2>&1)
no_domain=$(say "$kmsg" | grep -m 1 "Service $Service needs a SELinux domain defined")
if [ -n "$no_domain" ]; then
  fail "own domain" "init ran it in its own domain: $no_domain"
else
  case $label in
    *" $Tool_Label "*) ok "own domain" ;;
    *"No such file"*) fail "own domain" "$Tool is not installed" ;;
    *"ermission denied"* | "") unchecked "own domain" "the label of $Tool cannot be read" ;;
    *) fail "own domain" "$Tool is not $Tool_Label: $label" ;;
  esac
fi

# --- the factory partition ----------------------------------------------------------------
factory=$(mount | grep ' /factory ')
device=$(say "$rc" | grep -m 1 '^ *mount .* /factory ')
device=${device#*mount }
device=${device#* }
device=${device%% *}
if [ -z "$factory" ]; then
  if [ -z "$rc" ]; then
    fail "factory mounted" "/factory is not mounted ($Rc cannot be read for its device)"
  elif [ -z "$device" ]; then
    fail "factory mounted" "/factory is not mounted, and $Rc names no device for it"
  elif [ -e "$device" ] || [ -L "$device" ]; then
    fail "factory mounted" "/factory is not mounted, though $device exists: dmesg has the kernel's reason (erased or damaged?)"
  else
    fail "factory mounted" "/factory is not mounted: $device, named in $Rc, does not exist on this board"
  fi
else
  case $factory in
    *"$Factory_Context"*) ok "factory mounted" ;;
    *) fail "factory mounted" "/factory has no $Factory_Context: $factory" ;;
  esac
fi

# The length of a factory file as the tool reads it (at most 39 bytes), or nothing.
source_length() {
  set -- $(ls -l "$1" 2>/dev/null)
  [ -n "${4:-}" ] || return
  [ "$4" -gt 39 ] && say 39 || say "$4"
}

# "MM-DD" "HH:MM:SS[.mmm]", as logcat and date print them, in seconds into the year: enough
# to hold one time of this boot against another (logcat's lines carry no year).
year_seconds() {
  typeset m=${1%%-*} d=${1#*-} h=${2%%:*} rest=${2#*:}
  typeset mi=${rest%%:*} s=${rest#*:}
  s=${s%%.*}
  set -- 0 31 59 90 120 151 181 212 243 273 304 334
  shift $((10#$m - 1))
  say $(( ($1 + 10#$d - 1) * 86400 + 10#$h * 3600 + 10#$mi * 60 + 10#$s ))
}

# --- the trace in the log -----------------------------------------------------------------
# The last run: the lines of the pid that wrote the last "[in]".
pid=
for p in $(say "$trace" | grep 'Read_Sensor_Calibration \[in\]$' | while read -r day time p rest; do say "$p"; done); do
  pid=$p
done
if [ -z "$trace" ] || [ -z "$pid" ]; then
  oldest=$(logcat -d -v threadtime 2>/dev/null | grep -m 1 '^[0-9][0-9]-[0-9][0-9] ')
  if [ -z "$oldest" ]; then
    fail "trace in the log" "the log holds no line of $Tag, and none at all can be read"
  else
    # The oldest line against the boot (now less the uptime), in seconds into the year.
    set -- $oldest
    line_at=$(year_seconds "$1" "$2")
    up=$(cat /proc/uptime)
    up=${up%%.*}
    now=$(year_seconds $(date +'%m-%d %H:%M:%S'))
    if [ $((line_at - (now - up))) -gt "$Boot_Seconds" ]; then
      fail "trace in the log" "the log holds no line of $Tag, and its oldest line ($1 $2) is from later than the boot's first $Boot_Seconds s: pruned; check right after a boot, or rerun as root with --rerun"
    else
      fail "trace in the log" "the log holds no line of $Tag, though it goes back to the boot: the tool did not run, or did not log"
    fi
  fi
else
  run=$(say "$trace" | while read -r day time p tid prio rest; do [ "$p" = "$pid" ] && say "$rest"; done)
  ins=$(say "$run" | grep -c 'Read_Sensor_Calibration \[in\]$')
  outs=$(say "$run" | grep -c 'Read_Sensor_Calibration \[out\]$')
  writes=$(say "$run" | grep -E 'write -?[0-9]+ bytes$' | while read -r tag word count rest; do say "$count"; done)
  errors=$(say "$run" | grep -m 1 'open file error')
  if [ "$ins $outs" != "4 4" ]; then
    fail "trace in the log" "pid $pid logged $ins [in] and $outs [out] lines, not 4 and 4"
  elif [ -n "$errors" ]; then
    fail "trace in the log" "pid $pid: ${errors#*: }"
  else
    set -- $writes
    why= unread=
    i=0
    for source in $Sources; do
      i=$((i + 1))
      eval "count=\${$i:-none}"
      length=$(source_length "$source")
      if [ -z "$length" ]; then
        unread="$source"
      elif [ "$count" != "$length" ]; then
        why="${why:+$why, }transfer $i wrote $count bytes of $source's $length"
      fi
    done
    if [ -n "$why" ]; then
      fail "trace in the log" "pid $pid: $why"
    elif [ -n "$unread" ]; then
      unchecked "trace in the log" "pid $pid logged 4 transfers and writes of $*, but $unread cannot be read to hold them to"
    else
      ok "trace in the log"
    fi
  fi
fi

# --- the nodes ----------------------------------------------------------------------------
# "chmod 0660" as ls shows it: "-rw-rw----".
mode_string() {
  typeset digits=${1#0} out=- i=0 d
  [ ${#digits} = 3 ] || return
  while [ $i -lt 3 ]; do
    d=${digits:$i:1}
    [ $((d & 4)) != 0 ] && out=${out}r || out=${out}-
    [ $((d & 2)) != 0 ] && out=${out}w || out=${out}-
    [ $((d & 1)) != 0 ] && out=${out}x || out=${out}-
    i=$((i + 1))
  done
  say "$out"
}
for node in $Nodes; do
  owner=$(say "$rc" | grep -m 1 "^ *chown [^ ]* [^ ]* $node\$")
  mode=$(say "$rc" | grep -m 1 "^ *chmod [0-7]* $node\$")
  set -- $owner
  want_user=${2:-} want_group=${3:-}
  set -- $mode
  want_mode=$(mode_string "${2:-}")
  listed=$(ls -Z "$node" 2>&1)
  case $listed in
    *"No such file"*) fail "node $node" "missing"; continue ;;
    *"ermission denied"* | "") unchecked "node $node" "its label, owner and mode cannot be read"; continue ;;
  esac
  set -- $listed
  if [ "$4" != "$Node_Label" ]; then
    fail "node $node" "labelled $4, not $Node_Label"
  elif [ -z "$rc" ]; then
    unchecked "node $node" "labelled $Node_Label; $1 $2 $3, but $Rc cannot be read for the owner and mode it sets"
  elif [ -z "$want_user" ] || [ -z "${mode:-}" ]; then
    fail "node $node" "$Rc sets no owner or mode for it"
  elif [ "$1 $2 $3" != "$want_mode $want_user $want_group" ]; then
    fail "node $node" "$1 $2 $3, not $want_mode $want_user $want_group as $Rc sets"
  else
    ok "node $node"
  fi
done

# --- no denial of the tool's domain -------------------------------------------------------
# A kernel newer than its policy checks permissions the policy does not define (a 6.1
# kernel's "map" under 5.1's policy): such a denial is no fault of the unit. The loaded
# policy's permissions are in selinuxfs, which every domain may read.
Policy_Classes=/sys/fs/selinux/class
policy_defines() { [ -e "$Policy_Classes/$1/perms/$2" ]; }
denials=$( (say "$kmsg"; logcat -d 2>/dev/null) | grep 'avc: *denied' | grep "scontext=$Domain ")
denied= unknown=
# One denial a line: split on newlines only, without globbing (mksh would need a temporary
# file for a here-document, and a pipeline's loop would lose what it sets).
set -f
saved_ifs=$IFS
IFS='
'
for line in $denials; do
  IFS=$saved_ifs
  perms=${line#*\{ }
  perms=${perms%% \}*}
  class=${line##*tclass=}
  class=${class%% *}
  defined=
  for perm in $perms; do policy_defines "$class" "$perm" && defined=1; done
  if [ -n "$defined" ] || [ ! -d "$Policy_Classes/$class" ]; then
    denied=${denied:-$line}
  else
    unknown="{ $perms } $class"
  fi
done
IFS=$saved_ifs
set +f
if [ -n "$denied" ]; then
  fail "no denial of the tool's domain" "${denied#*avc: }"
elif [ -z "$kmsg" ]; then
  unchecked "no denial of the tool's domain" "dmesg cannot be read"
elif [ -n "$unknown" ]; then
  ok "no denial of the tool's domain (but of permissions its policy does not define, e.g. $unknown: a kernel newer than its policy)"
else
  ok "no denial of the tool's domain"
fi

# --- what this user cannot see --------------------------------------------------------------
for source in $Sources; do
  case " ${seen:-} " in *" $source "*) continue ;; esac
  seen="${seen:-} $source"
  if [ -n "$factory" ] && [ -z "$(source_length "$source")" ]; then
    if [ "$uid" = 0 ]; then
      fail "factory file $source" "missing or unreadable"
    else
      unchecked "factory file $source" "it cannot be read as uid $uid"
    fi
  fi
done

if [ -n "$failed" ]; then
  echo "unit-check: FAIL: $failed"
  exit 1
fi
echo "unit-check: PASS"
exit 0
