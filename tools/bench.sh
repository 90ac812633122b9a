#!/usr/bin/env bash
# Builds and runs the benchmarks: the database layer, the patient register.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages
build -DSALVORA_BENCH=ON
"$BUILD/bench/db_bench" "$@"
exec "$BUILD/bench/patients_bench" --benchmark_enable_random_interleaving=true "$@"
