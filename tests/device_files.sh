#!/usr/bin/env bash
# The device files held against the Android 5.1 rules that can be checked without a
# platform tree, against the tool itself and against each other: the init service, the
# nodes' owners and modes, the factory partition's mount, the product makefile and the
# platform module read as the platform build reads them, one name and one path in all of
# them, the nodes' paths the tool's table's in each (a line that disagrees is named by file
# and line), and the policy's names and grants, read from its text (scripts/check-policy
# holds the built policy).
#
#   device_files.sh SOURCE_DIR
set -u
root=$1
. "$(dirname "$0")/harness.sh"
rc=$root/device/init.sensor_cali_restore.rc
te=$root/device/sepolicy/sensor_cali_restore.te

# init: a service name of at most 16 letters, digits, '_' or '-' (a longer one is refused
# and "start" of it does nothing).
services=$(awk '$1 == "service" { print $2 }' "$rc")
check "one service, its name valid for init ($services)" \
  '[ "$(wc -w <<<"$services")" = 1 ] && [[ $services =~ ^[A-Za-z0-9_-]{1,16}$ ]]'
# Triggers in the order init runs them (init.c main, then init.rc's late-init).
Boot_Triggers=(early-init init early-fs fs post-fs post-fs-data early-boot boot)
# Started in "on boot" (logd's class core starts there) once logd's socket is there, and
# after the setup of every node: "start" forks and init goes on, so a node labelled, owned
# or moded after it races the tool's open (as system it cannot open a root-owned node; an
# unrelabelled one is plain sysfs to its domain). start_late: each line that runs too late
# for the start, or could run at any time (a trigger not in the boot's order), named.
start_late() {
  awk -v s="$services" -v order="${Boot_Triggers[*]}" -v f="${rc#"$root"/}" '
    BEGIN { n = split(order, t, " "); for (i = 1; i <= n; i++) rank[t[i]] = i }
    $1 == "on" { trigger = $2; next }
    $1 == "wait" && $2 == "/dev/socket/logdw" || ($1 == "restorecon" || $1 == "chown" || $1 == "chmod") && / \/sys\// {
      line[++lines] = FNR; text[lines] = $0; at[lines] = trigger; waits[lines] = $1 == "wait"; next }
    $1 == "start" && $2 == s { starts++; start_line = FNR; start_at = trigger
      if (trigger != "boot") print "    " f ":" FNR ": " $0 ": in \"on " trigger "\", not \"on boot\"" }
    END {
      if (!starts) { print "    " f ": no start of " s; exit 1 }
      for (i = 1; i <= lines; i++) {
        same = at[i] == start_at; before = same && line[i] < start_line
        if (waits[i] ? !before : !(before || (at[i] in rank) && rank[at[i]] < rank[start_at])) {
          sub(/^[ \t]+/, "", text[i]); print "    " f ":" line[i] ": " text[i] ": not before the start (line " start_line ")" }
      }
      for (i = 1; i <= lines; i++) if (waits[i]) waited = 1
      if (!waited) print "    " f ": no wait for /dev/socket/logdw"
    }' "$rc"
}
check "started in \"on boot\", after the wait for logd's socket and every restorecon, chown and chmod of the nodes" \
  '[ -z "$(start_late)" ] || { start_late; false; }'

# The service's own lines: its path, then each option as written ("user system").
awk '$1 == "service" { inside = 1; print "path", $3; next }
     $1 == "on" || $1 == "import" { inside = 0 }
     inside && NF && $1 !~ /^#/' "$rc" >"$work/service"
# option NAME: the words after NAME on its line; fails if the service has no such line.
option() { awk -v o="$1" '$1 == o { found = 1; $1 = ""; sub(/^ /, ""); print } END { exit !found }' "$work/service"; }
# Started by that block alone, once: a "class" would start it again at that class's
# class_start (class main's may come before the nodes are labelled), and init restarts a
# service that is not oneshot each time it exits.
check "the service is disabled and oneshot, in no class" 'option disabled >/dev/null && option oneshot >/dev/null && ! option class >/dev/null'
# init runs a service without "user" as root. The tool needs nothing root has: as the
# nodes' owner it writes them, and root would only widen what a fault in it could reach.
user=$(option user) groups=$(option group)
check "the service runs as a user of its own, not root (${user:-none})" '[ -n "$user" ] && [ "$user" != root ]'

