#!/usr/bin/env bash
# The device files held against the Android 5.1 rules that can be checked without a
# platform tree, and against the tool itself: the init service, the factory partition's
# mount, the product makefile read as the platform build reads it, the platform module's
# sources, and the policy's names.
#
#   device_files.sh SOURCE_DIR
set -u
root=$1
. "$(dirname "$0")/harness.sh"
rc=$root/device/init.sensor_cali_restore.rc
te=$root/device/sepolicy/sensor_cali_restore.te

# init: a service name of at most 16 letters, digits, '_' or '-' (a longer one is refused
# and "start" of it does nothing); started in "on boot" once logd's socket is there.
services=$(awk '$1 == "service" { print $2 }' "$rc")
check "one service, its name valid for init ($services)" \
  '[ "$(wc -w <<<"$services")" = 1 ] && [[ $services =~ ^[A-Za-z0-9_-]{1,16}$ ]]'
check "started by name, in \"on boot\", after waiting for logd's socket" '
  awk -v s="$services" '\''
    $1 == "on" { trigger = $2 }
    $1 == "wait" && $2 == "/dev/socket/logdw" && trigger == "boot" { waited = 1 }
    $1 == "start" { started = ($2 == s && trigger == "boot" && waited) }
    END { exit !started }'\'' "$rc"'

# The nodes init hands to the service's user are the four the tool writes.
grep -o '"/sys/[^"]*"' "$root/restore/main.cpp" | tr -d '"' | sort >"$work/nodes"
for verb in chown chmod; do
  awk -v v=$verb '$1 == v { print $NF }' "$rc" | sort >"$work/$verb"
  check "$verb of exactly the tool's four nodes" 'cmp -s "$work/nodes" "$work/$verb"'
done
# The unit check holds the same table: the same sources to the same nodes, in order, each
# node with the owner, group and mode the .rc's chown and chmod give it.
grep -o '"/[^"]*"' "$root/restore/main.cpp" | tr -d '"' | paste - - >"$work/table"
unit_check_table() { (. <(grep -A6 '^Table=' "$root/scripts/unit-check.sh" | sed '/^"$/q') && awk 'NF' <<<"$Table"); }
check "the unit check's table is the tool's" 'cmp -s "$work/table" <(unit_check_table | awk "{ print \$1 \"\t\" \$2 }")'
rc_owners() {
  awk '$1 == "chown" { owner[$4] = $2 " " $3 } $1 == "chmod" { mode[$3] = $2 }
       END { for (node in owner) print node, owner[node], mode[node] }' "$rc" | sort
}
check "the unit check's owners and modes are the .rc's" \
  'cmp -s <(rc_owners) <(unit_check_table | awk "{ print \$2, \$3, \$4, \$5 }" | sort)'
# They are labelled by the same paths, in "on boot", before init hands them over (the
# service starts after both).
awk '$1 == "restorecon" { for (i = 2; i <= NF; i++) print $i }' "$rc" | sort >"$work/restorecon"
check "restorecon of exactly the tool's four nodes" 'cmp -s "$work/nodes" "$work/restorecon"'
check "restorecon in \"on boot\", before the first chown" '
  awk '\''$1 == "on" { trigger = $2 } $1 == "restorecon" && trigger == "boot" { labelled = 1 }
       $1 == "chown" { exit !labelled }'\'' "$rc"'
# file_contexts names each of them by that path, with one line, and no other /sys path.
nodes_matched() {
  local line node count
  while read -r line; do
    grep -Eqx "${line%% *}" "$work/nodes" || { echo "    $line matches none of the nodes"; return 1; }
  done < <(grep '^/sys/' "$root/device/sepolicy/file_contexts")
  while read -r node; do
    count=$(grep '^/sys/' "$root/device/sepolicy/file_contexts" | awk '{ print $1 }' |
      while read -r pattern; do [[ $node =~ ^($pattern)$ ]] && echo; done | wc -l)
    [ "$count" = 1 ] || { echo "    $node matched by $count lines"; return 1; }
  done <"$work/nodes"
}
check "file_contexts: one line for each node, by its path, and no other /sys line" nodes_matched

# The product makefile, read as the platform reads one (MAKEFILE_LIST reset, then
# include) from a tree that holds this folder under vendor/: every file it copies exists.
mkdir -p "$work/tree/vendor/maker"
ln -s "$(cd "$root" && pwd)" "$work/tree/vendor/maker/sensor_cali_restore"
cat >"$work/tree/Makefile" <<'MAKE'
$(eval MAKEFILE_LIST :=)
$(eval include vendor/maker/sensor_cali_restore/device/device.mk)
copies:
	@printf '%s\n' $(foreach copy,$(PRODUCT_COPY_FILES),$(word 1,$(subst :, ,$(copy))))
