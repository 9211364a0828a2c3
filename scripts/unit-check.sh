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
# and the ones it does not name are not judged. --rerun has init start the service once
# more, as the boot does (user system, its own domain), and reports that run beside the
# verdict, which stays the boot's run's.
#
# One line a fact: "ok", "FAIL" with what is there and where the unit goes (below), "--"
# with what could not be checked, or "info". The last line and the exit status:
#   unit-check: PASS                        0  every fact held
#   unit-check: FAIL: <facts> => <where>    1  a fact is wrong: the unit did not get its
#                                              calibration
#   unit-check: INCOMPLETE: <facts>         3  nothing wrong was seen, but these facts could
#                                              not be checked (this user's permissions, a run
#                                              not ended yet): never a pass
#   usage                                   2
# Where a FAILed unit goes, one word a FAIL, each once, in the order first met:
#   recalibrate                  the factory files hold no calibration the tool can restore
#   rework the factory files     their owner, mode, folder or link keep the tool out
#   the board or its build       the service, its domain, a node's label, owner or mode (a
#                                node that came after "on boot"), the mount, the policy
#
# What the boot's run did is the tool's own record (docs/record.md): ro.sensor_cali.boot,
# which init sets once a boot and never changes, read with getprop as any user; no clock,
# log ring, logcat -c or logd restart touches it. A later run's record (sensor_cali.last) is
# reported beside the verdict, never in its place. The factory files are judged by what ls
# shows of them, the nodes by what ls -Z shows. The logs are read only for what nothing else
# holds: init's errors where the service never ran, the policy's denials behind an errno,
# the texts while the log still has them. It reads 5.1's logs: logcat -d -v threadtime, and
# dmesg for 5.1 init's own error texts. 6.0's and 7.1's logcat print the same lines; an init
# error text of theirs it does not know leaves a run without its record said as such.

Service=sensor_cali
Tool=/system/bin/sensor_cali_restore
Tool_Label=u:object_r:sensor_cali_restore_exec:s0
Domain=u:r:sensor_cali_restore:s0
Node_Label=u:object_r:sysfs_sensor_cali:s0
Factory=/factory
Factory_Context=context=u:object_r:factoryfs:s0
Tag=Velmo_Sensor_Cali
Rc=/init.sensor_cali_restore.rc
Boot_Record=ro.sensor_cali.boot
Last_Record=sensor_cali.last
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
# The tool sends its record and exits without waiting for init, which serves its socket
# between commands: a record may come a moment after init.svc says stopped.
Record_Seconds=3
# The tool's run takes well under a second (each log line and the record have a quarter of
# a second at most): one still running this long after the boot completed never returns.
Settle_Seconds=5
# How long --rerun waits for init's run to end.
Rerun_Seconds=10

Where_Cal="recalibrate" Where_Files="rework the factory files" Where_Board="the board or its build"
failed= unchecked= wheres=
# mksh's print -r writes its words as they are; its echo would read backslashes in them.
say() { print -r -- "$*"; }
ok() { say "ok   $1"; }
info() { say "info $1"; }
# fail FACT WHAT WHERE: WHERE one of the three words above.
fail() {
  say "FAIL $1: $2 => $3"
  failed="${failed:+$failed; }$1"
  case ", $wheres, " in *", $3, "*) ;; *) wheres="${wheres:+$wheres, }$3" ;; esac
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
# The G-sensor nodes' names, from the table; each row's node; the light sensor's source.
g_source= g_names= l_source= rows=0
set -A row_node
note_g_row() {
  set -- $1
  rows=$((rows + 1))
  row_node[rows]=$2 l_source=$1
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

# --- what the unit holds; each empty where this user cannot read it ----------------------
state_of() { getprop "init.svc.$Service"; }
boot_done() { [ "$(getprop sys.boot_completed)" = 1 ]; }
kmsg=$(dmesg 2>/dev/null)
log=$(logcat -d -v threadtime 2>/dev/null)
rc=$(cat "$Rc" 2>/dev/null)
rc_name=$Rc
[ -n "$rc" ] || rc_name="this check's table of the .rc"
# The tool's domain's denials, from the kernel's ring and logd's copy of them in the log.
denials=$( (say "$kmsg"; say "$log") | grep 'avc: *denied' | grep "scontext=$Domain ")
# denial_of WORD: the first of them with WORD in it.
denial_of() { say "$denials" | grep -m 1 -F -e "$1"; }
# because NAME: the denial of the file or node NAME, as the reason behind an errno.
because() { typeset d; d=$(denial_of "name=\"$1\""); [ -n "$d" ] && say ": the policy refused it: avc:${d#*avc:}"; }

errno_name() {
  case $1 in
    1) say EPERM ;; 2) say ENOENT ;; 5) say EIO ;; 6) say ENXIO ;; 13) say EACCES ;;
    19) say ENODEV ;; 20) say ENOTDIR ;; 21) say EISDIR ;; 22) say EINVAL ;; 30) say EROFS ;;
    40) say ELOOP ;; *) say "errno $1" ;;
  esac
}

