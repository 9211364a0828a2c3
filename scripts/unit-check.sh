# unit-check.sh: on the phone, whether this unit got its factory sensor calibration at this
# boot. Run by 5.1's own /system/bin/sh with 5.1's toolbox (no busybox), as root or as adb's
# shell user; it only reads, unless asked to rerun the tool:
#
#   adb push scripts/unit-check.sh /data/local/tmp/
#   adb shell sh /data/local/tmp/unit-check.sh [--nodes NAME[,NAME]] [--rerun]
#
# The G-sensor nodes of Table (below) are those of different accelerometer parts: a unit has
# its own part's one or two, and lacks the others. --nodes names the G-sensor nodes this unit
# must have, each as its path's last two components (input4/cali): then a missing one fails,
# and the ones it does not name are not judged. --rerun (as root only) has init start the
# service once more, as the boot does (user system, its own domain), and reports that run
# beside the verdict, which stays the boot's run's.
#
# One line a fact: "ok", "FAIL" with what is there and where the unit goes (below), "--"
# with what could not be checked, or "info". The last line and the exit status:
#   unit-check: PASS                        0  every fact held
#   unit-check: FAIL: <facts> => <where>    1  a fact is wrong: the unit did not get its
#                                              calibration
#   unit-check: INCOMPLETE: <facts>         3  nothing wrong was seen, but these facts could
#                                              not be checked (this user's permissions, a log
#                                              that may no longer reach the boot, a run not
#                                              ended yet): never a pass
#   usage                                   2
# Where a FAILed unit goes, one word a FAIL:
#   recalibrate                  the factory files hold no calibration the tool can restore
#   rework the factory files     their owner, mode, folder or link keep the tool out
#   the board or its build       the service, its domain, a node's label, owner or mode (a
#                                node that came after "on boot"), the mount, the policy
#
# Which run is the boot's is told without the wall clock (a station may set or step it):
# pids go up in a boot's fork order, and /proc gives each living process's start on the
# kernel's own clock. The boot's run is the lowest pid of the tool's runs in the log, where
# the living processes next below and above it bracket its fork within Fork_Seconds of
# logd's start (init starts the tool right after logd, in "on boot"; from charger mode too).
# A later run is never judged in its place: where the boot's run cannot be told or seen, the
# verdict is INCOMPLETE, and a --rerun is reported beside it.
# A log whose lines may be gone cannot say the tool did not run: logd's statistics (logcat
# -S, on unless a user build) count every line main was given since logd started ("Total")
# and those it holds ("Now"); the same two counts show nothing was pruned or cleared. On a
# user build they are not kept, and only what the log still holds is judged.

Service=sensor_cali
Tool=/system/bin/sensor_cali_restore
Tool_Label=u:object_r:sensor_cali_restore_exec:s0
Domain=u:r:sensor_cali_restore:s0
Node_Label=u:object_r:sysfs_sensor_cali:s0
Factory=/factory
Factory_Context=context=u:object_r:factoryfs:s0
Tag=Velmo_Sensor_Cali
Rc=/init.sensor_cali_restore.rc
# The service's user and groups (the .rc's), as the factory files must let them in.
Run_User=system Run_Groups="system input"
# The tool's table, in its order: each node's source, the node, and the owner, group and mode
# the .rc gives it. The rows with the first row's source are the G-sensor's, the last the
# light sensor's. --nodes names a node by its path's last two components.
Table="
/factory/sensors_cali/Gsensor_cali.txt /sys/class/input/input4/cali system input 0660
/factory/sensors_cali/Gsensor_cali.txt /sys/class/input/input1/Velmo_Calibration system input 0660
/factory/sensors_cali/Gsensor_cali.txt /sys/class/input/input4/bma2x2_cali system input 0660
/factory/sensors_cali/PLsensor_cali.txt /sys/devices/platform/elan_alsps/PL_Calibration system system 0660
"
Text_Max=39
# init starts the tool right after logd, in the same "on boot" (its .rc waits at most 5 s
# for logd's socket): its fork comes within Fork_Seconds of logd's start, and logd's within
# Boot_Seconds of the kernel's (but from charger mode).
Fork_Seconds=10
Boot_Seconds=120
# How long --rerun waits for init's run to end.
Rerun_Seconds=10

