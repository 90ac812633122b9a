#!/usr/bin/env bash
# Builds and runs the database-layer benchmark.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages
build -DSALVORA_BENCH=ON
exec "$BUILD/bench/db_bench" "$@"
