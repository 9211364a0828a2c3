#!/usr/bin/env bash
# A board's port to other node paths, made as docs/port.md says: a copy of the tree in which
# both G-sensor inputs are renumbered (here input4 to input5, input1 to input2) and the light
# sensor's platform device renamed (elan_alsps to elan_alsps2), by one text substitution in
# exactly the files its list names ("## The files a port edits"). The copy is built
# and held by the suites that hold those files to each other and by the end-to-end rows,
# and no other file may still hold an old path: a place the list misses fails here. The
# boards' real paths in file_contexts move with the class paths; a port that leaves them
# behind must fail the suites that hold file_contexts, and say where.
#
#   port.sh SOURCE_DIR
set -u
root=$1
. "$(dirname "$0")/harness.sh"

# The maker's edit: each input device the table's nodes are under renumbered (inputN to
# inputN+1) and each platform device renamed (NAME to NAME2), as whole path components,
# wherever a listed file holds them (the nodes' paths, their folders' paths), in one pass.
Port_Map=
while read -r name; do
  if [[ $name =~ ^input([0-9]+)$ ]]; then new=input$((BASH_REMATCH[1] + 1)); else new=${name}2; fi
  Port_Map="$Port_Map $name=$new"
done < <(printf '%s\n' "${Cali_Nodes[@]}" |
  sed -nE 's#^/sys/class/input/(input[0-9]+)/.*#\1#p; s#^/sys/devices/platform/([^/]+)/.*#\1#p' | sort -u)
Old_Names=$(tr ' ' '\n' <<<"$Port_Map" | sed -n 's/=.*//p' | paste -sd'|')
# port FILE...: the edit, in place.
port() {
  PORT_MAP=$Port_Map perl -pi -e 'BEGIN { %new = map { split /=/ } split " ", $ENV{PORT_MAP};
    $old = join "|", map { quotemeta } keys %new } s/\b($old)\b/$new{$1}/g' "$@"
}
Suites=(device_files sysfs_labels unit_check end_to_end)
Sandboxed=(unit_check end_to_end)