Where_Cal="recalibrate" Where_Files="rework the factory files" Where_Board="the board or its build"
failed= unchecked= wheres=
Newline='
'
# mksh's print -r writes its words as they are; its echo would read backslashes in them.
say() { print -r -- "$*"; }
ok() { say "ok   $1"; }
info() { say "info $1"; }
# fail FACT WHAT WHERE: WHERE one of the three words above.
fail() {
  say "FAIL $1: $2 => $3"
  failed="${failed:+$failed; }$1"
  case ",$wheres," in *",$3,"*) ;; *) wheres="${wheres:+$wheres, }$3" ;; esac
}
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
# A node's name: its path's last two components.
short() { typeset n=${1%/*}; say "${n##*/}/${1##*/}"; }
# The G-sensor nodes' names, from the table.
g_source= g_names=
note_g_row() {
  set -- $1
  [ -z "$g_source" ] && g_source=$1
  [ "$1" = "$g_source" ] && g_names="${g_names:+$g_names, }$(short "$2")"
}
each_line "$Table" note_g_row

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
        case ", $g_names," in *", $name,"*) ;; *) usage ;; esac
      done
      IFS=' 	
'
      shift ;;
    *) usage ;;
  esac
  shift
done

# --- what the boot ordered: living processes' starts, in centiseconds of the kernel's clock
# (/proc/PID/stat's 22nd field, in USER_HZ ticks: 100 a second on every Android ABI) ------
set -A p_start
logd_pid= logd_start= wrapped=
scan_procs() {
  typeset f line pid comm most=0
  for f in /proc/[0-9]*/stat; do
    read -r line <"$f" 2>/dev/null || continue
    pid=${line%% *} comm=${line#*\(}
    comm=${comm%\)*}
    set -- ${line##*\) }
    [ $# -ge 20 ] || continue
    p_start[pid]=${20}
    [ "$comm" = logd ] && logd_pid=$pid logd_start=${20}
  done
  # Pids go up with the fork order until they wrap at pid_max: a process with a higher pid
  # that started more than a second before a lower one's shows a wrap.
  for pid in ${!p_start[*]}; do
    [ ${p_start[pid]} -lt $((most - 100)) ] && wrapped=$pid
    [ ${p_start[pid]} -gt $most ] && most=${p_start[pid]}
  done
}
# "12.34" seconds as centiseconds; centiseconds as "12.3 s".
centi() { typeset s=${1%% *}; typeset i=${s%.*} f=${s#*.}00; [ "$s" = "$i" ] && f=00; say $((10#$i * 100 + 10#${f:0:2})); }
secs() { say "$(($1 / 100)).$(($1 % 100 / 10)) s"; }
# bracket PID: the starts of the living processes next below and above it ("now" if none).
bracket() {
  typeset pid
  below= above=
  for pid in ${!p_start[*]}; do
    if [ $pid -lt $1 ]; then below=${p_start[pid]}
    elif [ $pid -gt $1 ]; then above=${p_start[pid]}; break
    fi
  done
  [ -n "$above" ] || above=$now_cs
}

# What init, the kernel and the log hold; each empty where this user cannot read it.
state_of() { getprop "init.svc.$Service"; }
kmsg=$(dmesg 2>/dev/null)
trace=$(logcat -d -v threadtime -s "$Tag" 2>/dev/null)
ring=$(logcat -g -b main 2>/dev/null)
stats=$(logcat -b main -S 2>/dev/null)
rc=$(cat "$Rc" 2>/dev/null)
rc_name=$Rc
[ -n "$rc" ] || rc_name="this check's table of the .rc"
now_cs=$(centi "$(cat /proc/uptime 2>/dev/null)")
scan_procs
# The kernel's ring still holds the boot when its first line is the kernel's first (with
# printk's times or without).
kmsg_from_boot=
case ${kmsg%%"$Newline"*} in *"[    0.000000]"* | *"Booting Linux"* | *"Linux version "*) kmsg_from_boot=1 ;; esac
kmsg_reach() { [ -n "$kmsg" ] && say "no longer reaches the boot" || say "cannot be read as uid $uid"; }

# --- logd: since the boot, and what it dropped ----------------------------------------------
# logd's statistics: "Total H:MM:SS.NNNNNNNNN SIZE/NUM" (since logd started; not on a user
# build) and "Now H:MM:SS.NNNNNNNNN SIZE/NUM" (the oldest line's age, and what main holds).
stat_field() {
  typeset line
  line=$(say "$stats" | grep -m 1 "^$1 ")
  [ -n "$line" ] || return
  set -- $line
  case $2 in *:*:*) ;; *) return ;; esac
  typeset h=${2%%:*} rest=${2#*:}
  typeset m=${rest%%:*} s=${rest#*:}
  span=$(( 10#$h * 3600 + 10#$m * 60 + 10#${s%%.*} )) num=${3#*/} size=${3%/*}
  [ -n "$3" ] || num=0 size=0
}
log_whole= log_why=
logd_verdict() {
  typeset span num size total_num now_span now_num lost held
  if [ -z "$logd_pid" ]; then
    log_why="no logd runs now (or /proc cannot be read as uid $uid)"; return
  elif [ "$logd_start" -gt $((Boot_Seconds * 100)) ] && [ "$(getprop sys.boot_from_charger_mode)" != 1 ]; then
    log_why="logd (pid $logd_pid) started $(secs $logd_start) after the kernel: it was restarted since the boot, and what it held then is gone"; return
  fi
  # Each start of logd's auditd says so in the kernel's ring: more than one, a restart.
  if [ -n "$kmsg_from_boot" ] && [ "$(say "$kmsg" | grep -c 'logd.auditd: start')" -gt 1 ]; then
    log_why="dmesg shows logd started more than once since the boot (logd.auditd: start): what it held before is gone"; return
  fi
  span= num=
  stat_field Now
  now_span=$span now_num=${num:-0}
  held="this ring holds its last ${now_span:-0} s of lines"
  span= num=
  stat_field Total
  total_num=$num
  if [ -z "$stats" ]; then
    log_why="logd's statistics cannot be read (logcat -S) as uid $uid"
  elif [ -z "$total_num" ]; then
    log_why="logd keeps no statistics on a user build (ro.build.type), so whether its main ring was pruned or cleared since the boot cannot be shown; $held"
  elif [ "$total_num" != "$now_num" ]; then
    lost=$((total_num - now_num))
    if [ "$now_num" = 0 ]; then
      log_why="logd's main ring holds none of the $total_num lines it was given since it started: it was cleared (logcat -c) since the boot; reboot, and check before the log is cleared"
    else
      log_why="logd's main ring dropped $lost of the $total_num lines it was given since it started (pruned when full, or cleared by logcat -c): reboot and check within ${now_span:-0} s of the boot, as $held"
    fi
    case $ring in
      *"ring buffer is "*Kb" ("*) size=${ring#*ring buffer is }; size=${size%%Kb*} ;;
      *) size= ;;
    esac
    if [ "$now_num" != 0 ] && { [ "${size:-256}" -lt 256 ] || [ "${now_span:-0}" -lt 60 ]; }; then
      log_why="$log_why; a ${size:+${size}Kb }ring that holds so little is small for a check (logcat -G 1M as root, or the board's ro.logd.size, makes it larger)"
    fi
  else
    log_whole=1
  fi
}
logd_verdict

# --- the service ran and ended ------------------------------------------------------------
boot_done() { [ "$(getprop sys.boot_completed)" = 1 ]; }
fact_service() {
  typeset state init_errors
  state=$(state_of)
  init_errors=$(say "$kmsg" | grep -m 1 -e "cannot execve('$Tool')" -e "cannot find '$Tool', disabling '$Service'" \
    -e "could not get context while starting '$Service'")
  if [ "$state" != stopped ]; then
    if [ -n "$not_ended" ]; then
      unchecked "service ran and ended" "init.svc.$Service is '${state:-not set}' and the boot has not ended: the boot's run is not over yet, check again in a few seconds"
    else
      fail "service ran and ended" "init.svc.$Service is '${state:-not set: no such service, or never started}', not 'stopped'" "$Where_Board"
    fi
  elif [ -n "$init_errors" ]; then
    fail "service ran and ended" "init: $init_errors" "$Where_Board"
  elif [ -z "$boot_pid" ] && [ -z "$kmsg_from_boot" ]; then
    unchecked "service ran and ended" "init.svc.$Service is stopped, but no run of it is in the log, and dmesg $(kmsg_reach) for init's errors"
  else
    ok "service ran and ended"
  fi
}

# --- the tool ran in its own domain -------------------------------------------------------
fact_domain() {
  typeset label no_domain
  label=$(ls_line -Z "$Tool")
  no_domain=$(say "$kmsg" | grep -m 1 "Service $Service needs a SELinux domain defined")
  if [ -n "$no_domain" ]; then
    fail "own domain" "init ran it in its own domain: $no_domain" "$Where_Board"
    return
  fi
  case $label in
    *" $Tool_Label "*) ok "own domain" ;;
    *"No such file"*) fail "own domain" "$Tool is not installed" "$Where_Board" ;;
    !*) unchecked "own domain" "the label of $Tool cannot be read as uid $uid" ;;
    *) fail "own domain" "$Tool is not $Tool_Label: $label" "$Where_Board" ;;
  esac
}

