#!/usr/bin/env bash
# Builds and runs the benchmarks: the database layer, the patient register, the appointment book.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages
build -DSALVORA_BENCH=ON
"$BUILD/bench/db_bench" "$@"
"$BUILD/bench/patients_bench" --benchmark_enable_random_interleaving=true "$@"
exec "$BUILD/bench/agenda_bench" "$@"