# The page's list: its "- `FILE`: ..." lines after the heading, up to the next other line.
awk '/^## The files a port edits$/ { on = 1; next }
     on && /^- `[^`]+`/ { sub(/^- `/, ""); sub(/`.*/, ""); print; listed = 1; next }
     on && listed && !/^  / { exit }' "$root/docs/port.md" >"$work/listed"
check "the port renames$Port_Map" '[ -n "$Old_Names" ]'
check "docs/port.md lists the files a port edits ($(paste -sd' ' "$work/listed"))" '[ -s "$work/listed" ]'

# The copy: what git tracks and what it would (not what it ignores: the build folders), or
# the working tree where this is no git clone of its own (a copy inside another clone's
# ignored build folder, as tests/mutants makes one, is none of that clone's files).
copy=$work/tree
mkdir "$copy"
if [ "$(git -C "$root" rev-parse --show-toplevel 2>/dev/null)" = "$(cd "$root" && pwd -P)" ]; then
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf -) | tar -C "$copy" -xf -
else
  tar -C "$root" --exclude=./.git --exclude='./build*' -cf - . | tar -C "$copy" -xf -
fi
check "the tree copied" '[ -f "$copy/restore/main.cpp" ] && [ -f "$copy/CMakeLists.txt" ]'

while IFS= read -r file; do
  if [ -f "$copy/$file" ]; then
    cp "$copy/$file" "$work/before"
    port "$copy/$file"
    check "$file: a listed file, and the port changed it" '! cmp -s "$work/before" "$copy/$file"'
  else
    verdict "$file: a listed file, and the port changed it: no such file" 0
  fi
done <"$work/listed"
# Every node moves: the table's own paths, ported, are the ported table's, and none is the same.
printf '%s\n' "${Cali_Nodes[@]}" >"$work/nodes"
cp "$work/nodes" "$work/nodes.ported" && port "$work/nodes.ported"
check "every node of the ported table moved, as the port moves it ($(paste -sd' ' "$work/nodes.ported"))" \
  '[ "$(Cali_Table_File=$copy/restore/main.cpp; cali_table | cut -d" " -f2)" = "$(cat "$work/nodes.ported")" ] &&
   [ -z "$(paste -d" " "$work/nodes" "$work/nodes.ported" | awk "\$1 == \$2")" ]'
# Another file with an old name holds a copy of a path that the list misses (the README and
# docs/ tell of the tree's own board, and this test names them).
grep -rlwE "$Old_Names" "$copy" --exclude='*.md' --exclude=port.sh | sed "s|^$copy/||" >"$work/left"
check "no file but the listed ones holds a node's path" '[ ! -s "$work/left" ]'
[ -s "$work/left" ] && sed "s/^/    still holds ${Old_Names//|/, }: /" "$work/left"

# The ported tree built, and its suites run.
cmake -S "$copy" -B "$copy/build" >"$work/cmake.log" 2>&1 &&
  cmake --build "$copy/build" -j"$(nproc)" --target sensor_cali_restore sensor_cali_restore_kernel log_sink prop_service \
    sysfs_label_walk >>"$work/cmake.log" 2>&1
built=$?
check "the ported tree builds" '[ "$built" = 0 ]'
[ "$built" = 0 ] || tail -n 20 "$work/cmake.log" | sed 's/^/    /'
why=$(sandbox_unavailable)
run=("${Suites[@]}")
if [ -n "$why" ] && [ "$(id -u)" != 0 ]; then
  run=(device_files sysfs_labels)
fi
if [ "$built" = 0 ]; then
  ctest --test-dir "$copy/build" -R "^($(IFS='|'; echo "${run[*]}"))\$" -j"${#run[@]}" --output-on-failure \
    >"$work/ctest.out" 2>&1
fi
for suite in "${run[@]}"; do
  if grep -Eq "Test +#[0-9]+: $suite \.+ +Passed" "$work/ctest.out" 2>/dev/null; then
    verdict "ported: $suite passes" 1
  else
    verdict "ported: $suite passes" 0
    # Its own lines as ctest printed them on its failure, but for the checks that passed.
    awk -v s="$suite" '$0 ~ "Test +#[0-9]+: " s " " { on = 1; print; next }
                       on && / Test +#[0-9]+: / { on = 0 } on && !/^ *ok /' "$work/ctest.out" 2>/dev/null |
      sed 's/^/    /'
  fi
done

# A port that moves the nodes but forgets the board's real paths (file_contexts' lines of
# the input devices' folders under /sys/devices left as they were) labels them on 5.1 only,
# by the class paths: the suites that hold file_contexts must fail on it, and say which
# path and line.
forgot=$work/forgot
mkdir "$forgot" && (cd "$copy" && tar --exclude=./build -cf - .) | tar -C "$forgot" -xf -
fc=device/sepolicy/file_contexts
awk 'NR == FNR { old[FNR] = $0; next } { print (old[FNR] ~ /^\/sys\/devices\/.*\/input\// ? old[FNR] : $0) }' \
  "$root/$fc" "$copy/$fc" >"$forgot/$fc"
check "the port moved file_contexts' real paths of the input devices ($(grep -c '^/sys/devices/.*/input/' "$copy/$fc") lines)" \
  '! cmp -s "$copy/$fc" "$forgot/$fc"'
if [ "$built" = 0 ]; then
  bash "$forgot/tests/sysfs_labels.sh" "$forgot" "$copy/build/tests/sysfs_label_walk" >"$work/forgot.sysfs_labels" 2>&1
  forgot_labels=$?
  bash "$forgot/tests/device_files.sh" "$forgot" >"$work/forgot.device_files" 2>&1
  forgot_files=$?
  check "a port that forgets the real paths fails sysfs_labels and device_files, which name them:" \
    '[ "$forgot_labels" != 0 ] && [ "$forgot_files" != 0 ] &&
     grep -q "^    /sys/devices/.*: none: " "$work/forgot.sysfs_labels" && grep -q "^    $fc:[0-9]*: /sys/devices/" "$work/forgot.device_files"'
  for suite in sysfs_labels device_files; do
    # A check's own lines come before its verdict's.
    awk -v s="$suite" '/^    / { said = said "\n      " $0; next }
      /^FAIL / { print "    " s ": " $0 said } { said = "" }' "$work/forgot.$suite" | head -n 8
  done
fi
if [ ${#run[@]} != ${#Suites[@]} ]; then
  harness_end || exit
  echo "not run: the ported ${Sandboxed[*]} ($why)"
  exit 77
fi
harness_end
