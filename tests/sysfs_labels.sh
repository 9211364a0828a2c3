#!/usr/bin/env bash
# The project's /sys lines of file_contexts, as each release's labelling looks the nodes up,
# and where they take the boot's /sys walks. 5.1's restorecon (the .rc's) looks a node up by
# the path the tool opens; 6.0's and 7.1's resolve the class links first, and the walks
# (init's of all of /sys at start, ueventd's of each device's folder) never follow one: both
# look it up by its real path, which the board's kernel chooses. A walk skips each folder no
# line could match at or below (selabel_partial_match), so the lines name the real paths
# exactly: a wider pattern sends every boot's walks into other devices' folders. On the
# boards the file names, in small, the lines must label the four nodes by either path and
# nothing else, and take the walks into the nodes' folders alone; on this machine's /sys
# (walked read-only) into those of its folders alone.
#
#   sysfs_labels.sh SOURCE_DIR SYSFS_LABEL_WALK
set -u
root=$1 walk=$2
. "$(dirname "$0")/harness.sh"

# The boards the file names, as their kernels lay them out: a board's name, then the folder
# below /sys/devices that each of the table's input devices hangs from, in the table's order
# (the G-sensor's first). A board edit of file_contexts names the same folders here, from the
# same "realpath" of the nodes on a unit.
Boards=(
  "qcom soc.0/78b7000.i2c/i2c-3/3-0018/input soc.0/78b8000.i2c/i2c-4/4-000c/input"
  "mtk platform/11009000.i2c/i2c-2/2-0018/input platform/11007000.i2c/i2c-0/0-000c/input"
)
fc=device/sepolicy/file_contexts
grep -E '^/sys/' "$root/$fc" >"$work/file_contexts"
printf '%s\n' "${Cali_Nodes[@]}" >"$work/nodes"
Node_Label=u:object_r:sysfs_sensor_cali:s0

check "file_contexts has /sys lines" '[ -s "$work/file_contexts" ]'
# inexact: each /sys line that is not one literal path (its dots escaped), but for a choice
# of attribute names as its last component: a pattern that can match in another folder than
# the one it names, which the walks then enter.
inexact() {
  grep -n '^/sys/' "$root/$fc" | perl -ne '
    my ($at, $pattern) = /^(\d+):(\S+)/;
    (my $rest = $pattern) =~ s{/\((?:[\w-]+\|)*[\w-]+\)$}{/a};
    $rest =~ s/\\\.//g;
    print "    '"$fc"':$at: $pattern\n" if $rest =~ /[\\.\[\](){}*+?|^\$]/'
}
check "each /sys line names one path, exactly" '[ -z "$(inexact)" ] || { inexact; false; }'
# lookups_miss FILE: the lookups of FILE ("KEY LABEL" a line) that did not give the label.
lookups_miss() { awk -v l="$Node_Label" -v f="$fc" '$2 != l { print "    " $1 ": " $2 ": no line of " f " labels it so" }' "$1"; }
"$walk" --lookup "$work/file_contexts" $(cat "$work/nodes") >"$work/lookups"
check "each node, looked up by the path the tool opens (5.1's restorecon), is sysfs_sensor_cali" \
  '[ -z "$(lookups_miss "$work/lookups")" ] || { lookups_miss "$work/lookups"; false; }'

# The table's input devices, in the order of their first node (the G-sensor's, by its class
# path), and the light sensor's platform device.
inputs=($(sed -n 's|^/sys/class/input/\([^/]*\)/.*|\1|p' "$work/nodes" | awk '!seen[$0]++'))
platform=$(sed -n 's|^/sys/devices/platform/\([^/]*\)/.*|\1|p' "$work/nodes")
class_nodes=$(grep -c '^/sys/class/' "$work/nodes")
check "the table's nodes: two input devices by their class paths, a platform device's node" \
  '[ ${#inputs[@]} = 2 ] && [ -n "$platform" ]'

