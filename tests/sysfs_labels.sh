#!/usr/bin/env bash
# The project's /sys lines of file_contexts, on Android 5.1's /sys walks: init relabels all
# of /sys at start and ueventd each device's folder, and the walk skips a folder that no
# line could match at or below. The lines must send it into no folder but those on the way
# to the four nodes, as the tool opens them, and still label those four by those paths,
# which is how the .rc's restorecon looks them up. Read-only: the machine's /sys is only
# walked.
#
#   sysfs_labels.sh SOURCE_DIR SYSFS_LABEL_WALK
set -u
root=$1 walk=$2
. "$(dirname "$0")/harness.sh"

grep -E '^/sys/' "$root/device/sepolicy/file_contexts" >"$work/file_contexts"
grep -o '"/sys/[^"]*"' "$root/restore/main.cpp" | tr -d '"' >"$work/nodes"
# entered_outside WALK_OUTPUT: the folders entered that are not on the way to a node, one
# a line. On the way is a path that a node's path begins with: the node's ancestors, and,
# as the walk matches the lines' text, a folder whose name begins a name of the path
# (/sys/dev, of /sys/devices: the walk lists it and goes no deeper).
entered_outside() {
  sed -n 's/^enter //p' "$1" |
    awk 'NR == FNR { node[NR] = $0; nodes = NR; next }
         { for (i = 1; i <= nodes; i++) if (index(node[i], $0) == 1) next; print }' "$work/nodes" -
}

check "file_contexts has /sys lines" '[ -s "$work/file_contexts" ]'
"$walk" --lookup "$work/file_contexts" $(cat "$work/nodes") >"$work/lookups"
check "each node, looked up by the path the tool opens, is sysfs_sensor_cali" \
  '[ "$(grep -c " u:object_r:sysfs_sensor_cali:s0$" "$work/lookups")" = 4 ] || { sed "s/^/    /" "$work/lookups"; false; }'

# A phone's /sys in small: the input devices under a bus and in the virtual tree, reached by
# the class links; the light sensor on the platform bus; other devices beside them.
phone=$work/phone/sys
input4=$phone/devices/soc.0/78b6000.i2c/i2c-0/0-0018/input/input4
input1=$phone/devices/virtual/input/input1
mkdir -p "$input4" "$input1" "$phone/devices/platform/elan_alsps" "$phone/devices/platform/gpio-keys/input/input0" \
  "$phone/devices/virtual/net/lo" "$phone/class/input" "$phone/class/net" "$phone/kernel/mm"
touch "$input4"/{cali,bma2x2_cali,name} "$input1"/{Velmo_Calibration,name} \
  "$phone/devices/platform/elan_alsps"/{PL_Calibration,name} "$phone/devices/virtual/net/lo/mtu"
ln -s ../../devices/soc.0/78b6000.i2c/i2c-0/0-0018/input/input4 "$phone/class/input/input4"
ln -s ../../devices/virtual/input/input1 "$phone/class/input/input1"
ln -s ../../devices/virtual/net/lo "$phone/class/net/lo"

# walk_phone FILE_CONTEXTS OUTPUT: init's walk of the phone's /sys with those lines.
walk_phone() { "$walk" "$1" "$phone" /sys >"$2"; }

walk_phone "$work/file_contexts" "$work/phone.walk"
echo "  a phone's /sys: the walk enters $(sed -n 's/^enter //p' "$work/phone.walk" | tr '\n' ' ')"
check "a phone's /sys: the walk enters only folders on the way to the nodes" \
  '[ -z "$(entered_outside "$work/phone.walk")" ] || { entered_outside "$work/phone.walk" | sed "s/^/    /"; false; }'
check "a phone's /sys: the walk labels the node at its real path (PL_Calibration) and nothing else" \
  '[ "$(grep "^label " "$work/phone.walk")" = "label /sys/devices/platform/elan_alsps/PL_Calibration u:object_r:sysfs_sensor_cali:s0" ]'
# ueventd's walk of an input device's folder, as the device appears: nothing there to enter.
"$walk" "$work/file_contexts" "$input4" /sys/devices/soc.0/78b6000.i2c/i2c-0/0-0018/input/input4 >"$work/input4.walk"
check "ueventd's walk of input4's folder enters nothing, so leaves the nodes' labels alone" '[ ! -s "$work/input4.walk" ]'

# The check itself, against the kind of line it is there to keep out: a ".*" below
# /sys/devices sends the walk into every device folder.
printf '%s\n' '/sys/devices/.*/input/input4/(cali|bma2x2_cali) -- u:object_r:sysfs_sensor_cali:s0' >"$work/wide"
walk_phone "$work/wide" "$work/wide.walk"
check "control: a .* line below /sys/devices is seen entering other folders" \
  'entered_outside "$work/wide.walk" | grep -qx /sys/devices/virtual/net/lo'

# The machine's own /sys, walked read-only: a real tree of some thousands of folders.
if [ -d /sys/devices ]; then
  "$walk" "$work/file_contexts" /sys >"$work/host.walk"
  echo "  this machine's /sys: the walk enters $(sed -n 's/^enter //p' "$work/host.walk" | tr '\n' ' ')"
  check "this machine's /sys: the walk enters only folders on the way to the nodes" \
    '[ -z "$(entered_outside "$work/host.walk")" ] || { entered_outside "$work/host.walk" | head -n 20 | sed "s/^/    /"; false; }'
else
  verdict "this machine's /sys: there is no /sys/devices to walk" 0
fi
harness_end