# --- the records ---------------------------------------------------------------------------
# parse_record VALUE: its pid into rec_pid and its transfers into rec_t[1..4]; false when it
# is not a record of this format (docs/record.md).
set -A rec_t
parse_record() {
  typeset t k=1
  rec_pid=
  set -- $1
  [ "$1" = 1 ] && [ $# = 6 ] || return 1
  case $2 in "" | *[!0-9]*) return 1 ;; esac
  shift
  rec_pid=$1
  shift
  for t; do
    case $t in
      F[0-9]*) ;;
      *,*,*,*,*) ;;
      *) rec_pid=; return 1 ;;
    esac
    rec_t[k]=$t
    k=$((k + 1))
  done
}
# The boot's record, waited for a moment where init says the run has ended.
boot_record=$(getprop $Boot_Record)
waited=0
while [ -z "$boot_record" ] && [ "$(state_of)" = stopped ] && [ $waited -lt $Record_Seconds ]; do
  sleep 1
  waited=$((waited + 1))
  boot_record=$(getprop $Boot_Record)
done

# --- --rerun: init starts the service once more, as at the boot ----------------------------
rerun_pid=
ctl_denial() { dmesg 2>/dev/null | grep "avc: *denied.*ctl\.$Service "; }
do_rerun() {
  typeset before=$(getprop $Last_Record) waited=0 now refused=$(ctl_denial)
  if [ "$(state_of)" = running ]; then
    info "--rerun: the service is running now: not rerun"
    return
  fi
  # init keeps the first $Boot_Record a boot sets: where the boot's run left none, a rerun's
  # would be the one every later check takes for the boot's.
  if [ -z "$boot_record" ]; then
    info "--rerun: not rerun: the boot's run left no record, and a rerun's would take its place"
    return
  fi
  start "$Service"
  # The policy's refusal ends the wait: init logs its denial of ctl.NAME.
  while [ $waited -lt $Rerun_Seconds ] && [ "$(ctl_denial)" = "$refused" ]; do
    sleep 1
    waited=$((waited + 1))
    now=$(getprop $Last_Record)
    if [ "$(state_of)" = stopped ] && [ -n "$now" ] && [ "$now" != "$before" ]; then
      set -- $now
      rerun_pid=$2
      info "reran the tool: init's start of $Service (user system, its own domain), pid $rerun_pid"
      return
    fi
  done
  # 5.1's init takes ctl.start from any uid: SELinux alone decides (property_service.c).
  now=$(ctl_denial)
  now=${now#"$refused"}
  now=${now:+avc:${now##*avc:}}
  info "--rerun: init ran no new run of $Service (init.svc.$Service is '$(state_of)'): whether uid $uid may have init start it is the policy's (its set on ctl.$Service)${now:+: $now}"
}
[ -n "$rerun" ] && do_rerun

# --- the service ran and ended, and left its record -----------------------------------------
init_error() {
  say "$kmsg" | grep -m 1 -e "cannot execve('$Tool')" -e "cannot find '$Tool', disabling '$Service'" \
    -e "could not get context while starting '$Service'"
}
fact_service() {
  typeset name="service ran and ended" state error refused waited=0
  state=$(state_of)
  if [ "$state" = running ] && [ -z "$boot_record" ] && boot_done; then
    while [ "$state" = running ] && [ $waited -lt $Settle_Seconds ]; do
      sleep 1
      waited=$((waited + 1))
      state=$(state_of)
    done
    boot_record=$(getprop $Boot_Record)
  fi
  if [ -n "$boot_record" ]; then
    if parse_record "$boot_record"; then
      ok "$name: pid $rec_pid, its record $Boot_Record"
      [ "$state" = stopped ] || info "init.svc.$Service is now '$state': a later run"
    else
      fail "$name" "$Boot_Record is '$boot_record', not a record this check reads (docs/record.md): another build of the tool" "$Where_Board"
    fi
    return
  fi
  error=$(init_error)
  refused=$(denial_of "{ set }" | grep -m 1 "sensor_cali\.")
  case $state in
    running)
      if boot_done; then
        fail "$name" "init.svc.$Service is still 'running' $Settle_Seconds s after the boot completed, with no record: a node's store that never returns holds the tool" "$Where_Board"
      else
        unchecked "$name" "init.svc.$Service is 'running' and the boot has not completed: check again in a few seconds"
      fi ;;
    "")
      if [ -n "$error" ]; then
        fail "$name" "it never ran: init: ${error#*init: }" "$Where_Board"
      elif boot_done; then
        fail "$name" "init.svc.$Service is not set though the boot completed: init never started it (no such service, or the .rc is not imported)" "$Where_Board"
      else
        unchecked "$name" "the boot has not started it yet (init.svc.$Service not set, sys.boot_completed not 1): check again in a few seconds"
      fi ;;
    stopped)
      if [ -n "$error" ]; then
        fail "$name" "it never ran: init: ${error#*init: }" "$Where_Board"
      elif [ -n "$refused" ]; then
        fail "$name" "it ran, and the policy refused its record (property_contexts, the domain's set): avc:${refused#*avc:}" "$Where_Board"
      elif ! grep -q -F "$Boot_Record" "$Tool" 2>/dev/null; then
        fail "$name" "it ran and left no record: $Tool was built without the record (it holds no '$Boot_Record')" "$Where_Board"
      else
        fail "$name" "init.svc.$Service is 'stopped', and no $Boot_Record after $Record_Seconds s: the run ended before its record, or init did not take it" "$Where_Board"
      fi ;;
    *) fail "$name" "init.svc.$Service is '$state', and no $Boot_Record" "$Where_Board" ;;
  esac
}

