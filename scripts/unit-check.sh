# unit-check.sh: on the phone, whether this unit got its factory sensor calibration at this
# boot. Run by 5.1's own /system/bin/sh with 5.1's toolbox (no busybox), as root or as adb's
# shell user; it only reads, unless asked to rerun the tool:
#
#   adb push scripts/unit-check.sh /data/local/tmp/
#   adb shell sh /data/local/tmp/unit-check.sh [--nodes NAME[,NAME]] [--rerun]
#
# The three G-sensor nodes (input4/cali, input1/Velmo_Calibration, input4/bma2x2_cali) are
# those of different accelerometer parts: a unit has its own part's one or two, and lacks the
# others. --nodes names the G-sensor nodes this unit must have (as the info line names them):
# then a missing one fails. --rerun (as root only) runs the tool once more first and judges
# that run, not the boot's: for a unit whose log no longer holds the boot's lines.
#
# One line a fact: "ok", "FAIL" with what is wrong, "--" with what could not be checked, or
# "info". The last line and the exit status:
#   unit-check: PASS                   0  every fact held
#   unit-check: FAIL: <facts>          1  a fact is wrong: the unit did not get its calibration
#   unit-check: INCOMPLETE: <facts>    3  nothing wrong was seen, but these facts could not be
#                                         checked (this user's permissions, a log or kernel ring
#                                         that no longer reaches the boot): never a pass
#   usage                              2
# The facts, in order:
#   the boot's run in the log: the first run of the tool whose lines start within
#     Boot_Seconds of the kernel's start (with --rerun, the rerun's); a later one (by hand, a
#     rerun) is named on an info line, not judged; a log whose main ring is at least
#     Full_Percent full may have lost the boot's lines (logcat -g says, without a clock);
#   the service ran and ended: init.svc.sensor_cali is stopped, and init could start it (a run
#     in the log, or no error of init about it in dmesg);
#   its own domain: the binary is labelled for it, and init did not warn that it has none;
#   factory mounted, with context= (if not, whether the .rc's block device exists);
#   each node, with the judged run's transfer to it, judged from the trace whoever runs the
#     check: a G-sensor node the unit lacks is another part's; it has at least one, and
#     PL_Calibration. A node it has: its source opened, read (not empty; the file at most 39
#     bytes, where its size can be seen), written whole (the write's count is the text as the
#     trace shows it, up to the first zero byte; as root, hd shows where the file has that
#     zero, and for the shell user an info line says it is not checked); labelled
#     sysfs_sensor_cali, with the owner and mode the .rc sets (this table's where the .rc
#     cannot be read);
#   no denial of the tool's domain (but of permissions its policy does not define), where
#     dmesg still reaches the boot.
# Where the tool could not open a factory file, the file's owner and mode are named: the line
# must leave it readable by the service's user, system (the tool opens it read-only).

Service=sensor_cali
Tool=/system/bin/sensor_cali_restore
Tool_Label=u:object_r:sensor_cali_restore_exec:s0
Domain=u:r:sensor_cali_restore:s0
Node_Label=u:object_r:sysfs_sensor_cali:s0
Factory_Context=context=u:object_r:factoryfs:s0
Tag=Velmo_Sensor_Cali
Rc=/init.sensor_cali_restore.rc
# The tool's table, in its order: each node's source, the node, and the owner, group and mode
# the .rc gives it. The first three are the G-sensor's, the last the light sensor's.
Table="
/factory/sensors_cali/Gsensor_cali.txt /sys/class/input/input4/cali system input 0660
/factory/sensors_cali/Gsensor_cali.txt /sys/class/input/input1/Velmo_Calibration system input 0660
/factory/sensors_cali/Gsensor_cali.txt /sys/class/input/input4/bma2x2_cali system input 0660
/factory/sensors_cali/PLsensor_cali.txt /sys/devices/platform/elan_alsps/PL_Calibration system system 0660
"
Text_Max=39
# init starts the tool in "on boot": its first line comes within this many seconds of the
# kernel's start. logd prunes a full ring to 90% of its size; one that is this full may have.
Boot_Seconds=120
Full_Percent=75

