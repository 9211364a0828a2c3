#!/usr/bin/env bash
# A bounded fuzz: FUZZER for SECONDS, starting from SEEDS, in a scratch corpus.
#   bounded.sh FUZZER SEEDS SECONDS [LIBFUZZER-FLAG...]
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: fuzz/bounded.sh FUZZER SEEDS SECONDS [LIBFUZZER-FLAG...]" >&2
  echo "  e.g. fuzz/bounded.sh build-sanitize/fuzz/transfer_fuzz fuzz/seeds 600" >&2
  exit 2
fi
fuzzer=$1 seeds=$2 seconds=$3
shift 3
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
"$fuzzer" -max_total_time="$seconds" -timeout=5 -print_final_stats=1 "$@" "$corpus" "$seeds"
