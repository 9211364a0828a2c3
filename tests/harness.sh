# harness.sh: the frame of the shell tests: the sandbox, a scratch folder, a line per check, a total.
#
#   check NAME EXPRESSION   evaluates EXPRESSION; prints "ok   NAME" or "FAIL NAME"
#   verdict NAME OK         records a result the caller worked out (OK is 1 or 0)
#   harness_end             prints "N passed, N failed"; fails if any failed
#
# work is a scratch folder, removed at exit together with any sandbox left.
. "${BASH_SOURCE[0]%/*}/sandbox.sh"

work=$(mktemp -d)
trap 'sandbox_done; rm -rf "$work"' EXIT
passed=0 failed=0

verdict() {
  if [ "$2" = 1 ]; then
    passed=$((passed + 1)); echo "ok   $1"
  else
    failed=$((failed + 1)); echo "FAIL $1"
  fi
}

check() {
  local ok=0
  eval "$2" && ok=1
  verdict "$1" "$ok"
}

harness_end() {
  echo "$passed passed, $failed failed"
  [ "$failed" = 0 ]
}
