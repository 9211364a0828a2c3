#!/usr/bin/env bash
# Each release's side of the device policy. The .te and property_contexts are expanded by m4
# as 5.1's, 6.0's and 7.1's builds expand them (tests/policy_release.sh), and what each
# release gets is held to what it must get: a rule on the wrong side of a switch shows
# otherwise only when built into that release's base, which CI does not have
# (scripts/check-policy builds into a 5.1 base). The record's names come from its format's
# page (docs/record.md).
#
#   policy_releases.sh SOURCE_DIR
set -u
root=$1
. "$(dirname "$0")/harness.sh"
. "$(dirname "$0")/policy_release.sh"
te=$root/device/sepolicy/sensor_cali_restore.te
pc=$root/device/sepolicy/property_contexts
command -v m4 >/dev/null || { echo "policy_releases: not run: no m4, which every release's policy build runs (scripts/install-deps)" >&2; exit 1; }

Domain=sensor_cali_restore
node_type=$(grep '^/sys/' "$root/device/sepolicy/file_contexts" | grep -o 'u:object_r:[a-z_]*' | sed 's/.*://' | sort -u)
# What each release must give, and why. The kernel logger's /dev/log/main, for a board built
# without logd: 5.1 lets every domain write it (domain.te), 6.0 none, and 7.1 has none (its
# liblog writes logd only). init writes the nodes as any file on 5.1, as one of the unconfined
# domains; 6.0 and 7.1 have no unconfineddomain, and their init.te lets init write any
# sysfs_type. The shell user reads the record on 5.1 and 6.0 as every domain reads the one
# property area; 7.1 keeps each property type in a file of its own, which a domain reads only
# where get_prop lets it.
declare -A Logger_Grant=([5.1]=no [6.0]=yes [7.1]=no)
declare -A Init_Exempt=([5.1]=-unconfineddomain [6.0]=-init [7.1]=-init)
declare -A Shell_Needs_Read=([5.1]=no [6.0]=no [7.1]=yes)

check "the .te and property_contexts switch only on names whose answer on each release this test knows" \
  '! { policy_switches "$te"; policy_switches "$pc"; } | while read -r name; do
       [ -n "${Defined_In[$name]:-}" ] || echo "    ifdef($name): not in Defined_In (tests/policy_release.sh)"; done | grep .'

# rules: the statements as "KIND SOURCE TARGET CLASS PERMISSION" lines, brace sets spread (a
# neverallow's sources kept as one word, sorted: "-init,-sensor_cali_restore,domain"), the
# permission macros and the property macros the policy uses written out as what they grant;
# a statement it cannot read is "unread STATEMENT".
rules() {
  perl -ne '
    BEGIN { %m = (r_file_perms => "getattr open read ioctl lock", w_file_perms => "open append write");
            $m{rw_file_perms} = "$m{r_file_perms} $m{w_file_perms}"; }
    chomp;
    if (/^(unix_socket_connect|set_prop|get_prop)\((\w+), (\w+)(?:, (\w+))?\)$/) {
      my ($macro, $s, $t, $server) = ($1, $2, $3, $4);
      if ($macro eq "unix_socket_connect") {
        print "allow $s ${t}_socket sock_file write\nallow $s $server unix_stream_socket connectto\n"; next }
      print "allow $s property_socket sock_file write\nallow $s init unix_stream_socket connectto\nallow $s $t property_service set\n"
        if $macro eq "set_prop";
      print "allow $s $t file $_\n" for qw(getattr open read);
      next;
    }
    next unless /^(never)?allow /;
    unless (/^(allow|neverallow) (\{[^}]*\}|\S+) (\{[^}]*\}|[^\s:]+):(\{[^}]*\}|\S+) (\{[^}]*\}|\S+);$/) { print "unread $_\n"; next }
    my $kind = $1;
    my ($sources, $targets, $classes, $perms) = map { [split " ", s/[{}]/ /gr] } ($2, $3, $4, $5);
    $sources = [join ",", sort @$sources] if $kind eq "neverallow";
    my @perms = map { $m{$_} ? split(" ", $m{$_}) : $_ } @$perms;
    for my $s (@$sources) { for my $t (@$targets) { for my $c (@$classes) { print "$kind $s $t $c $_\n" for @perms } } }'
}
for release in "${Releases[@]}"; do
  policy_expand "$release" "$te" | policy_statements >"$work/te.$release"
  rules <"$work/te.$release" >"$work/rules.$release"
done
# has RELEASE RULE: RELEASE's expansion grants RULE ("allow S T C P").
has() { grep -qxF "$2" "$work/rules.$1"; }
# setters RELEASE: the sources of RELEASE's allow rules that set the record's type.
setters() { awk -v t="$prop_type" '$1 == "allow" && $3 == t && $4 == "property_service" && $5 == "set" { print $2 }' "$work/rules.$1" | sort -u | paste -sd ' '; }