failed= unchecked=
Newline='
'
# mksh's print -r writes its words as they are; its echo would read backslashes in them.
say() { print -r -- "$*"; }
ok() { say "ok   $1"; }
info() { say "info $1"; }
fail() { say "FAIL $1: $2"; failed="${failed:+$failed; }$1"; }
unchecked() { say "--   $1: not checked ($2)"; unchecked="${unchecked:+$unchecked; }$1"; }
# Lines of a text one at a time (mksh needs a temporary file for a here-document, and a
# pipeline's loop would lose what it sets): each_line TEXT FUNCTION, FUNCTION LINE.
each_line() {
  typeset saved=$IFS line
  set -f
  IFS='
'
  for line in $1; do IFS=$saved; "$2" "$line"; done
  IFS=$saved
  set +f
}
short() { typeset n=${1#/sys/class/input/}; say "${n#/sys/devices/platform/}"; }

usage() { say "usage: unit-check.sh [--nodes NAME[,NAME]] [--rerun]"; exit 2; }
uid=$(id)
uid=${uid#uid=}
uid=${uid%%\(*}
want_nodes= rerun=
while [ $# -gt 0 ]; do
  case $1 in
    --rerun) rerun=1 ;;
    --nodes) [ -n "${2:-}" ] || usage
      want_nodes=",$2,"
      # Each name one of the G-sensor nodes, as the info line names them.
      IFS=,
      for name in $2; do
        case $name in input4/cali | input1/Velmo_Calibration | input4/bma2x2_cali) ;; *) usage ;; esac
      done
      IFS=' 	
'
      shift ;;
    *) usage ;;
  esac
  shift
done

# --rerun: the tool once more, its pid known; logd files its lines a moment later.
rerun_pid=
if [ -n "$rerun" ]; then
  if [ "$uid" = 0 ]; then
    "$Tool" >/dev/null 2>&1 &
    rerun_pid=$!
    wait $rerun_pid
    info "reran $Tool as pid $rerun_pid (exit $?): the verdict below is that run's, not the boot's"
    sleep 1
  else
    info "--rerun needs root (uid $uid): not rerun, the boot's run is judged"
  fi
fi

# What init, the kernel and the log hold; each empty where this user cannot read it.
kmsg=$(dmesg 2>/dev/null)
trace=$(logcat -d -v threadtime -s "$Tag" 2>/dev/null)
ring=$(logcat -g -b main 2>/dev/null)
rc=$(cat "$Rc" 2>/dev/null)
# The kernel's ring still holds the boot when its first line is the kernel's first (with
# printk's times or without).
kmsg_from_boot=
case ${kmsg%%"$Newline"*} in *"[    0.000000]"* | *"Booting Linux"* | *"Linux version "*) kmsg_from_boot=1 ;; esac

# --- the service ran and ended ------------------------------------------------------------
fact_service() {
  typeset state init_errors
  state=$(getprop "init.svc.$Service")
  init_errors=$(say "$kmsg" | grep -m 1 -e "cannot execve('$Tool')" -e "cannot find '$Tool', disabling '$Service'" \
    -e "could not get context while starting '$Service'")
  if [ "$state" != stopped ]; then
    fail "service ran and ended" "init.svc.$Service is '${state:-not set: no such service, or never started}', not 'stopped'"
  elif [ -n "$init_errors" ]; then
    fail "service ran and ended" "init: $init_errors"
  elif [ -z "$boot_pid" ] && [ -z "$kmsg_from_boot" ]; then
    unchecked "service ran and ended" "init.svc.$Service is stopped, but no run of it is in the log, and dmesg $(kmsg_reach) for init's errors"
  else
    ok "service ran and ended"
  fi
}
kmsg_reach() { [ -n "$kmsg" ] && say "no longer reaches the boot" || say "cannot be read as uid $uid"; }

# --- the tool ran in its own domain -------------------------------------------------------
fact_domain() {
  typeset label no_domain
  label=$(ls_line -Z "$Tool")
  no_domain=$(say "$kmsg" | grep -m 1 "Service $Service needs a SELinux domain defined")
  if [ -n "$no_domain" ]; then
    fail "own domain" "init ran it in its own domain: $no_domain"
    return
  fi
  case $label in
    *" $Tool_Label "*) ok "own domain" ;;
    *"No such file"*) fail "own domain" "$Tool is not installed" ;;
    !*) unchecked "own domain" "the label of $Tool cannot be read as uid $uid" ;;
    *) fail "own domain" "$Tool is not $Tool_Label: $label" ;;
  esac
}