# --- the factory partition ----------------------------------------------------------------
# link_target PATH: where a symbolic link PATH points, as ls -l shows it; nothing if none.
link_target() {
  typeset line
  line=$(ls -ld "$1" 2>/dev/null)
  case $line in l*" -> "*) say "${line##* -> }" ;; esac
}
fact_factory() {
  typeset device at=$Factory target mounts point best= line
  # A board may make /factory a link to its own mount of the partition.
  target=$(link_target "$Factory")
  if [ -n "$target" ]; then
    case $target in /*) at=$target ;; *) at=/$target ;; esac
    at=${at%/}
  fi
  mounts=$(mount)
  # The mount that holds it: the longest mount point that is it or a folder above it.
  each_line "$mounts" note_mount
  device=$(say "$rc" | grep -m 1 "^ *mount .* $Factory ")
  device=${device#*mount }
  device=${device#* }
  device=${device%% *}
  if [ -n "$best" ] && { [ "$at" != "$Factory" ] || [ "$best_point" = "$Factory" ]; }; then
    case $best in
      *"$Factory_Context"*) ok "factory mounted${target:+ ($Factory links to $at, on $best_point)}" ;;
      *) fail "factory mounted" "${target:+$Factory links to $at: }$best_point has no $Factory_Context: $best" "$Where_Board" ;;
    esac
  elif [ -n "$target" ]; then
    factory_where=$Where_Board; fail "factory mounted" "$Factory links to $at, and nothing is mounted there" "$Where_Board"
  elif [ -z "$rc" ]; then
    factory_where=$Where_Board; fail "factory mounted" "$Factory is not mounted ($Rc cannot be read for its device)" "$Where_Board"
  elif [ -z "$device" ]; then
    factory_where=$Where_Board; fail "factory mounted" "$Factory is not mounted, and $Rc names no device for it" "$Where_Board"
  elif [ -e "$device" ] || [ -L "$device" ]; then
    factory_where=$Where_Files; fail "factory mounted" "$Factory is not mounted, though $device exists: the partition holds no file system it takes (erased or damaged; dmesg has the kernel's reason)" "$Where_Files"
  elif unseen=$(ls -l "$device" 2>&1 >/dev/null); [ "${unseen##*: }" = "Permission denied" ]; then
    # The shell user may not search the by-name folders: absent and hidden look alike to test.
    factory_where=$Where_Files; fail "factory mounted" "$Factory is not mounted; whether $device exists this user cannot see ($unseen): as root the check tells an erased partition (the factory files) from a device the board does not have (the board)" "$Where_Files"
  else
    factory_where=$Where_Board; fail "factory mounted" "$Factory is not mounted: $device, named in $Rc, does not exist on this board" "$Where_Board"
  fi
}
best_point=
note_mount() {
  set -- $1
  case $at/ in
    "$2"/*) [ ${#2} -gt ${#best_point} ] && best_point=$2 best="$*" ;;
  esac
}

# --- the runs in the log ------------------------------------------------------------------
# The runs: each pid that logged "[in]", once, lowest first.
runs_of() {
  typeset line pids=
  set -A seen
  for line in $(say "$1" | grep 'Read_Sensor_Calibration \[in\]$' | while read -r d t pid rest; do say $pid; done); do
    seen[line]=1
  done
  say ${!seen[*]}
}
# --rerun: init starts the service once more, as at the boot; its run is the new pid in the
# log once init says it stopped.
rerun_pid= rerun_why=
do_rerun() {
  typeset before waited=0 pid
  if [ "$uid" != 0 ]; then
    info "--rerun needs root (uid $uid: init takes ctl.start from root and system only): not rerun"
    return
  fi
  if [ "$(state_of)" = running ]; then
    info "--rerun: the boot's run has not ended yet: not rerun"
    return
  fi
  before=" $(runs_of "$trace") "
  start "$Service"
  while [ $waited -lt $Rerun_Seconds ]; do
    sleep 1
    waited=$((waited + 1))
    [ "$(state_of)" = stopped ] || continue
    for pid in $(runs_of "$(logcat -d -v threadtime -s "$Tag" 2>/dev/null)"); do
      case $before in *" $pid "*) ;; *) rerun_pid=$pid ;; esac
    done
    [ -n "$rerun_pid" ] && break
  done
  trace=$(logcat -d -v threadtime -s "$Tag" 2>/dev/null)
  if [ -n "$rerun_pid" ]; then
    info "reran the tool: init's start of $Service (user system, its own domain), pid $rerun_pid"
  else
    rerun_why="init's start of $Service left no new run in the log within $Rerun_Seconds s (init.svc.$Service is '$(state_of)')"
    info "--rerun: $rerun_why"
  fi
}

# The boot's run: the lowest pid, where the living processes around it show its fork came
# within Fork_Seconds of logd's start.
fact_runs() {
  typeset run others= name="the boot's run in the log" runs first= why= judged_by=
  runs=$(runs_of "$trace")
  for run in $runs; do [ "$run" = "$rerun_pid" ] || { first=$run; break; }; done
  if [ -z "$ring" ] && [ -z "$trace" ]; then
    why="the log cannot be read as uid $uid"
  elif [ -z "$logd_pid" ] || [ -z "$now_cs" ]; then
    why="the processes' starts cannot be read from /proc as uid $uid"
  elif [ -n "$wrapped" ]; then
    why="pids have wrapped since the boot (pid $wrapped started before a lower pid): a later run cannot be told from the boot's"
  elif [ -n "$first" ]; then
    bracket $first
    if [ $above -le $((logd_start + Fork_Seconds * 100)) ]; then
      judged=$first boot_pid=$first judged_by=$above
    elif [ $below -gt $((logd_start + Fork_Seconds * 100)) ]; then
      others="a later run: pid $first, forked after $(secs $below) (logd started at $(secs $logd_start)): not judged"
    else
      why="its lowest pid in the log, $first, was forked between $(secs $below) and $(secs $above) after the kernel's start: whether at the boot (logd started at $(secs $logd_start)) cannot be told"
    fi
  fi
  for run in $runs; do
    [ "$run" = "$judged" ] || [ "$run" = "$rerun_pid" ] || [ "$run" = "$first" ] && continue
    bracket $run
    if [ -n "$judged" ] && [ $run -gt $judged ]; then
      others="$others
a later run: pid $run, a higher pid than the boot's run (pid $judged): not judged"
    else
      others="$others
a later run: pid $run, forked after $(secs $below): not judged"
    fi
  done
  if [ -n "$judged" ]; then
    ok "$name: pid $judged, forked by $(secs $judged_by) after the kernel's start (logd's at $(secs $logd_start))"
  elif [ -n "$why" ]; then
    unchecked "$name" "$why"
  elif [ -n "$not_ended" ]; then
    unchecked "$name" "the boot has not started the tool yet: check again in a few seconds"
  elif [ -n "$log_whole" ]; then
    if [ -n "$first" ]; then
      fail "$name" "none: the log holds every line since logd started at the boot, and no run of the tool from then" "$Where_Board"
    else
      fail "$name" "the log holds every line since logd started at the boot, and none of $Tag: the tool did not run, or did not log" "$Where_Board"
    fi
  else
    unchecked "$name" "${first:+no run of the boot's, and }$log_why"
  fi
  each_line "$others" info
}

# --- a run's transfers --------------------------------------------------------------------
# One pass over a pid's lines, one message a line (a message's own newlines make more lines),
# into a transfer's slot k: the node it names, its open error, its read and write counts, its
# sscanf count and its text's length as the trace shows it: the lines from 'String_TMP = "'
# to the one before "sscanf", less the quotes (the tool prints it up to its first zero byte).
set -A t_node
set -A t_error
set -A t_read
set -A t_write
set -A t_length
set -A t_scan
k=0 text= in_text= parsed=
note_line() {
  typeset message=${1#*" $Tag: "}
  set -- $1
  [ "$3" = "$parsed" ] || return
  if [ -n "$in_text" ]; then
    case $message in
      "sscanf "*" numbers") in_text= text=${text%\"}; t_length[k]=${#text} ;;
      *) text="$text
$message"; return ;;
    esac
  fi
  case $message in
    "Read_Sensor_Calibration [in]") k=$((k + 1)) t_node[k]= t_error[k]= t_read[k]= t_write[k]= t_length[k]= t_scan[k]= ;;
    "Sys_Str = "*) t_node[k]=${message#Sys_Str = } ;;
    "open file error, "*) t_error[k]=${message#open file error, } ;;
    "read "*" bytes") t_read[k]=${message#read }; t_read[k]=${t_read[k]% bytes} ;;
    "write "*" bytes") t_write[k]=${message#write }; t_write[k]=${t_write[k]% bytes} ;;
    "sscanf "*" numbers") t_scan[k]=${message#sscanf }; t_scan[k]=${t_scan[k]% numbers} ;;
    'String_TMP = "'*) text=${message#String_TMP = \"} in_text=1 ;;
  esac
}
# parse_run PID: its transfers into slots 1..transfers.
parse_run() { parsed=$1 k=0 in_text=; each_line "$trace" note_line; transfers=$k; }
# A run's transfers in a line: each node's write of its text, or its open error.
run_summary() {
  typeset i=1 out= whole="every transfer whole"
  [ $transfers -gt 0 ] || whole="no transfer"
  while [ $i -le $transfers ]; do
    if [ -n "${t_error[i]}" ]; then out="$out; $(short "${t_node[i]}"): open file error, ${t_error[i]%% = *}"
      whole="not every transfer whole"
    else out="$out; $(short "${t_node[i]}"): write ${t_write[i]:-none} of ${t_length[i]:-0} bytes (sscanf ${t_scan[i]:-none})"
      [ "${t_write[i]:-x}" = "${t_length[i]}" ] && [ "${t_length[i]:-0}" -gt 0 ] && [ "${t_scan[i]:-0}" -ge 3 ] || whole="not every transfer whole"
    fi
    i=$((i + 1))
  done
  say "$whole: ${out#; }"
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
# link; a relative link is read from the link's own folder); "!" and why where it cannot be
# seen.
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
# zeros SOURCE COUNT: where its first COUNT bytes have their first zero byte, and "dirty" when
# a byte after it is not zero; nothing when it has none or cannot be read (toolbox's hd is the
# one tool that shows a zero byte).
zeros() {
  typeset word i=0 first=
  for word in $(hd -b 0 -c $2 "$1" 2>/dev/null | grep '^[0-9a-f]*: '); do
    case $word in
      [0-9a-f][0-9a-f]) ;;
      *) continue ;;
    esac
    if [ -z "$first" ]; then
      [ "$word" = 00 ] && first=$i
    elif [ "$word" != 00 ]; then
      say "$first dirty"; return
    fi
    i=$((i + 1))
  done
  say $first
}
# readable_by_run MODE_STRING OWNER GROUP BIT: whether the service's user has BIT (r or x) in it.
readable_by_run() {
  typeset m=$1 bits
  if [ "$2" = "$Run_User" ]; then bits=${m:1:3}
  elif case " $Run_Groups " in *" $3 "*) true ;; *) false ;; esac; then bits=${m:4:3}
  else bits=${m:7:3}
  fi
  [ "$bits" != "${bits#*$4}" ]
}
# Why the tool could not open a factory file, what is there as the line left it, into
# unopened (and where the unit goes into unopened_where).
why_unopened() {
  typeset source=$1 line folder=${1%/*} fline
  unopened_where=$Where_Files
  fline=$(ls_line -ld "$folder")
  case $fline in
    d*) set -- $fline
        if ! readable_by_run "$1" "$2" "$3" x; then
          unopened="its folder $folder is $1 $2 $3: system cannot search it, whatever the file's mode; the line must leave the folder searchable by system (e.g. drwxr-xr-x)"
          return
        fi ;;
  esac
  line=$(ls_line -l "$source")
  case $line in
    !*) unopened=${line#!}
        case $line in *"No such file"*) unopened="$unopened: no calibration file" unopened_where=${factory_where:-$Where_Cal} ;; esac ;;
    l*) set -- $line
        unopened="it is a symbolic link ($1 $2 $3) to $(shift $(($# - 1)); say "$1"): its target must be a file on the factory partition that system can read" ;;
    *) set -- $line
       if readable_by_run "$1" "$2" "$3" r; then
         unopened_where=$Where_Board
         unopened="it is $1 $2 $3, which system may read: the policy refused it (dmesg's denials)"
       else
         unopened="it is $1 $2 $3: the tool runs as system and opens it read-only, so the line must leave it readable by system (e.g. -rw-r--r-- root root)"
       fi ;;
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
# transfer_judged NAME SOURCE NODE K LISTED: the judged run's transfer K to NODE held to the
# file; fails when it is wrong, says when it cannot be seen, else prints nothing, returns 0.
transfer_judged() {
  typeset name=$1 source=$2 node=$3 k=$4 listed=$5 size zero read_count count length scan
  read_count=${t_read[k]} count=${t_write[k]} length=${t_length[k]:-0} scan=${t_scan[k]}
  if [ "$k" = 0 ]; then
    [ -n "$not_ended" ] && { unchecked "$name" "pid $judged has not come to it yet"; return 1; }
    # logd prunes a uid's oldest lines first: a run that lost its first transfers is cut.
    if [ -z "$log_whole" ] && [ "$node_index" -lt "$first_index" ]; then
      unchecked "$name" "pid $judged's lines in the log start after its transfer to it: $log_why"; return 1
    fi
    fail "$name" "pid $judged logged no transfer to it" "$Where_Board"; return 1
  fi
  case ${t_error[k]} in
    File_Str*) why_unopened "$source"
      fail "$name" "the tool could not open $source: $unopened" "$unopened_where"; return 1 ;;
    Sys_Str*) fail "$name" "the tool read $source but could not open the node, now ${listed#!} (the .rc labels and hands it over in \"on boot\": a node that came later stays as its driver made it)" "$Where_Board"; return 1 ;;
  esac
  if [ -z "$count" ]; then
    [ -n "$not_ended" ] && { unchecked "$name" "pid $judged has not written it yet"; return 1; }
    fail "$name" "pid $judged logged no write to it" "$Where_Board"; return 1
  fi
  size=$(source_size "$source")
  if [ "$read_count" = 0 ] || [ "$size" = 0 ]; then
    fail "$name" "$source is 0 bytes: no calibration to restore" "$Where_Cal"; return 1
  elif [ "$read_count" -lt 0 ]; then
    fail "$name" "the tool could not read $source (read $read_count)" "$Where_Files"; return 1
  fi
  case $size in
    !*) if [ "$read_count" = $Text_Max ]; then
          unchecked "$name" "read $Text_Max bytes, and whether $source is longer cannot be seen: ${size#!}"; return 1
        fi ;;
    *) if [ "$size" -gt $Text_Max ]; then
         fail "$name" "$source is $size bytes, longer than the $Text_Max the tool reads: the node got a cut text" "$Where_Cal"; return 1
       elif [ "$read_count" != "$size" ]; then
         fail "$name" "read $read_count bytes of $source's $size" "$Where_Board"; return 1
       fi ;;
  esac
  if [ -n "$scan" ] && [ "$scan" -lt 3 ]; then
    fail "$name" "$source's text is not three integers (sscanf $scan numbers): the unit needs calibrating" "$Where_Cal"; return 1
  fi
  # A text shorter than the read ended at a zero byte: root sees where the file has it, and
  # that only zeros follow.
  if [ "$length" -lt "$read_count" ]; then
    zero=$(zeros "$source" "$read_count")
    if [ -n "$zero" ] && [ "${zero% dirty}" != "$length" ]; then
      fail "$name" "the trace's text is $length bytes, yet $source's first zero byte is at ${zero% dirty}" "$Where_Board"; return 1
    elif [ "$zero" != "${zero% dirty}" ]; then
      fail "$name" "$source has bytes other than zero after its first zero byte (at $length of $read_count): no text the line means to write" "$Where_Cal"; return 1
    elif [ -z "$zero" ] && [ "$uid" = 0 ]; then
      fail "$name" "the trace's text is $length of the $read_count bytes read, yet $source has no zero byte" "$Where_Board"; return 1
    elif [ -z "$zero" ] && [ "$zero_said" != "$source" ]; then
      zero_said=$source
      info "$source: its text ends at a zero byte after $length of $read_count bytes, as the trace shows; the file's bytes after it not checked (it cannot be read as uid $uid)"
    fi
  fi
  if [ "$count" -le 0 ]; then
    fail "$name" "write $count bytes: the node took none of its $length-byte text" "$Where_Board"; return 1
  elif [ "$count" != "$length" ]; then
    fail "$name" "write $count bytes of its text's $length (read $read_count)" "$Where_Board"; return 1
  fi
}
# fact_node SOURCE NODE USER GROUP MODE: the node, where the unit has it, and its transfer.
node_index=0 first_index=0
fact_node() {
  typeset source=$1 node=$2 user=$3 group=$4 mode=$5 name listed line k=0 i=1 g=
  name="node $(short "$node")"
  node_index=$((node_index + 1))
  [ "$source" = "$g_source" ] && g=1
  listed=$(ls_line -Z "$node")
  if [ -n "$g" ] && [ -n "$want_nodes" ] && [ "$want_nodes" = "${want_nodes#*,$(short "$node"),}" ]; then
    case $listed in *"No such file"*) absent="${absent:+$absent, }$(short "$node")" ;; *) info "$name: not named by --nodes: not judged" ;; esac
    return
  fi
  case $listed in
    *"No such file"*)
      if [ -z "$g" ]; then
        fail "$name" "missing: the light sensor's node" "$Where_Board"
      elif [ -n "$want_nodes" ]; then
        fail "$name" "missing, though --nodes names it" "$Where_Board"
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
    transfer_judged "$name" "$source" "$node" $k "$listed" || return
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
    fail "$name" "labelled $4, not $Node_Label" "$Where_Board"
  elif [ "$1 $2 $3" != "$mode $user $group" ]; then
    fail "$name" "$1 $2 $3, not $mode $user $group as $rc_name sets" "$Where_Board"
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
  elif [ -n "$want_nodes" ]; then
    :
  else
    fail "G-sensor node" "this unit has none of $g_names" "$Where_Board"
  fi
}

# --- no denial of the tool's domain -------------------------------------------------------
# A kernel newer than its policy checks permissions the policy does not define (a 6.1
# kernel's "map" under 5.1's policy): such a denial is no fault of the unit. The loaded
# policy's permissions are in selinuxfs, which every domain may read. logd copies each
# denial into main (its pid taken out): those hold where the kernel's ring moved on.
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
    fail "no denial of the tool's domain" "${denied#*avc: }" "$Where_Board"
  elif [ -z "$kmsg_from_boot" ] && [ -z "$log_whole" ]; then
    unchecked "no denial of the tool's domain" "dmesg $(kmsg_reach), and logd's copy may have lost some: $log_why"
  elif [ -n "$unknown" ]; then
    ok "no denial of the tool's domain (but of permissions its policy does not define, e.g. $unknown: a kernel newer than its policy)"
  else
    ok "no denial of the tool's domain"
  fi
}

# --- the verdict --------------------------------------------------------------------------
judged= boot_pid= present= absent= g_unseen= denied= unknown= zero_said= not_ended= factory_where=
state=$(state_of)
{ [ "$state" = running ] || { [ -z "$state" ] && ! boot_done; }; } && not_ended=1
[ -n "$rerun" ] && do_rerun
fact_runs
fact_service
fact_domain
fact_factory
# The rerun beside the boot's run it does not replace.
if [ -n "$rerun_pid" ] && [ "$judged" != "$rerun_pid" ]; then
  parse_run "$rerun_pid"
  info "the rerun, pid $rerun_pid, beside the verdict (the boot's run's): $(run_summary)"
fi
parse_run "$judged"
table_index() {
  set -- $1
  i=$((i + 1))
  [ "$2" = "${t_node[1]}" ] && first_index=$i
}
i=0
[ "$transfers" -gt 0 ] && each_line "$Table" table_index
node_row() { fact_node $1; }
each_line "$Table" node_row
fact_g_sensor
fact_denials

if [ -n "$failed" ]; then
  say "unit-check: FAIL: $failed => $wheres"
  exit 1
elif [ -n "$unchecked" ]; then
  say "unit-check: INCOMPLETE: $unchecked"
  exit 3
fi
say "unit-check: PASS"
exit 0
