#!/usr/bin/env bash
# Builds and runs every benchmark program (bench/*_bench.cpp); each measures a
# hot path against its floor in the same run, prints the ratio beside its
# limit and fails when a ratio is past it. Exits non-zero when any benchmark
# failed or is missing, naming them. Arguments go to every benchmark (the
# benchmark library's options, such as --benchmark_filter=...).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages
build -DSALVORA_BENCH=ON
echo "== load: $(uptime)"
failed=()
for src in "$ROOT"/bench/*_bench.cpp; do
  name="$(basename "$src" .cpp)"
  b="$BUILD/bench/$name"
  echo "== $name"
  if [ ! -x "$b" ]; then
    echo "$b was not built" >&2
    failed+=("$name (not built)")
    continue
  fi
  "$b" --benchmark_enable_random_interleaving=true "$@" || failed+=("$name")
done
echo "== load: $(uptime)"
if [ ${#failed[@]} -gt 0 ]; then
  echo "== failed: ${failed[*]}" >&2
  exit 1
fi
echo "== every benchmark within its limits"