# --- the factory partition ----------------------------------------------------------------
fact_factory() {
  typeset device
  device=$(say "$rc" | grep -m 1 '^ *mount .* /factory ')
  device=${device#*mount }
  device=${device#* }
  device=${device%% *}
  if [ -n "$factory" ]; then
    case $factory in
      *"$Factory_Context"*) ok "factory mounted" ;;
      *) fail "factory mounted" "/factory has no $Factory_Context: $factory" ;;
    esac
  elif [ -z "$rc" ]; then
    fail "factory mounted" "/factory is not mounted ($Rc cannot be read for its device)"
  elif [ -z "$device" ]; then
    fail "factory mounted" "/factory is not mounted, and $Rc names no device for it"
  elif [ -e "$device" ] || [ -L "$device" ]; then
    fail "factory mounted" "/factory is not mounted, though $device exists: dmesg has the kernel's reason (erased or damaged?)"
  else
    fail "factory mounted" "/factory is not mounted: $device, named in $Rc, does not exist on this board"
  fi
}

# --- the runs in the log ------------------------------------------------------------------
# "MM-DD" "HH:MM:SS[.mmm]" in seconds into a year of 365 days (logcat's lines carry no year).
year_seconds() {
  typeset m=${1%%-*} d=${1#*-} h=${2%%:*} rest=${2#*:}
  typeset mi=${rest%%:*} s=${rest#*:}
  s=${s%%.*}
  set -- 0 31 59 90 120 151 181 212 243 273 304 334
  shift $((10#$m - 1))
  say $(( ($1 + 10#$d - 1) * 86400 + 10#$h * 3600 + 10#$mi * 60 + 10#$s ))
}
# Seconds from the kernel's start (now less the uptime) to a log line's time, across a New Year.
Year=$((365 * 86400))
since_boot() {
  typeset at
  at=$(( $(year_seconds "$1" "$2") - boot_at ))
  [ $at -gt $((Year / 2)) ] && at=$((at - Year))
  [ $at -lt $((-Year / 2)) ] && at=$((at + Year))
  say $at
}
# The runs: each pid that logged "[in]", in the log's order, as PID@SECONDS_AFTER_THE_START.
note_run() {
  set -- $1
  case " $runs " in *" $3@"*) return ;; esac
  runs="${runs:+$runs }$3@$(since_boot "$1" "$2")"
}
# logd's main ring, "main: ring buffer is 256Kb (2Kb consumed), ...", in percent full.
bytes() {
  case $1 in
    *Mb) say $(( ${1%Mb} * 1048576 )) ;;
    *Kb) say $(( ${1%Kb} * 1024 )) ;;
    *) say "${1%b}" ;;
  esac
}
ring_percent() {
  typeset size=${ring#*ring buffer is } used=${ring#*\(}
  say $(( $(bytes "${used%% *}") * 100 / $(bytes "${size%% *}") ))
}
fact_runs() {
  typeset run pid at percent now up others= name="the boot's run in the log"
  case $ring in
    *"ring buffer is "*) percent=$(ring_percent) ;;
    *) unchecked "$name" "the log cannot be read as uid $uid"; return ;;
  esac
  up=$(cat /proc/uptime)
  now=$(date +'%m-%d %H:%M:%S' 2>/dev/null)
  case $now in
    [0-9][0-9]-[0-9][0-9]" "[0-9][0-9]:[0-9][0-9]:[0-9][0-9]) ;;
    *) unchecked "$name" "the clock cannot be read to tell the boot's run: date said '$now'"; return ;;
  esac
  boot_at=$(( $(year_seconds $now) - ${up%%.*} ))
  each_line "$(say "$trace" | grep 'Read_Sensor_Calibration \[in\]$')" note_run
  for run in $runs; do
    pid=${run%@*} at=${run#*@}
    if [ -n "$rerun_pid" ]; then
      [ "$pid" = "$rerun_pid" ] && judged=$pid || others="$others
another run: pid $pid, $at s after the kernel's start: not judged"
    elif [ -z "$judged" ] && [ $at -le $Boot_Seconds ]; then
      judged=$pid boot_pid=$pid judged_at=$at
    else
      others="$others
a later run: pid $pid, $at s after the kernel's start (by hand, or a rerun): not judged"
    fi
  done
  [ -n "$rerun_pid" ] && name="the rerun in the log"
  [ "$percent" -ge "$Full_Percent" ] && [ -z "$rerun_pid" ] && pruned=1
  if [ -n "$judged" ]; then
    ok "$name: pid $judged${judged_at:+, $judged_at s after the kernel's start}"
  elif [ -n "$rerun_pid" ]; then
    fail "$name" "the log holds no line of pid $rerun_pid"
  elif [ -n "$pruned" ]; then
    unchecked "$name" "logd's main ring is $percent% full, and may have been pruned since the boot: check right after a boot, or rerun as root with --rerun"
  elif [ -n "$runs" ]; then
    fail "$name" "none: every run in the log started later than $Boot_Seconds s after the kernel's start, and its main ring ($percent% full) was never pruned"
  else
    fail "$name" "the log holds no line of $Tag, and its main ring ($percent% full) was never pruned: the tool did not run, or did not log"
  fi
  each_line "$others" info
}

# --- the judged run's transfers -----------------------------------------------------------
# One pass over its lines, one message a line (a message's own newlines make more lines),
# into a transfer's slot k: the node it names, its open error, its read and write counts and
# its text's length as the trace shows it: the lines from 'String_TMP = "' to the one before
# "sscanf", less the quotes (the tool prints it up to its first zero byte).
set -A t_node
set -A t_error
set -A t_read
set -A t_write
set -A t_length
k=0 text= in_text=
note_line() {
  typeset message=${1#*" $Tag: "}
  set -- $1
  [ "$3" = "$judged" ] || return
  if [ -n "$in_text" ]; then
    case $message in
      "sscanf "*" numbers") in_text= text=${text%\"}; t_length[k]=${#text} ;;
      *) text="$text
$message"; return ;;
    esac
  fi
  case $message in
    "Read_Sensor_Calibration [in]") k=$((k + 1)) ;;
    "Sys_Str = "*) t_node[k]=${message#Sys_Str = } ;;
    "open file error, "*) t_error[k]=${message#open file error, } ;;
    "read "*" bytes") t_read[k]=${message#read }; t_read[k]=${t_read[k]% bytes} ;;
    "write "*" bytes") t_write[k]=${message#write }; t_write[k]=${t_write[k]% bytes} ;;
    'String_TMP = "'*) text=${message#String_TMP = \"} in_text=1 ;;
  esac
}

