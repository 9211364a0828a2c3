# sandbox.sh: a throwaway device root in which the real binary runs at its fixed paths.
#
# Sourced by the end-to-end tests, scripts/sample-device and the benchmark. The root is a
# folder of plain files: /factory/sensors_cali/ and the four sysfs nodes are fixtures,
# /dev/socket/logdw is the socket of log_sink, which plays logd; /usr is the machine's, for
# the loader, emulators and checkers, and /proc the run's own. The tool runs chrooted into
# it inside a private mount, network and pid namespace, so nothing it does can reach the
# machine's own /factory, /sys or sockets, and the datagram queue is the sandbox's own.
#
#   sandbox_new                  make a root with the node folders; sets SANDBOX to it
#   sandbox_sample_device        factory files with sample text, the four nodes empty
#   sandbox_sample_trace         prints the trace the tool gives on the sample device
#   sandbox_bind SOURCE PATH     bind SOURCE over PATH (inside the root) for the run
#   sandbox_run OUT BINARY ARG…  run BINARY as /tool/sensor_cali_restore, with this standard output;
#                                the log goes to OUT/log (log_sink's lines); returns the tool's status
#   sandbox_command OUT BINARY COMMAND…
#                                the same, with BINARY bound at the tool's path, but runs COMMAND
#   sandbox_unavailable          says why no sandbox can be made here, or nothing
#   sandbox_required             for a test: fails (as root) or skips (not root) without one
#   sandbox_done                 remove the root
#
# Cali_Log_Sink is the path of the log_sink helper; CALI_SINK_MODE, when set, its options
# (--mode stalled: a logd that never reads; see log_sink.cpp). CALI_LOG_SOCKET is where it
# binds (/dev/socket/logdw). CALI_DGRAM_QLEN is the length of a datagram socket's queue: 10, a
# Linux default, unless set (a phone's init sets 300). CALI_RUNNER, when set, is the command
# that runs the binary (e.g. qemu-arm-static). CALI_PROP_SERVICE, when set, is tests/prop_service
# and its options: it plays init's property service at /dev/socket/property_service, first
# process of the run in the sink's place, and writes what it was sent to OUT/props.
#
# No run can run away: each is killed after Sandbox_Run_Seconds with every process it
# started, and no file it writes (its standard output, the log, a node) may grow past
# Sandbox_File_Bytes.

Sandbox_Tool=/tool/sensor_cali_restore
Sandbox_Run_Seconds=${Sandbox_Run_Seconds:-40}
Sandbox_File_Bytes=$((16 << 20))