# The property type and the names the record is set by.
prop_types=$(m4 "$pc" | awk '!/^[[:space:]]*(#|$)/ { print $2 }' | sed -n 's/^u:object_r:\([a-z_]*\):s0$/\1/p' | sort -u)
prop_type=$(head -n 1 <<<"$prop_types")
names=$(sed -n 's/^| `\([a-z0-9_.]*\)` |.*/\1/p' "$root/docs/record.md")
check "docs/record.md names the record's properties ($(echo $names))" '[ -n "$names" ]'
check "property_contexts gives every key one type (${prop_types//$'\n'/, })" '[ -n "$prop_type" ] && [ "$(wc -l <<<"$prop_types")" = 1 ]'

for release in "${Releases[@]}"; do
  r=$release
  check "$r: the expansion calls no macro and names no attribute the base lacks, and reads whole" '
    for name in "${!Defined_In[@]}"; do defines $r "$name" || ! grep -q "\b$name(" "$work/te.$r" || echo "    calls $name"; done >"$work/lacks"
    for name in "${!Declared_In[@]}"; do [[ " ${Declared_In[$name]} " == *" $r "* ]] || ! grep -qw "$name" "$work/te.$r" || echo "    names $name"; done >>"$work/lacks"
    grep "^unread" "$work/rules.$r" | sed "s/^/    /" >>"$work/lacks"
    ! grep . "$work/lacks"'
  if [ "${Logger_Grant[$r]}" = yes ]; then
    check "$r: the tool's domain may write the kernel logger (/dev/log/main)" '
      has $r "allow $Domain log_device dir search" && has $r "allow $Domain log_device chr_file open" && has $r "allow $Domain log_device chr_file write"'
  else
    check "$r: no grant of the kernel logger (/dev/log)" '! grep -w log_device "$work/te.$r" | sed "s/^/    /" | grep .'
  fi
  want="${Init_Exempt[$r]},-$Domain,-system_server,domain"
  want=$(tr , '\n' <<<"$want" | sort | paste -sd ,)
  check "$r: a neverallow keeps every domain but init (${Init_Exempt[$r]}), the tool and system_server from writing the nodes" \
    'has $r "neverallow $want $node_type file write" && has $r "neverallow $want $node_type file append"'
  # The record is the tool's: set by it, through init's socket, and by no other domain but init
  # (init.te: any property).
  check "$r: the tool's domain alone may set the record (setters: $(setters $r))" '[ "$(setters $r)" = "$Domain" ]'
  check "$r: the tool's domain may connect to init's property socket" \
    'has $r "allow $Domain property_socket sock_file write" && has $r "allow $Domain init unix_stream_socket connectto"'
  never=$(printf '%s\n' domain -init "-$Domain" | sort | paste -sd ,)
  check "$r: a neverallow keeps every domain but init and the tool from setting the record" \
    'has $r "neverallow $never $prop_type property_service set"'
  if [ "${Shell_Needs_Read[$r]}" = yes ]; then
    check "$r: the shell user may read the record (get_prop)" 'has $r "allow shell $prop_type file read" && has $r "allow shell $prop_type file open"'
  fi
  check "$r: $prop_type is a type of the device's own, a property_type" 'grep -qx "type $prop_type, property_type;" "$work/te.$r"'
done

# property_contexts, merged after the base's. One key written twice in the merged file makes
# init refuse all of it ("Could not load property_contexts"), and then every set from outside
# init: so no key twice here, and every key under sensor_cali. or ro.sensor_cali., which no
# key of 5.1's, 6.0's or 7.1's base is under, nor a prefix of but "*" (the bases' lookups, on
# the real bases, are ../shared/policy-across's).
m4 "$pc" | awk '!/^[[:space:]]*(#|$)/ { print $1 "\t" $2 }' >"$work/keys"
check "property_contexts: no key twice" '! cut -f1 "$work/keys" | sort | uniq -d | sed "s/^/    twice: /" | grep .'
check "property_contexts: every key under sensor_cali. or ro.sensor_cali." \
  '! cut -f1 "$work/keys" | grep -Ev "^(ro\.)?sensor_cali\." | sed "s/^/    /" | grep .'
# lookup RELEASE NAME: the context RELEASE's init gives NAME: the longest key that is a prefix
# of it ("*" last), of the name with "ro." stripped on 5.1 and 6.0, of the whole name on 7.1.
lookup() {
  local name=$2
  [ "$1" = 7.1 ] || name=${name#ro.}
  awk -F'\t' -v n="$name" 'substr(n, 1, length($1)) == $1 && length($1) > length(best) { best = $1; context = $2 }
    END { print (context ? context : "default_prop (no key)") }' "$work/keys"
}
for release in "${Releases[@]}"; do
  for name in $names; do
    check "$release: $name gets $prop_type" '[ "$(lookup "$release" "$name")" = "u:object_r:$prop_type:s0" ]'
  done
done
harness_end
