# policy_release.sh: the device policy as 5.1's, 6.0's and 7.1's builds expand it (m4), for
# the tests that hold each release's side of it. Sourced.
#
#   policy_expand RELEASE FILE   FILE through m4, with the macros RELEASE's base defines among
#                                those that tell the releases apart (Defined_In) standing in
#                                for the base's: each expands to its own call, as written
#   policy_statements            stdin's statements without comments, one a line ("allow S T:C
#                                P;", "neverallow ...;", "type ...;", "MACRO(ARG, ...)")
#   policy_switches FILE         the names FILE's ifdef()s switch on, one a line
#
# Defined_In: the releases whose base defines each name (its te_macros, global_macros and
# neverallow_macros: CyanogenMod's external/sepolicy cm-12.1, cm-13.0, system/sepolicy
# cm-14.1). A switch on a name not here is one this file cannot say the releases' answers to.
Releases=(5.1 6.0 7.1)
declare -A Defined_In=(
  [unconfined_domain]="5.1" [permissive_or_unconfined]="5.1" [write_klog]="5.1"
  [access_kmsg]="5.1 6.0" [selinux_manage_policy]="5.1 6.0"
  [set_prop]="6.0 7.1" [use_drmservice]="6.0 7.1" [no_w_file_perms]="6.0 7.1"
  [get_prop]="7.1"
)
# Attributes only some of the bases declare (attributes): a rule naming one elsewhere does
# not build there.
declare -A Declared_In=(
  [unconfineddomain]="5.1" [core_property_type]="7.1" [log_property_type]="7.1" [domain_deprecated]="7.1"
)

# defines RELEASE NAME: RELEASE's base defines NAME.
defines() { [[ " ${Defined_In[$2]:-} " == *" $1 "* ]]; }

policy_expand() {
  local name prelude=
  command -v m4 >/dev/null || { echo "policy_expand: no m4, which every release's policy build runs (scripts/install-deps)" >&2; return 1; }
  for name in "${!Defined_In[@]}"; do
    defines "$1" "$name" && prelude+="define(\`$name', \`\`$name'(\$@)')"
  done
  { printf '%s' "$prelude"; cat "$2"; } | m4
}

policy_statements() {
  sed 's/#.*//' | tr '\n' ' ' | sed 's/;/;\n/g; s/)/)\n/g' | sed 's/^ *//; s/  */ /g; s/ *, */, /g' | grep .
}

policy_switches() {
  sed 's/#.*//' "$1" | grep -o "ifdef(\`[A-Za-z0-9_]*'" | sed "s/ifdef(\`//; s/'//" | sort -u
}
