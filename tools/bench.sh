#!/usr/bin/env bash
# Builds and runs every benchmark program (bench/*_bench.cpp); each measures a
# hot path against its floor in the same run and prints the ratio.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages
build -DSALVORA_BENCH=ON
status=0
for b in "$BUILD"/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_enable_random_interleaving=true "$@" || status=$?
done
exit $status