# --- the tool ran in its own domain -------------------------------------------------------
# ls_line FLAGS PATH: toolbox ls's line for PATH, or "!" and its error ("PATH: No such file
# or directory", as perror prints it; nothing when it may stat a link but not read it).
ls_line() {
  typeset out
  out=$(ls $1 "$2" 2>/dev/null)
  if [ -n "$out" ]; then say "$out"; return; fi
  out=$(ls $1 "$2" 2>&1 >/dev/null | grep -m 1 -F "$2")
  say "!${out:-$2 cannot be read}"
}
fact_domain() {
  typeset label no_domain
  label=$(ls_line -Z "$Tool")
  no_domain=$(say "$kmsg" | grep -m 1 "Service $Service needs a SELinux domain defined")
  if [ -n "$no_domain" ]; then
    fail "own domain" "init ran it in init's own domain, as its dmesg says: ${no_domain#*init: }" "$Where_Board"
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
# A board may make /factory a link to its own mount of the partition, even a chain of them
# (/factory -> /vendor/factory, and 5.1's /vendor is itself a link): mksh's realpath follows
# every link to the end.
factory_mounted=
fact_factory() {
  typeset device at target mounts
  at=$(realpath "$Factory" 2>/dev/null)
  [ -n "$at" ] || at=$Factory
  target=
  [ "$at" != "$Factory" ] && target=$at
  mounts=$(mount)
  # The mount that holds it: the longest mount point that is it or a folder above it.
  best= best_point=
  each_line "$mounts" note_mount
  device=$(say "$rc" | grep -m 1 "^ *mount .* $Factory ")
  device=${device#*mount }
  device=${device#* }
  device=${device%% *}
  if [ -n "$best" ] && { [ -n "$target" ] || [ "$best_point" = "$Factory" ]; }; then
    factory_mounted=1
    case $best in
      *"$Factory_Context"*) ok "factory mounted${target:+ ($Factory leads to $at, on $best_point)}" ;;
      *) fail "factory mounted" "${target:+$Factory leads to $at: }$best_point has no $Factory_Context: $best" "$Where_Board" ;;
    esac
  elif [ -n "$target" ]; then
    factory_where=$Where_Board; fail "factory mounted" "$Factory leads to $at, and nothing is mounted there" "$Where_Board"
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
note_mount() {
  set -- $1
  case $at/ in
    "$2"/*) [ ${#2} -gt ${#best_point} ] && best_point=$2 best="$*" ;;
  esac
}

# --- the factory files, as the line left them ----------------------------------------------
# readable_by_run MODE_STRING OWNER GROUP BIT: whether the service's user has BIT (r or x) in
# it: the owner's column for its user, the group's for one of its groups, else the others'.
readable_by_run() {
  typeset m=$1 bits
  if [ "$2" = "$Run_User" ]; then bits=${m:1:3}
  elif case " $Run_Groups " in *" $3 "*) true ;; *) false ;; esac; then bits=${m:4:3}
  else bits=${m:7:3}
  fi
  [ "$bits" != "${bits#*$4}" ]
}
# Each source's verdict, for its nodes: file_where[N] the FAIL's destination (empty: held),
# file_size[N] its size ("!" and why where it cannot be seen).
set -A file_where
set -A file_size
set -A file_link
# fact_file N SOURCE
fact_file() {
  typeset n=$1 source=$2 name="factory file ${2##*/}" folder=${2%/*} line end
  file_size[n]="!not seen"
  line=$(ls_line -ld "$folder")
  case $line in
    d*) set -- $line
        if ! readable_by_run "$1" "$2" "$3" x; then
          file_where[n]=$Where_Files
          fail "$name" "its folder $folder is $1 $2 $3: system cannot search it, whatever the file's mode; the line must leave the folder searchable by system (e.g. drwxr-xr-x)" "$Where_Files"
          return
        fi ;;
  esac
  # A link is followed to its end, as the tool's open follows it.
  end=$(realpath "$source" 2>/dev/null)
  [ -n "$end" ] || end=$source
  [ "$end" != "$source" ] && file_link[n]=1
  line=$(ls_line -l "$end")
  case $line in
    *"No such file"*)
      if [ -n "$factory_mounted" ]; then
        file_where[n]=$Where_Cal
        fail "$name" "${line#!}: the partition is mounted, and holds no calibration for the tool" "$Where_Cal"
      else
        file_where[n]=$factory_where
        info "$name: not there, as $Factory is not mounted"
      fi ;;
    !*) unchecked "$name" "its owner, mode and size cannot be seen as uid $uid (${line#!})" ;;
    -*) set -- $line
        file_size[n]=$4
        if ! readable_by_run "$1" "$2" "$3" r; then
          file_where[n]=$Where_Files
          fail "$name" "it is $1 $2 $3${file_link[n]:+ (a link to $end)}: the tool runs as system and opens it read-only, so the line must leave it readable by system (e.g. -rw-r--r-- root root)" "$Where_Files"
        elif [ "$4" = 0 ]; then
          file_where[n]=$Where_Cal
          fail "$name" "it is 0 bytes: no calibration to restore" "$Where_Cal"
        elif [ "$4" -gt $Text_Max ]; then
          file_where[n]=$Where_Cal
          fail "$name" "it is $4 bytes, longer than the $Text_Max the tool reads: its nodes get a cut text" "$Where_Cal"
        else
          ok "$name: $1 $2 $3, $4 bytes${file_link[n]:+ (a link to $end)}"
        fi ;;
    *) file_where[n]=$Where_Files
       fail "$name" "$end is not a file: $line" "$Where_Files" ;;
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
# text_of K: the text the boot's run traced for its transfer K, while the log still holds it
# (its first line: a text's own newlines make more lines).
text_of() {
  typeset at=" $rec_pid  *[0-9]* [A-Z] $Tag *: "
  seen_k=0 want_k=$1 trace_text=
  each_line "$(say "$log" | grep -e "${at}Read_Sensor_Calibration \[in\]\$" -e "${at}String_TMP = ")" note_text
  [ -n "$trace_text" ] && say ", the trace shows $trace_text"
}
note_text() {
  case $1 in
    *"Read_Sensor_Calibration [in]") seen_k=$((seen_k + 1)) ;;
    *) [ $seen_k = $want_k ] && trace_text=${1#*String_TMP = } ;;
  esac
}
# judged K NAME SOURCE N NODE LISTED: the boot's run's transfer K, from its record, from the
# factory file N to NODE. Returns 0 with the write count in written where it is whole; 1
# where it fails; 2 where the node was not there and is not now (another part's, or
# missing); 3 where the tool could not open the node and this user cannot see it.
judged() {
  typeset k=$1 name=$2 source=$3 n=$4 node=$5 listed=$6 t read length tail scan write where
  t=${rec_t[k]}
  where=${file_where[n]}
  case $t in
    F*) if [ -z "$where" ]; then
          where=$Where_Board
          [ "${t#F}" = 2 ] && [ -n "$factory_mounted" ] && where=$Where_Cal
          # A link on the partition the policy does not let the tool follow.
          [ "${t#F}" = 13 ] && [ -n "${file_link[n]}" ] && where=$Where_Files
        fi
        fail "$name" "the tool could not open $source ($(errno_name ${t#F}))$(because "${source##*/}")" "$where"
        return 1 ;;
  esac
  set -- ${t//,/ }
  read=$1 length=$2 tail=$3 scan=$4 write=$5
  case $write in
    N*) if [ "${write#N}" = 2 ]; then
          # Not there at the boot: another part's node, or one that came later.
          case $listed in
            *"No such file"*) return 2 ;;
            !*) return 3 ;;
          esac
        elif [ "$listed" != "${listed#!}" ]; then
          return 3
        fi
        fail "$name" "the tool read $source but could not open the node ($(errno_name ${write#N})$(because "${node##*/}")), now ${listed#!} (the .rc labels and hands it over in \"on boot\": a node that came later stays as its driver made it)" "$Where_Board"
        return 1 ;;
  esac
  case $read in
    e*) fail "$name" "the tool could not read $source ($(errno_name ${read#e}))" "${where:-$Where_Files}"; return 1 ;;
  esac
  if [ -n "$where" ]; then
    fail "$name" "its factory file failed above: read $read bytes, write $write" "$where"; return 1
  elif [ "$read" = 0 ]; then
    fail "$name" "the tool read 0 bytes of $source: no calibration to restore" "$Where_Cal"; return 1
  elif [ "$tail" = 1 ]; then
    fail "$name" "$source has bytes other than zero after its text's first zero byte (at $length of $read)$(text_of $k): no text the line means to write" "$Where_Cal"; return 1
  elif [ "$scan" -lt 3 ]; then
    fail "$name" "$source's text is not three integers (sscanf $scan numbers)$(text_of $k): the unit needs calibrating" "$Where_Cal"; return 1
  fi
  case ${file_size[n]} in
    !*) if [ "$read" = $Text_Max ]; then
          unchecked "$name" "read $Text_Max bytes, and whether $source is longer cannot be seen as uid $uid"; return 1
        fi ;;
    *) if [ "$read" != "${file_size[n]}" ]; then
         fail "$name" "read $read bytes of $source's ${file_size[n]}" "$Where_Board"; return 1
       fi ;;
  esac
  case $write in
    e*) fail "$name" "write failed ($(errno_name ${write#e})): the node took none of its $length-byte text" "$Where_Board"; return 1 ;;
  esac
  if [ "$write" != "$length" ]; then
    fail "$name" "write $write bytes of its text's $length (read $read)" "$Where_Board"; return 1
  fi
  written=$write
}
# fact_node K SOURCE NODE USER GROUP MODE: the node, where the unit has it, and its transfer.
fact_node() {
  typeset k=$1 source=$2 node=$3 user=$4 group=$5 mode=$6 name listed line g= n=1 status
  name="node $(short "$node")"
  [ "$source" = "$g_source" ] && g=1
  [ -z "$g" ] && n=2
  listed=$(ls_line -Z "$node")
  if [ -n "$g" ] && [ -n "$want_nodes" ] && [ "$want_nodes" = "${want_nodes#*,$(short "$node"),}" ]; then
    case $listed in *"No such file"*) absent="${absent:+$absent, }$(short "$node")" ;; *) info "$name: not named by --nodes: not judged" ;; esac
    return
  fi
  written=
  if [ -n "$rec_pid" ]; then
    judged $k "$name" "$source" $n "$node" "$listed"
    status=$?
  else
    status=4
    case $listed in *"No such file"*) status=2 ;; esac
  fi
  case $status:$listed in
    [23]:* | *"No such file"*) ;;
    4:!*) g_unseen=1 ;;
    *) [ -n "$g" ] && present="${present:+$present, }$(short "$node")" ;;
  esac
  case $status in
    1) have_nodes="$have_nodes $node"; return ;;
    2) if [ -z "$g" ]; then
         fail "$name" "missing: the light sensor's node" "$Where_Board"
       elif [ -n "$want_nodes" ]; then
         fail "$name" "missing, though --nodes names it" "$Where_Board"
       else
         absent="${absent:+$absent, }$(short "$node")"
       fi
       return ;;
    3) unchecked "$name" "the tool could not open it, and whether this unit has it cannot be seen as uid $uid"
       g_unseen=1
       return ;;
  esac
  have_nodes="$have_nodes $node"
  # The node now: its label, and the owner and mode the .rc gives it (this table's where the
  # .rc cannot be read).
  line=$(say "$rc" | grep -m 1 "^ *chown [^ ]* [^ ]* $node\$")
  [ -n "$line" ] && { set -- $line; user=$2 group=$3; }
  line=$(say "$rc" | grep -m 1 "^ *chmod [0-7]* $node\$")
  [ -n "$line" ] && { set -- $line; mode=$2; }
  mode=$(mode_string "$mode")
  case $listed in
    !*) unchecked "$name" "${written:+written whole by pid $rec_pid; }its label, owner and mode cannot be read as uid $uid"; return ;;
  esac
  set -- $listed
  if [ "$4" != "$Node_Label" ]; then
    fail "$name" "labelled $4, not $Node_Label" "$Where_Board"
  elif [ "$1 $2 $3" != "$mode $user $group" ]; then
    fail "$name" "$1 $2 $3, not $mode $user $group as $rc_name sets" "$Where_Board"
  elif [ -n "$written" ]; then
    ok "$name: written whole by pid $rec_pid ($written bytes)"
  else
    ok "$name: labelled, with its owner and mode (what it got at the boot: no record)"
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