# ls_line FLAGS PATH: toolbox ls's line for PATH, or "!" and its error ("PATH: No such file
# or directory", as perror prints it; nothing when it may stat a link but not read it).
ls_line() {
  typeset out
  out=$(ls $1 "$2" 2>/dev/null)
  if [ -n "$out" ]; then say "$out"; return; fi
  out=$(ls $1 "$2" 2>&1 >/dev/null | grep -m 1 -F "$2")
  say "!${out:-$2 cannot be read}"
}
# source_size SOURCE: its size as ls -l shows it, a link followed (ls -l prints none for a
# link); "!" and why where it cannot be seen.
source_size() {
  typeset path=$1 hops=0 line
  while [ $hops -lt 5 ]; do
    line=$(ls_line -l "$path")
    case $line in
      !*) say "$line"; return ;;
      l*) set -- $line
          shift $(($# - 1))
          case $1 in /*) path=$1 ;; *) path=${path%/*}/$1 ;; esac ;;
      -*) set -- $line; say "$4"; return ;;
      *) say "!$path is not a file"; return ;;
    esac
    hops=$((hops + 1))
  done
  say "!$1: a chain of links"
}
# first_zero SOURCE: the offset of the first zero byte in its first Text_Max bytes; nothing
# when it has none or cannot be read (toolbox's hd is the one tool that shows a zero byte).
first_zero() {
  typeset word i=0
  for word in $(hd -b 0 -c $Text_Max "$1" 2>/dev/null | grep '^[0-9a-f]*: '); do
    case $word in
      00) say $i; return ;;
      [0-9a-f][0-9a-f]) i=$((i + 1)) ;;
    esac
  done
}
# Why the tool could not open a factory file: its owner and mode, as the line left them.
why_unopened() {
  typeset line
  line=$(ls_line -l "$1")
  case $line in
    !*) say "${line#!}" ;;
    l*) set -- $line
        say "it is a symbolic link ($1 $2 $3) to $(shift $(($# - 1)); say "$1"): its target must be a file on the factory partition that system can read (dmesg's denials say if the policy refused it)" ;;
    *) set -- $line
       say "it is $1 $2 $3: the tool runs as system and opens it read-only, so the line must leave it readable by system (e.g. -rw-r--r-- root root)" ;;
  esac
}

# --- each node ----------------------------------------------------------------------------
# "0660" as ls shows it: "-rw-rw----".
mode_string() {
  typeset digits=${1#0} out=- i=0 d
  while [ $i -lt 3 ]; do
    d=${digits:$i:1}
    [ $((d & 4)) != 0 ] && out=${out}r || out=${out}-
    [ $((d & 2)) != 0 ] && out=${out}w || out=${out}-
    [ $((d & 1)) != 0 ] && out=${out}x || out=${out}-
    i=$((i + 1))
  done
  say "$out"
}
# transfer_judged NAME SOURCE NODE K: the judged run's transfer K to NODE held to the file;
# fails when it is wrong, says when it cannot be seen, else prints nothing and returns 0.
transfer_judged() {
  typeset name=$1 source=$2 node=$3 k=$4 size zero read_count count length
  read_count=${t_read[k]} count=${t_write[k]} length=${t_length[k]:-0}
  if [ "${t_node[k]}" != "$node" ]; then
    [ -n "$pruned" ] && { unchecked "$name" "pid $judged logged no transfer to it, and logd's main ring may have been pruned since"; return 1; }
    fail "$name" "pid $judged logged no transfer to it"; return 1
  fi
  case ${t_error[k]} in
    File_Str*) fail "$name" "the tool could not open $source: $(why_unopened "$source")"; return 1 ;;
    Sys_Str*) fail "$name" "the tool read $source but could not open the node"; return 1 ;;
  esac
  if [ -z "$count" ]; then
    [ -n "$pruned" ] && { unchecked "$name" "pid $judged logged no write to it, and logd's main ring may have been pruned since"; return 1; }
    fail "$name" "pid $judged logged no write to it"; return 1
  fi
  size=$(source_size "$source")
  if [ "$read_count" = 0 ] || [ "$size" = 0 ]; then
    fail "$name" "$source is empty: no calibration to restore"; return 1
  elif [ "$read_count" -lt 0 ]; then
    fail "$name" "the tool could not read $source (read $read_count)"; return 1
  elif [ "$count" -le 0 ]; then
    fail "$name" "write $count bytes: the node took none of its text"; return 1
  elif [ "$count" != "$length" ]; then
    fail "$name" "write $count bytes of its text's $length (read $read_count)"; return 1
  fi
  case $size in
    !*) if [ "$read_count" = $Text_Max ]; then
          unchecked "$name" "read $Text_Max bytes, and whether $source is longer cannot be seen: ${size#!}"; return 1
        fi ;;
    *) if [ "$size" -gt $Text_Max ]; then
         fail "$name" "$source is $size bytes, longer than the $Text_Max the tool reads: the node got a cut text"; return 1
       elif [ "$read_count" != "$size" ]; then
         fail "$name" "read $read_count bytes of $source's $size"; return 1
       fi ;;
  esac
  # A text shorter than the read ended at a zero byte: root sees where the file has it.
  if [ "$length" -lt "$read_count" ]; then
    zero=$(first_zero "$source")
    if [ -n "$zero" ] && [ "$zero" != "$length" ]; then
      fail "$name" "the trace's text is $length bytes, yet $source's first zero byte is at $zero"; return 1
    elif [ -z "$zero" ] && [ "$uid" = 0 ]; then
      fail "$name" "the trace's text is $length of the $read_count bytes read, yet $source has no zero byte"; return 1
    elif [ -z "$zero" ] && [ "$zero_said" != "$source" ]; then
      zero_said=$source
      info "$source: its text ends at a zero byte after $length of $read_count bytes, as the trace shows; the file's bytes not checked (it cannot be read as uid $uid)"
    fi
  fi
}
# fact_node SOURCE NODE USER GROUP MODE: the node, where the unit has it, and its transfer.
fact_node() {
  typeset source=$1 node=$2 user=$3 group=$4 mode=$5 name listed line k=0 i=1 g=1
  name="node $(short "$node")"
  case $node in *PL_Calibration) g= ;; esac
  listed=$(ls_line -Z "$node")
  case $listed in
    *"No such file"*)
      if [ -z "$g" ]; then
        fail "$name" "missing: the light sensor's node"
      elif [ "$want_nodes" != "${want_nodes#*,$(short "$node"),}" ]; then
        fail "$name" "missing, though --nodes names it"
      else
        absent="${absent:+$absent, }$(short "$node")"
      fi
      return ;;
  esac
  while [ $i -le $transfers ]; do
    [ "${t_node[i]}" = "$node" ] && k=$i
    i=$((i + 1))
  done
  if [ -n "$judged" ]; then
    if [ "$k" != 0 ] && [ "${t_error[k]}" != "${t_error[k]#Sys_Str}" ] && [ "$listed" != "${listed#!}" ]; then
      unchecked "$name" "the tool could not open it, and whether this unit has it cannot be seen as uid $uid"
      g_unseen=1
      return
    fi
    [ -n "$g" ] && present="${present:+$present, }$(short "$node")"
    transfer_judged "$name" "$source" "$node" $k || return
  else
    [ -n "$g" ] && present="${present:+$present, }$(short "$node")"
  fi
  # The node now: its label, and the owner and mode the .rc gives it (this table's where the
  # .rc cannot be read).
  line=$(say "$rc" | grep -m 1 "^ *chown [^ ]* [^ ]* $node\$")
  [ -n "$line" ] && { set -- $line; user=$2 group=$3; }
  line=$(say "$rc" | grep -m 1 "^ *chmod [0-7]* $node\$")
  [ -n "$line" ] && { set -- $line; mode=$2; }
  mode=$(mode_string "$mode")
  case $listed in
    !*) unchecked "$name" "${judged:+written whole by pid $judged; }its label, owner and mode cannot be read as uid $uid"; return ;;
  esac
  set -- $listed
  if [ "$4" != "$Node_Label" ]; then
    fail "$name" "labelled $4, not $Node_Label"
  elif [ "$1 $2 $3" != "$mode $user $group" ]; then
    fail "$name" "$1 $2 $3, not $mode $user $group as ${rc:+$Rc}${rc:-this check's table of the .rc} sets"
  elif [ -n "$judged" ]; then
    ok "$name: written whole by pid $judged (${t_write[k]} bytes)"
  else
    ok "$name: labelled, with its owner and mode (what it got at the boot is not known)"
  fi
}
fact_g_sensor() {
  if [ -n "$present" ]; then
    info "G-sensor part: this unit has $present${absent:+; it lacks $absent (another part's)}"
  elif [ -n "$g_unseen" ]; then
    unchecked "G-sensor node" "which of them this unit has cannot be seen as uid $uid"
  else
    fail "G-sensor node" "this unit has none of input4/cali, input1/Velmo_Calibration, input4/bma2x2_cali"
  fi
}

# --- no denial of the tool's domain -------------------------------------------------------
# A kernel newer than its policy checks permissions the policy does not define (a 6.1
# kernel's "map" under 5.1's policy): such a denial is no fault of the unit. The loaded
# policy's permissions are in selinuxfs, which every domain may read.
Policy_Classes=/sys/fs/selinux/class
policy_defines() { [ -e "$Policy_Classes/$1/perms/$2" ]; }
note_denial() {
  typeset perms class perm defined=
  perms=${1#*\{ }
  perms=${perms%% \}*}
  class=${1##*tclass=}
  class=${class%% *}
  for perm in $perms; do policy_defines "$class" "$perm" && defined=1; done
  if [ -n "$defined" ] || [ ! -d "$Policy_Classes/$class" ]; then
    denied=${denied:-$1}
  else
    unknown="{ $perms } $class"
  fi
}
fact_denials() {
  each_line "$( (say "$kmsg"; logcat -d 2>/dev/null) | grep 'avc: *denied' | grep "scontext=$Domain ")" note_denial
  if [ -n "$denied" ]; then
    fail "no denial of the tool's domain" "${denied#*avc: }"
  elif [ -z "$kmsg_from_boot" ]; then
    unchecked "no denial of the tool's domain" "dmesg $(kmsg_reach)"
  elif [ -n "$unknown" ]; then
    ok "no denial of the tool's domain (but of permissions its policy does not define, e.g. $unknown: a kernel newer than its policy)"
  else
    ok "no denial of the tool's domain"
  fi
}

# --- the verdict --------------------------------------------------------------------------
factory=$(mount | grep ' /factory ')
runs= judged= judged_at= boot_pid= pruned= present= absent= g_unseen= denied= unknown= zero_said=
fact_runs
fact_service
fact_domain
fact_factory
each_line "$trace" note_line
transfers=$k
node_row() { fact_node $1; }
each_line "$Table" node_row
fact_g_sensor
fact_denials

if [ -n "$failed" ]; then
  say "unit-check: FAIL: $failed"
  exit 1
elif [ -n "$unchecked" ]; then
  say "unit-check: INCOMPLETE: $unchecked"
  exit 3
fi
say "unit-check: PASS"
exit 0
