#!/usr/bin/env bash
# A board's port to other node paths, made as the README says: a copy of the tree in which
# both G-sensor inputs are renumbered (here input4 to input5, input1 to input2) and the light
# sensor's platform device renamed (elan_alsps to elan_alsps2), by one text substitution in
# exactly the files the README's list names ("**Nodes at other paths.**"). The copy is built
# and held by the suites that hold those files to each other and by the end-to-end rows,
# and no other file may still hold an old path: a place the list misses fails here.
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

# The README's list: its "- `FILE`: ..." lines after the bold line, up to the next other line.
awk '/^\*\*Nodes at other paths\.\*\*/ { on = 1; next }
     on && /^- `[^`]+`/ { sub(/^- `/, ""); sub(/`.*/, ""); print; listed = 1; next }
     on && listed && !/^  / { exit }' "$root/README.md" >"$work/listed"
check "the port renames$Port_Map" '[ -n "$Old_Names" ]'
check "the README lists the files a port edits ($(paste -sd' ' "$work/listed"))" '[ -s "$work/listed" ]'

# The copy: what git tracks and what it would (not what it ignores: the build folders), or
# the working tree where this is no git clone.
copy=$work/tree
mkdir "$copy"
if git -C "$root" rev-parse --show-toplevel >/dev/null 2>&1; then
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
if [ ${#run[@]} != ${#Suites[@]} ]; then
  harness_end || exit
  echo "not run: the ported ${Sandboxed[*]} ($why)"
  exit 77
fi
harness_end
