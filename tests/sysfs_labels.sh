#!/usr/bin/env bash
# The project's /sys lines of file_contexts, as each release's labelling looks the nodes up.
# 5.1's restorecon (the .rc's) looks a node up by the path the tool opens; 6.0's and 7.1's
# resolve the class links first, and the /sys walks (init's of all of /sys at start,
# ueventd's of each device's folder) never follow one: both look it up by its real path,
# which the board's kernel chooses. On two boards' /sys in small, the lines must label the
# four nodes by either path, and nothing else. Read-only: the machine's /sys is only walked.
#
#   sysfs_labels.sh SOURCE_DIR SYSFS_LABEL_WALK
set -u
root=$1 walk=$2
. "$(dirname "$0")/harness.sh"

grep -E '^/sys/' "$root/device/sepolicy/file_contexts" >"$work/file_contexts"
grep -o '"/sys/[^"]*"' "$root/restore/main.cpp" | tr -d '"' >"$work/nodes"
Node_Label=u:object_r:sysfs_sensor_cali:s0

check "file_contexts has /sys lines" '[ -s "$work/file_contexts" ]'
"$walk" --lookup "$work/file_contexts" $(cat "$work/nodes") >"$work/lookups"
check "each node, looked up by the path the tool opens (5.1's restorecon), is sysfs_sensor_cali" \
  '[ "$(grep -c " $Node_Label$" "$work/lookups")" = 4 ] || { sed "s/^/    /" "$work/lookups"; false; }'

# The table's input devices, in the order of their first node (the G-sensor's, by its class
# path), and the light sensor's platform device: the boards below put them where their
# kernels would.
inputs=($(sed -n 's|^/sys/class/input/\([^/]*\)/.*|\1|p' "$work/nodes" | awk '!seen[$0]++'))
platform=$(sed -n 's|^/sys/devices/platform/\([^/]*\)/.*|\1|p' "$work/nodes")
class_nodes=$(grep -c '^/sys/class/' "$work/nodes")
check "the table's nodes: two input devices by their class paths, a platform device's node" \
  '[ ${#inputs[@]} = 2 ] && [ -n "$platform" ]'

# make_phone NAME BUS_FOLDER BUS_FOLDER: a phone's /sys in small, at $work/NAME/sys: the two
# input devices in the folders below /sys/devices where that board's kernel puts them,
# reached by the class links; the light sensor on the platform bus; other devices beside
# them, one an input device whose driver has a node of the same name as the first device's
# first (cali), which is not the tool's.
make_phone() {
  local sys=$work/$1/sys buses=("$2" "$3") i node
  mkdir -p "$sys/class/input" "$sys/devices/platform/$platform" "$sys/devices/platform/gpio-keys/input/input0" \
    "$sys/devices/virtual/net/lo" "$sys/class/net" "$sys/kernel/mm"
  for i in 0 1; do
    mkdir -p "$sys/devices/${buses[i]}/${inputs[i]}"
    ln -s "../../devices/${buses[i]}/${inputs[i]}" "$sys/class/input/${inputs[i]}"
    touch "$sys/devices/${buses[i]}/${inputs[i]}/name"
  done
  while read -r node; do touch "$sys${node#/sys}"; done <"$work/nodes"
  touch "$sys/devices/platform/$platform/name" "$sys/devices/platform/gpio-keys/input/input0"/{name,"${first_node##*/}"} \
    "$sys/devices/virtual/net/lo/mtu"
  ln -s ../../devices/platform/gpio-keys/input/input0 "$sys/class/input/input0"
  ln -s ../../devices/virtual/net/lo "$sys/class/net/lo"
}
first_node=$(head -n 1 "$work/nodes")
# real_paths NAME: each node's real path on that phone, as /sys/..., in the nodes' order.
real_paths() {
  local sys node
  sys=$(cd "$work/$1/sys" && pwd -P)
  while read -r node; do
    node=$(realpath "$sys${node#/sys}") && echo "/sys${node#"$sys"}"
  done <"$work/nodes"
}

# A Qualcomm-like board (the accelerometer on an i2c bus of soc.0, the compass a virtual
# input device) and a MediaTek-like one (both on i2c buses under platform/, probed the other
# way round).
make_phone qcom soc.0/78b6000.i2c/i2c-0/0-0018/input virtual/input
make_phone mtk platform/11009000.i2c/i2c-2/2-0018/input platform/11007000.i2c/i2c-0/0-000c/input
for phone in qcom mtk; do
  sys=$work/$phone/sys
  real_paths "$phone" >"$work/$phone.real"
  "$walk" --lookup "$work/file_contexts" $(cat "$work/$phone.real") >"$work/$phone.lookups"
  check "$phone: each node, looked up by its real path (6.0's and 7.1's restorecon), is sysfs_sensor_cali" \
    '[ "$(grep -c " $Node_Label$" "$work/$phone.lookups")" = 4 ] || { sed "s/^/    /" "$work/$phone.lookups"; false; }'
  # init's walk: the four nodes at their real paths get the label, no other file does.
  "$walk" "$work/file_contexts" "$sys" /sys >"$work/$phone.walk"
  echo "  $phone: init's walk enters $(grep -c '^enter ' "$work/$phone.walk") folders"
  check "$phone: init's walk labels the four nodes at their real paths, and nothing else" \
    '[ "$(grep "^label " "$work/$phone.walk" | sort)" = "$(sed "s/\$/ $Node_Label/; s/^/label /" "$work/$phone.real" | sort)" ] ||
     { grep "^label " "$work/$phone.walk" | sed "s/^/    /"; false; }'
  # ueventd's walk of the accelerometer's input folder, as the device appears: the nodes
  # there keep the project's label (a walk that reset them would undo the .rc's restorecon).
  twin=$(realpath "$sys/class/input/${inputs[0]}")
  twin_nodes=$(grep -c "^/sys/class/input/${inputs[0]}/" "$work/nodes")
  "$walk" "$work/file_contexts" "$twin" "/sys${twin#"$(cd "$sys" && pwd -P)"}" >"$work/$phone.twin.walk"
  check "$phone: ueventd's walk of ${inputs[0]}'s folder gives its $twin_nodes nodes the project's label, and nothing else" \
    '[ "$(grep -c "^label .*/${inputs[0]}/.* $Node_Label$" "$work/$phone.twin.walk")" = "$twin_nodes" ] &&
     [ "$(grep -c "^label " "$work/$phone.twin.walk")" = "$twin_nodes" ]'
done

# The controls: the class-path lines alone (the file as 5.1 alone needs it) leave the input
# nodes' real paths unlabelled, which is what 6.0's and 7.1's restorecon look up.
grep -v '^/sys/devices/\.\*' "$work/file_contexts" >"$work/class_only"
"$walk" --lookup "$work/class_only" $(cat "$work/qcom.real") >"$work/class_only.lookups"
check "control: the class-path lines alone leave the class nodes' $class_nodes real paths unlabelled" \
  '[ "$(grep -c " none$" "$work/class_only.lookups")" = "$class_nodes" ]'

# The machine's own /sys, walked read-only: a real tree of some thousands of folders, none
# of them the tool's nodes.
if [ -d /sys/devices ]; then
  "$walk" "$work/file_contexts" /sys >"$work/host.walk"
  echo "  this machine's /sys: the walk enters $(grep -c '^enter ' "$work/host.walk") folders"
  check "this machine's /sys: the walk labels no file" \
    '! grep "^label " "$work/host.walk" | head -n 20 | sed "s/^/    /" | grep .'
else
  verdict "this machine's /sys: there is no /sys/devices to walk" 0
fi
harness_end
