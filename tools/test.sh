#!/usr/bin/env bash
# Installs what is needed, builds and runs every test.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages
# One build with AddressSanitizer and UndefinedBehaviorSanitizer, in a folder
# of its own (the program of tools/run.sh stays a plain build): a memory error
# or undefined behaviour fails the test that hit it. See tools/sanitizers/.
BUILD="${SALVORA_BUILD:-$ROOT/build-sanitize}"
build -DSALVORA_TESTS=ON -DSALVORA_BENCH=ON -DSALVORA_SANITIZE=ON

# A Firebird server on the loopback address for the tests that reach a server.
if [ -x "$ROOT/tools/fbserver.sh" ]; then
  "$ROOT/tools/fbserver.sh" start || echo "Firebird server not started: its tests will say why they skip"
fi
# Tests named Servidor* stop and start that server: they run one at a time,
# after the others.
status=0
(cd "$BUILD" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 600 -E '^Servidor') || status=$?
(cd "$BUILD" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -R '^Servidor') || status=$?
if [ -x "$ROOT/tools/fbserver.sh" ]; then
  "$ROOT/tools/fbserver.sh" stop || true
fi
exit $status
