#!/usr/bin/env bash
# A bounded fuzz: FUZZER for SECONDS, starting from SEEDS, in a scratch corpus.
#   bounded.sh FUZZER SEEDS SECONDS [LIBFUZZER-FLAG...]
set -euo pipefail
fuzzer=$1 seeds=$2 seconds=$3
shift 3
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
"$fuzzer" -max_total_time="$seconds" -timeout=5 -print_final_stats=1 "$@" "$corpus" "$seeds"