# aside NAME: a name one step from NAME, as a neighbouring device's (3-0018: 3-0019, soc.0:
# soc.1, 78b7000.i2c: 78b7000.i2d): its last digit or letter moved on.
aside() {
  local last=${1: -1}
  case $last in
    [0-8]) last=$((last + 1)) ;; 9) last=0 ;; [a-y]) last=$(tr a-y b-z <<<"$last") ;; *) last=a ;;
  esac
  echo "${1%?}$last"
}
# make_phone NAME BUS_FOLDER BUS_FOLDER: a phone's /sys in small, at $work/NAME/sys: the two
# input devices in the folders below /sys/devices where that board's kernel puts them,
# reached by the class links; the light sensor on the platform bus; other devices beside
# them, one an input device whose driver has a node of the same name as the first device's
# first (cali), which is not the tool's; and at each step of each node's real path a
# neighbouring device, the same folders and nodes below it: a line that names more than the
# node's own path labels its nodes, and sends the walk in.
make_phone() {
  local sys=$work/$1/sys buses=("$2" "$3") i node real steps decoy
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
  while read -r node; do
    real=$(realpath "$sys${node#/sys}") && real=${real#"$(realpath "$sys")"/devices/}
    IFS=/ read -ra steps <<<"$real"
    for ((i = 0; i < ${#steps[@]} - 1; i++)); do
      decoy=("${steps[@]}") && decoy[i]=$(aside "${steps[i]}")
      node=$sys/devices/$(IFS=/; echo "${decoy[*]}")
      mkdir -p "${node%/*}" && touch "$node"
    done
  done <"$work/nodes"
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
# The walks' way: every folder a walk may enter, a line's literal path being a prefix of its
# key (selabel_partial_match, "/sys/dev" for "/sys/devices/..." too): the nodes' paths, by
# their class links and on every board. not_on_way WALK: the folders WALK entered that are
# not on it, the first ten.
not_on_way() {
  grep '^enter ' "$1" | cut -d' ' -f2 | awk 'NR == FNR { way[++n] = $0; next }
    { for (i = 1; i <= n; i++) if (index(way[i], $0) == 1) next; print "    entered " $0; if (++shown == 10) exit }' \
    "$work/way" -
}
cp "$work/nodes" "$work/way"

for board in "${Boards[@]}"; do
  read -r phone bus0 bus1 <<<"$board"
  make_phone "$phone" "$bus0" "$bus1"
  real_paths "$phone" >"$work/$phone.real"
  cat "$work/$phone.real" >>"$work/way"
done
for board in "${Boards[@]}"; do
  read -r phone _ <<<"$board"
  sys=$work/$phone/sys
  "$walk" --lookup "$work/file_contexts" $(cat "$work/$phone.real") >"$work/$phone.lookups"
  check "$phone: each node, looked up by its real path (6.0's and 7.1's restorecon), is sysfs_sensor_cali" \
    '[ -z "$(lookups_miss "$work/$phone.lookups")" ] || { lookups_miss "$work/$phone.lookups"; false; }'
  # init's walk: the four nodes at their real paths get the label, no other file does, and
  # it enters no folder but those on the way to them.
  "$walk" "$work/file_contexts" "$sys" /sys >"$work/$phone.walk"
  echo "  $phone: init's walk enters $(grep -c '^enter ' "$work/$phone.walk") of $(find "$sys" -type d | wc -l) folders"
  check "$phone: init's walk labels the four nodes at their real paths, and nothing else" \
    '[ "$(grep "^label " "$work/$phone.walk" | sort)" = "$(sed "s/\$/ $Node_Label/; s/^/label /" "$work/$phone.real" | sort)" ] ||
     { grep "^label " "$work/$phone.walk" | sed "s/^/    /"; false; }'
  check "$phone: init's walk enters only the folders on the way to the nodes" \
    '[ -z "$(not_on_way "$work/$phone.walk")" ] || { not_on_way "$work/$phone.walk"; false; }'
  # ueventd's walk of the accelerometer's input folder, as the device appears: the nodes
  # there keep the project's label (a walk that reset them would undo the .rc's restorecon).
  twin=$(realpath "$sys/class/input/${inputs[0]}")
  twin_nodes=$(grep -c "^/sys/class/input/${inputs[0]}/" "$work/nodes")
  "$walk" "$work/file_contexts" "$twin" "/sys${twin#"$(cd "$sys" && pwd -P)"}" >"$work/$phone.twin.walk"
  check "$phone: ueventd's walk of ${inputs[0]}'s folder gives its $twin_nodes nodes the project's label, and nothing else" \
    '[ "$(grep -c "^label .*/${inputs[0]}/.* $Node_Label$" "$work/$phone.twin.walk")" = "$twin_nodes" ] &&
     [ "$(grep -c "^label " "$work/$phone.twin.walk")" = "$twin_nodes" ]'
done

# The control: the class-path and platform lines alone (the file as 5.1 alone needs it)
# leave the input nodes' real paths unlabelled, which is what 6.0's and 7.1's restorecon
# look up.
grep -Ev '^/sys/devices/.*/input/' "$work/file_contexts" >"$work/class_only"
read -r phone _ <<<"${Boards[0]}"
"$walk" --lookup "$work/class_only" $(cat "$work/$phone.real") >"$work/class_only.lookups"
check "control: the class-path lines alone leave the class nodes' $class_nodes real paths unlabelled" \
  '[ "$(grep -c " none$" "$work/class_only.lookups")" = "$class_nodes" ]'

# The machine's own /sys, walked read-only: a real tree of some thousands of folders, none
# of them the tool's nodes or on the way to them but a few at the top.
if [ -d /sys/devices ]; then
  "$walk" "$work/file_contexts" /sys >"$work/host.walk"
  echo '/sys(/.*)? u:object_r:sysfs:s0' >"$work/every_folder"
  echo "  this machine's /sys: the walk enters $(grep -c '^enter ' "$work/host.walk") of" \
    "$("$walk" "$work/every_folder" /sys | grep -c '^enter ') folders"
  check "this machine's /sys: the walk labels no file" \
    '! grep "^label " "$work/host.walk" | head -n 20 | sed "s/^/    /" | grep .'
  check "this machine's /sys: the walk enters only the folders on the way to the nodes" \
    '[ -z "$(not_on_way "$work/host.walk")" ] || { not_on_way "$work/host.walk"; false; }'
else
  verdict "this machine's /sys: there is no /sys/devices to walk" 0
fi
harness_end