MAKE
copies_exist() {
  local copies file
  copies=$(make -s -C "$work/tree" copies) && [ -n "$copies" ] || return
  for file in $copies; do [ -f "$work/tree/$file" ] || return; done
}
check "device.mk: the files it copies exist" copies_exist

# The platform module builds every product source with one log writer, the board's: logd's,
# or the kernel logger's where TARGET_USES_LOGD is false, as 5.1's liblog chooses; and links
# no liblog (whose lines would reach logd with pid 0). Read by make itself, for each board.
module_sources() {
  printf 'my-dir = device\nCLEAR_VARS = /dev/null\nBUILD_EXECUTABLE = /dev/null\ninclude %s\nsources:\n\t@printf "%%s\\n" $(LOCAL_SRC_FILES)\n' \
    "$root/device/Android.mk" >"$work/module.mk"
  make -s -f "$work/module.mk" sources "$@" | sort
}
(cd "$root" && ls restore/*.cpp trace/*.cpp | grep -v 'trace/log_kernel.cpp' | sort) >"$work/product.logd"
(cd "$root" && ls restore/*.cpp trace/*.cpp | grep -v 'trace/log_logd.cpp' | sort) >"$work/product.kernel"
check "Android.mk builds every product source, with logd's writer" 'cmp -s "$work/product.logd" <(module_sources)'
check "Android.mk builds every product source, with the kernel logger's on a board without logd" \
  'cmp -s "$work/product.kernel" <(module_sources TARGET_USES_LOGD=false)'
check "Android.mk links no liblog" '! grep -v "^ *#" "$root/device/Android.mk" | grep -q liblog'

# The factory partition: mounted by the tool's own .rc before "on boot", read-only and
# labelled, its mount point made while "/" is writable (it is remounted read-only in
# "on post-fs"). Nothing the project asks a board to add may be a mount_all line: one
# failed mount there keeps init from starting class main, and the phone from booting.
# Triggers in the order init runs them (init.c main, then init.rc's late-init).
Boot_Triggers=(early-init init early-fs fs post-fs post-fs-data early-boot boot)
# trigger_before COMMAND ARG TRIGGER: the .rc runs COMMAND with ARG in a trigger before TRIGGER.
trigger_before() {
  local at trigger
  at=$(awk -v c="$1" -v a="$2" '
    $1 == "on" { trigger = $2 }
    $1 == c { for (i = 2; i <= NF; i++) if ($i == a) { print trigger; exit } }' "$rc")
  for trigger in "${Boot_Triggers[@]}"; do
    [ "$trigger" = "$3" ] && return 1
    [ "$trigger" = "$at" ] && return 0
  done
  return 1
}
mount_line=$(awk '$1 == "mount" && $4 == "/factory"' "$rc")
check "the .rc mounts /factory before \"on boot\"" 'trigger_before mount /factory boot'
check "read-only, nosuid, nodev" '[[ " $mount_line " == *" ro "* && $mount_line == *" nosuid "* && $mount_line == *" nodev "* ]]'
check "labelled by context=" '[[ $mount_line =~ \ context=u:object_r:[a-z_]+:s0$ ]]'
check "/factory made before \"on post-fs\"" 'trigger_before mkdir /factory post-fs'
check "no fstab line for the board, no mount_all" \
  '! ls "$root"/device | grep -qi fstab && ! grep -hv "^ *#" "$rc" "$root/device/device.mk" | grep -qiE "fstab|mount_all"'

# The policy: each type the device files name is declared, and the factory partition's
# type is one that init may give a context= mount.
names=$(grep -oh 'u:object_r:[a-z_]*' "$root/device/sepolicy/file_contexts" "$rc" | sed 's/.*u:object_r://' | sort -u)
for name in $names; do
  check "type $name declared" 'grep -Eq "^type $name," "$te"'
done
mount_type=$(grep -o 'context=u:object_r:[a-z_]*' <<<"$mount_line" | sed 's/.*u:object_r://')
check "the factory partition's type (${mount_type:-none}) is a contextmount_type" \
  '[ -n "$mount_type" ] && grep -Eq "^type $mount_type, *fs_type, *contextmount_type;" "$te"'
harness_end
