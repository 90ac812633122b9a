#!/usr/bin/env bash
# Builds and runs the database-layer benchmark.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages
build -DSALVORA_BENCH=ON
"$BUILD/bench/db_bench" "$@"
# Start-up to the log-in dialog against its floor (ratio printed).
exec "$BUILD/bench/startup_bench" "$BUILD/app/salvora"