# The paths are the tool's own table's (Cali_Transfer_List in restore/main.cpp), read from
# its source, so that a board's port of the paths is a port of every test too. The cases
# know its shape: the G-sensor file to three nodes, then the light sensor's file to one.
#   Cali_Sources   the two factory files, G-sensor's first
#   Cali_Nodes     the four nodes, in the table's order
#   Cali_Row_Sources  each node's factory file
#   Cali_Names     each node as the unit check names it: its folder and file
Cali_Table_File=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/restore/main.cpp
cali_table() {
  sed -n '/Cali_Transfer_List\[\] = {/,/^};/ s/^ *{"\([^"]*\)", *"\([^"]*\)"},*$/\1 \2/p' "$Cali_Table_File"
}
Cali_Nodes=() Cali_Row_Sources=() Cali_Names=()
while read -r source node; do
  folder=${node%/*}
  Cali_Row_Sources+=("$source") Cali_Nodes+=("$node") Cali_Names+=("${folder##*/}/${node##*/}")
done <<<"$(cali_table)"
unset folder
Cali_Sources=("${Cali_Row_Sources[0]:-}" "${Cali_Row_Sources[3]:-}")
if [ ${#Cali_Nodes[@]} != 4 ] || [ "${Cali_Row_Sources[1]}" != "${Cali_Sources[0]}" ] ||
   [ "${Cali_Row_Sources[2]}" != "${Cali_Sources[0]}" ] || [ "${Cali_Sources[0]}" = "${Cali_Sources[1]}" ]; then
  echo "sandbox.sh: $Cali_Table_File: Cali_Transfer_List is not one file to three nodes, then another to one" \
    "({\"SOURCE\", \"NODE\"}, a row a line): read ${#Cali_Nodes[@]} rows" >&2
  exit 2
fi

# Says why the sandbox cannot be made here, or nothing: it makes one and runs a program in
# it as sandbox_run would, and gives the failing command's own error.
sandbox_unavailable() (
  # What the machine must give first, each named when it is missing. In a plain chroot they
  # are mounts made from outside it, and one made before the root's bind onto itself lies
  # hidden under that bind: the chroot then sees none of them.
  local order="in a plain chroot, from outside it, in this order: mount --bind ROOT ROOT;"
  order="$order mount -t proc proc ROOT/proc; mount -t sysfs sysfs ROOT/sys;"
  order="$order mount --rbind /dev ROOT/dev && mount --make-rslave ROOT/dev;"
  order="$order one made before the bind is under it: umount -R ROOT and mount again"
  if [ ! -d /proc/self/fd ]; then
    echo "the sandbox cannot be made here: no /proc (not mounted: mount -t proc proc /proc)"
    echo "  ($order)"
    exit
  fi
  local dev
  for dev in /dev/fd /dev/null; do
    if [ ! -e "$dev" ] || { [ "$dev" = /dev/null ] && [ ! -c "$dev" ]; }; then
      echo "the sandbox cannot be made here: no $dev (/dev is not the machine's)"
      echo "  ($order)"
      exit
    fi
  done
  if [ "$(id -u)" != 0 ]; then
    echo "not root: the sandbox needs a private mount, network and pid namespace, bind mounts and chroot"
    exit
  fi
  sandbox_new
  trap sandbox_done EXIT
  local error
  error=$(unshare -m -n -p --fork --kill-child --propagation private sh -c \
    'mount --bind -o ro /usr "$1/usr" && mount -t proc proc "$1/proc" &&
     echo 10 >/proc/sys/net/unix/max_dgram_qlen && chroot "$1" /usr/bin/true' \
    probe "$SANDBOX" 2>&1) && return
  echo "the sandbox cannot be made here: ${error:-unshare -m -n failed, without a word}"
  # unshare's words for a root that is not a mount point, as in a plain chroot.
  if [[ $error == *"root filesystem propagation"* ]]; then
    echo "  (/ is not a mount point: $order; or run on a real root)"
  fi
)

# For a test that needs the sandbox. Without root it is not run (ctest's skip, 77), and
# says so; as root, where the sandbox is the point, a sandbox that cannot be made fails.
sandbox_required() {
  local why
  why=$(sandbox_unavailable)
  [ -z "$why" ] && return
  if [ "$(id -u)" = 0 ]; then
    echo "FAIL: $why"
    exit 1
  fi
  echo "not run: $why"
  exit 77
}

sandbox_new() {
  Sandbox_Home=$(mktemp -d "${TMPDIR:-/tmp}/cali-device.XXXXXX")
  SANDBOX=$Sandbox_Home/root
  mkdir -p "$SANDBOX"/{usr,dev/socket,dev/log,proc,tool,factory/sensors_cali}
  local node
  for node in "${Cali_Nodes[@]}"; do mkdir -p "$SANDBOX${node%/*}"; done
  ln -s usr/lib "$SANDBOX/lib"
  ln -s usr/bin "$SANDBOX/bin"
  [ -d /usr/lib64 ] && ln -s usr/lib64 "$SANDBOX/lib64"
  : >"$SANDBOX/dev/null"
  : >"$SANDBOX/dev/full"
  : >"$SANDBOX$Sandbox_Tool"
  : >"$Sandbox_Home/binds"
  sandbox_bind /dev/null /dev/null
  sandbox_bind /dev/full /dev/full
}

Sample_Gsensor_Text='12 -5 300\n'
Sample_PLsensor_Text='35 1200 4000\n'

sandbox_sample_device() {
  printf '%b' "$Sample_Gsensor_Text" >"$SANDBOX${Cali_Sources[0]}"
  printf '%b' "$Sample_PLsensor_Text" >"$SANDBOX${Cali_Sources[1]}"
  local node
  for node in "${Cali_Nodes[@]}"; do : >"$SANDBOX$node"; done
}

# The sample device's trace, as the tool prints it on standard output.
sandbox_sample_trace() {
  local i text count values
  for i in "${!Cali_Nodes[@]}"; do
    text=$Sample_Gsensor_Text
    [ "${Cali_Row_Sources[i]}" = "${Cali_Sources[1]}" ] && text=$Sample_PLsensor_Text
    count=$(printf '%b' "$text" | wc -c)
    values=$(printf '%b' "$text" | awk '{ print $1 ", " $2 ", " $3 }')
    printf 'Read_Sensor_Calibration [in]\nFile_Str = %s\nSys_Str = %s\n' "${Cali_Row_Sources[i]}" "${Cali_Nodes[i]}"
    printf 'read %s bytes\nString_TMP = "%b"\nsscanf 3 numbers\n(%s)\n' "$count" "$text" "$values"
    printf 'write %s bytes\nRead_Sensor_Calibration [out]\n' "$count"
  done
}

sandbox_bind() {
  printf '%s\t%s\n' "$1" "$2" >>"$Sandbox_Home/binds"
}

sandbox_run() {
  local out=$1 binary=$2
  shift 2
  # CALI_RUNNER is split into words on purpose: a command and its arguments.
  # shellcheck disable=SC2086
  sandbox_command "$out" "$binary" ${CALI_RUNNER:-} "$Sandbox_Tool" "$@"
}

sandbox_command() {
  local out=$1 binary=$2
  shift 2
  # The tool is bound in for the run only; the binds vanish with the namespace. The run is
  # a pid namespace of its own, whose first process (the sink) ends it: whatever the tool,
  # an emulator or a tracer leave behind is killed with it, and unshare kills it when it is
  # killed itself, by the time limit or by whoever ended the test.
  timeout --kill-after=5 "$Sandbox_Run_Seconds" prlimit --fsize="$Sandbox_File_Bytes" \
    unshare -m -n -p --fork --kill-child --propagation private bash -c '
    set -e
    root=$1 binds=$2 binary=$3 tool=$4 out=$5 sink=$6 mode=$7 socket=$8 qlen=$9 props=${10}
    shift 10
    mount --bind -o ro /usr "$root/usr"
    mount -t proc proc "$root/proc"
    echo "$qlen" >/proc/sys/net/unix/max_dgram_qlen
    mount --bind "$binary" "$root$tool"
    while IFS=$'"'\t'"' read -r source path; do
      mount --bind "$source" "$root$path"
    done <"$binds"
    # The mode and the property service are split into words on purpose: a command and its options.
    set -- "$sink" $mode "$root$socket" "$out/log" chroot "$root" "$@"
    [ -z "$props" ] || set -- $props "$root/dev/socket/property_service" "$out/props" "$@"
    exec "$@"
  ' sandbox "$SANDBOX" "$Sandbox_Home/binds" "$(readlink -f "$binary")" "$Sandbox_Tool" "$out" \
    "$Cali_Log_Sink" "${CALI_SINK_MODE:-}" "${CALI_LOG_SOCKET:-/dev/socket/logdw}" "${CALI_DGRAM_QLEN:-10}" "${CALI_PROP_SERVICE:-}" "$@"
}

sandbox_done() {
  [ -n "${Sandbox_Home:-}" ] && rm -rf --one-file-system "$Sandbox_Home"
  SANDBOX= Sandbox_Home=
}