# The tool's table is the one list of the nodes: the .rc, file_contexts and the unit check
# are held to it, and where one disagrees, the file and line are named (a port to other
# node paths changes the table, then each line named here). table_rows: "LINE SOURCE
# NODE" a row, in the table's order.
table=restore/main.cpp fc=device/sepolicy/file_contexts unit=scripts/unit-check.sh rc_name=${rc#"$root"/}
perl -ne 'print "$.\t$1\t$2\n" if /\{\s*"(\/[^"]*)",\s*"(\/[^"]*)"\s*\}/' "$root/$table" >"$work/table_rows"
cut -f3 "$work/table_rows" | sort >"$work/nodes"
# held_to_table WHAT FILE NAMED: each line of NAMED ("NODE<tab>FILE:LINE: TEXT", a node
# that FILE's line names) names a node of the table, and FILE has a WHAT of each node;
# prints what disagrees, by file and line.
held_to_table() {
  awk -F'\t' -v what="$1" -v file="$2" -v table="$table" '
    NR == FNR { row[$3] = $1; node[++nodes] = $3; next }
    { named[$1] = 1; if (!($1 in row)) print "    " $2 ": " $1 " is not a node of the tool'\''s table (" table ")" }
    END { for (i = 1; i <= nodes; i++) if (!(node[i] in named)) print "    " table ":" row[node[i]] ": " node[i] ": no " what " of it in " file }' \
    "$work/table_rows" "$3"
}
# rc_named VERB: the .rc's lines of VERB, as held_to_table reads them (each path a line).
rc_named() {
  awk -v v="$1" -v f="$rc_name" '$1 == v { t = $0; sub(/^[ \t]+/, "", t)
    for (i = v == "restorecon" ? 2 : NF; i <= NF; i++) print $i "\t" f ":" FNR ": " t }' "$rc"
}
# The nodes init hands to the service's user are the four the tool writes.
for verb in chown chmod; do
  rc_named $verb >"$work/$verb"
  check "$verb of exactly the tool's four nodes" \
    '[ -z "$(held_to_table $verb "$rc_name" "$work/$verb")" ] || { held_to_table $verb "$rc_name" "$work/$verb"; false; }'