# --- an update keeps the labels ------------------------------------------------------------
# 5.1's restorecon looks a node's label up by the path it is given (the .rc's, through the
# /sys/class links); 6.0's and 7.1's by the real path behind them. 5.1's toolbox restorecon
# -n -v REALPATH looks that up in the unit's own /file_contexts and, changing nothing, says
# "SELinux:  Relabeling PATH from OLD to NEW." where NEW is not the label the node has now.
# Where no line of /file_contexts matches, it says nothing either (5.1's base names no /sys
# default: sysfs comes from the kernel's genfs), and an update's restorecon then leaves the
# node sysfs: so the lines are read too, each path an extended regular expression matched
# whole, as libselinux's lookup does; the last one that matches is the one it takes.
Contexts=/file_contexts
# context_of REALPATH: the label the unit's file_contexts gives it (a line for any file type,
# or for regular files: "--"); nothing where no line does.
context_of() {
  context= context_path=$1
  each_line "$(say "$contexts" | grep '^/sys')" note_context
  say "$context"
}
note_context() {
  set -- $1
  [ $# = 2 ] || [ "$2" = -- ] || return
  typeset path=$1
  shift $(($# - 1))
  say "$context_path" | grep -q -x -E -e "$path" && context=$1
}
fact_labels() {
  typeset name="an update keeps the labels" node real said got wrong= unseen= reals=
  contexts=$(cat "$Contexts" 2>/dev/null)
  for node in $have_nodes; do
    real=$(realpath "$node" 2>/dev/null)
    if [ -z "$real" ]; then
      unseen="$unseen; the real path of $(short "$node") cannot be read"
      continue
    fi
    said=$(restorecon -n -v "$real" 2>&1)
    case $said in
      *"Relabeling $real from "*" to "*)
        got=${said##*Relabeling $real from * to }
        got=${got%%.*} ;;
      *"Could not"* | *rror* | *"not found"* | *denied*)
        unseen="$unseen; $(short "$node"): restorecon -n -v $real: ${said##*"
"}"
        continue ;;
      *) if [ -z "$contexts" ]; then
           unseen="$unseen; $Contexts cannot be read"
           continue
         fi
         got=$(context_of "$real")
         [ -n "$got" ] || got=none ;;
    esac
    if [ "$got" = "$Node_Label" ]; then
      reals="$reals, $real"
    else
      wrong="$wrong; $(short "$node"): $real gets $got"
    fi
  done
  if [ -n "$wrong" ]; then
    fail "$name" "${wrong#; } (none: no line of $Contexts names it, and an update leaves the node sysfs): 6.0's and 7.1's restorecon look a node up by its real path, so file_contexts must name each, exact, as $Node_Label" "$Where_Board"
  elif [ -n "$unseen" ]; then
    unchecked "$name" "the lookup cannot be made as uid $uid: ${unseen#; }"
  elif [ -n "$reals" ]; then
    ok "$name: ${reals#, } get $Node_Label"
  fi
}

# A record's transfers in a line: whole, or what went wrong with each (a node not there,
# ENOENT, is another part's).
record_summary() {
  typeset k=1 out= t what
  parse_record "$1" || { say "'$1', not a record this check reads"; return; }
  while [ $k -le $rows ]; do
    t=${rec_t[k]} what=
    set -- ${t//,/ }
    case $t in
      F*) what="its factory file not opened ($(errno_name ${t#F}))" ;;
      *,N2) ;;
      *,N*) what="not opened ($(errno_name ${5#N}))" ;;
      *) [ "$5" = "$2" ] && [ "$2" -gt 0 ] && [ "$3" = 0 ] && [ "$4" -ge 3 ] || what="read $1, sscanf $4, write $5 of $2 bytes" ;;
    esac
    [ -n "$what" ] && out="$out; $(short "${row_node[k]}"): $what"
    k=$((k + 1))
  done
  if [ -n "$out" ]; then say "pid $rec_pid: not every transfer whole: ${out#; }"
  else say "pid $rec_pid: every transfer whole"; fi
}

# --- the verdict --------------------------------------------------------------------------
present= absent= g_unseen= have_nodes= factory_where=
fact_service
fact_domain
fact_factory
fact_file 1 "$g_source"
fact_file 2 "$l_source"
k=0
node_row() { k=$((k + 1)); fact_node $k $1; }
each_line "$Table" node_row
fact_g_sensor
fact_labels
# A later run's record, beside the verdict it does not replace.
last_record=$(getprop $Last_Record)
if [ -n "$last_record" ] && [ "$last_record" != "$boot_record" ]; then
  info "a later run, beside the verdict (the boot's run's): $Last_Record $(record_summary "$last_record")"
fi

if [ -n "$failed" ]; then
  say "unit-check: FAIL: $failed => $wheres"
  exit 1
elif [ -n "$unchecked" ]; then
  say "unit-check: INCOMPLETE: $unchecked"
  exit 3
fi
say "unit-check: PASS"
exit 0