done
# set_by_rc NODE: the owner, group and mode the .rc gives NODE ("system input 0660"; "-"
# for one it does not give), then the lines that give them ("device/....rc:52,53").
set_by_rc() {
  awk -v n="$1" -v f="$rc_name" '$1 == "chown" && $NF == n { owner = $2 " " $3; at = at "," FNR }
                 $1 == "chmod" && $NF == n { mode = $2; at = at "," FNR }
                 END { print (owner ? owner : "- -"), (mode ? mode : "-"), f (at ? ":" substr(at, 2) : "") }' "$rc"
}
# can_write NODE: the service's user or one of its groups may write NODE, by the owner and
# mode the .rc gives it (root without a capability is held to them like any user).
can_write() {
  local owner group mode
  read -r owner group mode _ < <(set_by_rc "$1")
  [ "$mode" = - ] && mode=0
  mode=$((8#$mode))
  { [ "$owner" = "$user" ] && ((mode & 8#200)); } ||
    { [[ " $groups " == *" $group "* ]] && ((mode & 8#20)); } || ((mode & 8#2))
}
every_node_writable() {
  local node
  while read -r node; do
    can_write "$node" || { echo "    $node: $(set_by_rc "$node" | sed 's/ \([^ ]*\)$/ (\1)/')"; return 1; }
  done <"$work/nodes"
}
check "the service's user or groups ($user; $groups) can write every node" every_node_writable
# The one table of each node's owner, group and mode is the unit check's (it holds a unit's
# nodes to it): the same sources to the same nodes, in order, each node with the owner,
# group and mode the .rc's chown and chmod give it. unit_rows: "LINE SOURCE NODE OWNER
# GROUP MODE" a row of its Table="..." block.
awk '/^Table="/ { inside = 1; next } inside && /^"/ { exit } inside && NF { row = $0; sub(/^[ \t]+/, "", row); print FNR "\t" row }' \
  "$root/$unit" >"$work/unit_rows"
unit_table_differs() {
  awk -F'\t' -v unit="$unit" -v table="$table" '
    NR == FNR { at[++rows] = $1; want[rows] = $2 " " $3; next }
    { split($2, f, " "); got = f[1] " " f[2]; n++
      if (n > rows) print "    " unit ":" $1 ": " got ": a row the tool'\''s table (" table ") does not have"
      else if (got != want[n]) print "    " unit ":" $1 ": " got ": the tool'\''s row " n " is " want[n] " (" table ":" at[n] ")" }
    END { for (i = n + 1; i <= rows; i++) print "    " table ":" at[i] ": " want[i] ": not in the unit check'\''s table (" unit ")" }' \
    "$work/table_rows" "$work/unit_rows"
}
check "the unit check's table is the tool's" '[ -z "$(unit_table_differs)" ] || { unit_table_differs; false; }'
unit_owners_differ() {
  local at rest node owner group mode rc_owner rc_group rc_mode rc_at
  while IFS=$'\t' read -r at rest; do
    read -r _ node owner group mode <<<"$rest"
    read -r rc_owner rc_group rc_mode rc_at < <(set_by_rc "$node")
    [ "$owner $group $mode" = "$rc_owner $rc_group $rc_mode" ] ||
      if [[ $rc_at == *:* ]]; then
        echo "    $unit:$at: $node $owner $group $mode: the .rc gives it $rc_owner $rc_group $rc_mode ($rc_at)"
      else
        echo "    $unit:$at: $node $owner $group $mode: $rc_at has no chown or chmod of it"
      fi
  done <"$work/unit_rows"
}
check "the unit check's owners and modes are the .rc's" '[ -z "$(unit_owners_differ)" ] || { unit_owners_differ; false; }'
# They are labelled by the same paths, in "on boot", before init hands them over (the
# service starts after both).
rc_named restorecon >"$work/restorecon"
check "restorecon of exactly the tool's four nodes" \
  '[ -z "$(held_to_table restorecon "$rc_name" "$work/restorecon")" ] || { held_to_table restorecon "$rc_name" "$work/restorecon"; false; }'
check "restorecon in \"on boot\", before the first chown" '
  awk '\''$1 == "on" { trigger = $2 } $1 == "restorecon" && trigger == "boot" { labelled = 1 }
       $1 == "chown" { exit !labelled }'\'' "$rc"'
# file_contexts names each node by the path the tool opens (restorecon looks it up so), with
# one line; a line may also name a class node by its real folder on a board, under
# /sys/devices where the class link leads (/sys/devices/<the board's folders>/input/inputN/cali
# for /sys/class/input/inputN/cali; tests/sysfs_labels.sh holds those to the boards); no
# other /sys line.
# names_node PATTERN NODE: the line's PATTERN names NODE, by either path.
names_node() {
  local pattern=$1 node=$2 folder attribute
  [[ $node =~ ^($pattern)$ ]] && return
  [[ $node =~ ^/sys/class/([^/]+/[^/]+)/([^/]+)$ ]] || return
  folder=${BASH_REMATCH[1]} attribute=${BASH_REMATCH[2]}
  [[ $pattern == /sys/devices/*"/$folder/"* ]] && [[ $attribute =~ ^(${pattern##*"/$folder/"})$ ]]
}
labels_differ() {
  local at line pattern node lines
  while IFS=: read -r at line; do
    pattern=${line%%[[:space:]]*}
    while read -r node; do names_node "$pattern" "$node" && continue 2; done <"$work/nodes"
    echo "    $fc:$at: $line: names none of the tool's nodes ($table)"
  done < <(grep -n '^/sys/' "$root/$fc")
  while IFS=$'\t' read -r at _ node; do
    lines=$(grep -n '^/sys/' "$root/$fc" | while IFS=: read -r line pattern; do
      [[ $node =~ ^(${pattern%%[[:space:]]*})$ ]] && echo "$line"; done | paste -sd, -)
    [ -n "$lines" ] || echo "    $table:$at: $node: no line of $fc labels it by this path"
    [[ $lines != *,* ]] || echo "    $table:$at: $node: labelled by lines $lines of $fc"
  done <"$work/table_rows"
}
check "file_contexts: one line for each node, by its path, and no other /sys line" '[ -z "$(labels_differ)" ] || { labels_differ; false; }'

# The product makefile, read as the platform reads one (MAKEFILE_LIST reset, then
# include) from a tree that holds this folder under vendor/: every file it copies exists.
mkdir -p "$work/tree/vendor/maker"
ln -s "$(cd "$root" && pwd)" "$work/tree/vendor/maker/sensor_cali_restore"
cat >"$work/tree/Makefile" <<'MAKE'
$(eval MAKEFILE_LIST :=)
$(eval include vendor/maker/sensor_cali_restore/device/device.mk)
copies:
	@printf '%s\n' $(foreach copy,$(PRODUCT_COPY_FILES),$(word 1,$(subst :, ,$(copy))))
packages:
	@printf '%s\n' $(PRODUCT_PACKAGES)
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
# module_read VARIABLE [BOARD_VARIABLE=VALUE]: the module's VARIABLE, one word a line.
module_read() {
  printf 'my-dir = device\nCLEAR_VARS = /dev/null\nBUILD_EXECUTABLE = /dev/null\ninclude %s\nprint:\n\t@printf "%%s\\n" $(%s)\n' \
    "$root/device/Android.mk" "$1" >"$work/module.mk"
  shift
  make -s -f "$work/module.mk" print "$@"
}
module_sources() { module_read LOCAL_SRC_FILES "$@" | sort; }
(cd "$root" && ls restore/*.cpp record/*.cpp trace/*.cpp | grep -v 'trace/log_kernel.cpp' | sort) >"$work/product.logd"
(cd "$root" && ls restore/*.cpp record/*.cpp trace/*.cpp | grep -v 'trace/log_logd.cpp' | sort) >"$work/product.kernel"
check "Android.mk builds every product source, with logd's writer" 'cmp -s "$work/product.logd" <(module_sources)'
check "Android.mk builds every product source, with the kernel logger's on a board without logd" \
  'cmp -s "$work/product.kernel" <(module_sources TARGET_USES_LOGD=false)'
check "Android.mk links no liblog" '! grep -v "^ *#" "$root/device/Android.mk" | grep -q liblog'

# One name and one path in all the files: the module the product installs, the binary the
# service runs, the label that gives it its domain, and a domain init starts daemons in.
module=$(module_read LOCAL_MODULE)
check "Android.mk's module ($module) is in device.mk's PRODUCT_PACKAGES" \
  '[ -n "$module" ] && make -s -C "$work/tree" packages | grep -qx "$module"'
check "the service runs /system/bin/$module" '[ "$(option path)" = "/system/bin/$module" ]'
# exec_label PATH: the context file_contexts gives PATH (its last matching line, as 5.1's
# libselinux takes it).
exec_label() {
  local pattern kind context label=
  while read -r pattern kind context; do
    [ -n "$context" ] || context=$kind
    [[ $1 =~ ^($pattern)$ ]] && label=$context
  done < <(grep -v '^ *#' "$root/device/sepolicy/file_contexts" | grep .)
  echo "$label"
}
exec_context=$(exec_label "/system/bin/$module")
domain=$(sed -n 's/^u:object_r:\(.*\)_exec:s0$/\1/p' <<<"$exec_context")
check "file_contexts labels /system/bin/$module as a domain's entry point (${exec_context:-no line})" '[ -n "$domain" ]'
# The policy's statements without comments, one a line: "allow S T:C P", "neverallow ...",
# "type NAME, ATTRIBUTE...", "MACRO(ARGS)", each brace set and its words on one line.
# Read as 5.1's build expands it (each release's side: policy_releases.sh).
. "$(dirname "$0")/policy_release.sh"
policy_expand 5.1 "$te" | policy_statements >"$work/te"
check "the .te makes $domain a daemon domain, entered from init by its label (init_daemon_domain)" \
  'grep -Eq "^type $domain, *([a-z_]+, *)*domain[,;]" "$work/te" && grep -Eq "^type ${domain}_exec, *exec_type, *file_type;" "$work/te" &&
   grep -qx "init_daemon_domain($domain)" "$work/te"'

# The factory partition: mounted by the tool's own .rc before "on boot", read-only and
# labelled, its mount point made while "/" is writable (it is remounted read-only in
# "on post-fs"). Nothing the project asks a board to add may be a mount_all line: one
# failed mount there keeps init from starting class main, and the phone from booting.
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
check "read-only, noexec, nosuid, nodev" \
  '[[ " $mount_line " == *" ro "* && $mount_line == *" noexec "* && $mount_line == *" nosuid "* && $mount_line == *" nodev "* ]]'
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

# The policy's grants, as its text says them; scripts/check-policy holds the built policy,
# with the base policy's own rules, to the same. grants: each allow and neverallow, one
# permission a line, "KIND SOURCE TARGET CLASS PERMISSION", its brace sets spread (a
# neverallow's sources kept as one word, "domain,-init"), the permission macros of 5.1's
# global_macros expanded; a rule it cannot read is "unread RULE".
grants() {
  perl -ne '
    BEGIN { %m = (r_file_perms => "getattr open read ioctl lock", w_file_perms => "open append write",
                  r_dir_perms => "open getattr read search ioctl");
            $m{rw_file_perms} = "$m{r_file_perms} $m{w_file_perms}"; $m{ra_file_perms} = "$m{r_file_perms} append"; }
    next unless /^(never)?allow /;
    unless (/^(allow|neverallow) (\{[^}]*\}|\S+) (\{[^}]*\}|[^\s:]+):(\{[^}]*\}|\S+) (\{[^}]*\}|\S+);$/) { print "unread $_"; next }
    my $kind = $1;
    my ($sources, $targets, $classes, $perms) = map { [split " ", s/[{}]/ /gr] } ($2, $3, $4, $5);
    $sources = [join ",", @$sources] if $kind eq "neverallow";
    my @perms = map { $m{$_} ? split(" ", $m{$_}) : $_ } @$perms;
    for my $s (@$sources) { for my $t (@$targets) { for my $c (@$classes) { print "$kind $s $t $c $_\n" for @perms } } }
  ' "$work/te"
}
grants >"$work/grants"
check "every rule of the .te is read" '! grep "^unread" "$work/grants" | sed "s/^/    /" | grep .'
node_type=$(grep '^/sys/' "$root/device/sepolicy/file_contexts" | grep -o 'u:object_r:[a-z_]*' | sed 's/.*://' | sort -u)
# The tool's domain and every attribute it has: a rule of any of them is a grant to it.
tool_sources=$(sed -n "s/^type $domain, *\(.*\);/\1/p; s/^typeattribute $domain \(.*\);/\1/p" "$work/te" | tr -d ' ' | tr , '\n' |
  cat - <(echo "$domain") | sort -u | paste -sd ' ')
# What only reads a file or a folder; any other permission on one changes it.
Read_Perms=" getattr open read ioctl lock search "
File_Class='^(dir|file|lnk_file|chr_file|blk_file|sock_file|fifo_file|[a-z_]*_class_set)$'
# changes_but OK_TARGET: the allow lines of the tool's domain that change a file or
# folder, but for writes (write, append) of the OK_TARGET's files.
changes_but() {
  awk -v sources=" $tool_sources " -v reads="$Read_Perms" -v files="$File_Class" -v ok="$1" '
    $1 == "allow" && index(sources, " " $2 " ") && $4 ~ files && !index(reads, " " $5 " ") &&
      !($3 == ok && $4 == "file" && ($5 == "write" || $5 == "append"))' "$work/grants"
}
check "the tool's domain ($domain; its attributes too: $(tr ' ' '\n' <<<"$tool_sources" | grep -vx "$domain" | paste -sd ' ')) changes no file but the nodes ($node_type), which it only writes" \
  '[ -z "$(changes_but "$node_type")" ] || { changes_but "$node_type" | sed "s/^/    /"; false; }'
factory_changes() { awk -v t="$mount_type" -v reads="$Read_Perms" '$1 == "allow" && $3 == t && !index(reads, " " $5 " ")' "$work/grants"; }
check "no domain may change $mount_type, the factory partition" \
  '[ -z "$(factory_changes)" ] || { factory_changes | sed "s/^/    /"; false; }'
# A macro hands out grants the lines above do not see: the tool's domain takes none but
# init_daemon_domain's (its entry from init, its own shared memory) and the connection to
# init's property socket, through which it sets its record.
tool_macros() {
  grep -E "^[a-z_]+\(($(tr ' ' '|' <<<"$tool_sources"))[,)]" "$work/te" |
    grep -vx -e "init_daemon_domain($domain)" -e "unix_socket_connect($domain, property, init)"
}
check "no macro grants the tool's domain more than init_daemon_domain and init's property socket" '[ -z "$(tool_macros)" ] || { tool_macros | sed "s/^/    /"; false; }'
# "domain" is the tool's one attribute: any other hands it the base policy's grants of that
# attribute, which no line here shows (unconfineddomain's: every file, the nodes' neverallow
# waived; mlstrustedsubject's: every level).
other_attributes=$(tr ' ' '\n' <<<"$tool_sources" | grep -vx -e "$domain" -e domain | paste -sd ' ')
check "the tool's domain has no attribute but domain${other_attributes:+ (also: $other_attributes)}" '[ -z "$other_attributes" ]'
# may SOURCES TYPE CLASS PERM: an allow of one of SOURCES (a list) gives PERM.
may() { awk -v s=" $1 " -v t="$2" -v c="$3" -v p="$4" '$1 == "allow" && index(s, " " $2 " ") && $3 == t && $4 == c && $5 == p { found = 1 }
          END { exit !found }' "$work/grants"; }
check "the tool's domain may follow the factory partition's links (lnk_file read)" 'may "$tool_sources" "$mount_type" lnk_file read'
# adb's shell user of a user build runs the unit check: it sees the tool's label (ls -Z) and
# the factory files' owners, modes, sizes and links' targets (ls -l, readlink), and reads
# none of them: a unit's calibration stays the tool's to read. Its grants are its own or
# every domain's.
Shell=shell exec_type=${domain}_exec
shell_blind() {
  local row
  for row in "$exec_type file getattr" "$mount_type dir search" "$mount_type file getattr" \
             "$mount_type lnk_file getattr" "$mount_type lnk_file read"; do
    may "$Shell domain" $row || echo "    no allow $Shell ${row/ /:}"
  done
}
check "the shell user may see the tool's label and the factory files" '[ -z "$(shell_blind)" ] || { shell_blind; false; }'
shell_reads() {
  awk -v s=" $Shell domain " -v e="$exec_type" -v t="$mount_type" '$1 == "allow" && index(s, " " $2 " ") &&
    ($3 == e || $3 == t) && $4 == "file" && $5 != "getattr" { print "    allow " $2 " " $3 ":" $4 " " $5 }' "$work/grants"
}
check "the shell user reads none of them" '[ -z "$(shell_reads)" ] || { shell_reads; false; }'
# The nodes' other users keep what they had while the nodes were sysfs: every domain
# reads them (the base policy's r_dir_file(domain, sysfs)), system_server writes them
# (its sensor service and HAL; system_server.te's sysfs write); no other domain may, but
# the unconfined ones where the release has them, which write any file.
granted() { grep -qx "allow $1 $node_type file $2" "$work/grants"; }
check "every domain may open and read the nodes" 'granted domain getattr && granted domain open && granted domain read'
check "system_server may open and write the nodes" 'granted system_server open && granted system_server write'
check "a neverallow keeps every other domain from writing the nodes" '
  awk -v t="$node_type" -v d="$domain" '\''$1 == "neverallow" && $3 == t && $4 == "file" && $5 == "write" {
        n = split($2, s, ","); delete want; want["domain"]; want["-" d]; want["-system_server"]
        for (i = 1; i <= n; i++) if (s[i] in want) delete want[s[i]]; else if (s[i] != "-unconfineddomain") next
        if (length(want) == 0) found = 1 } END { exit !found }'\'' "$work/grants"'
harness_end
